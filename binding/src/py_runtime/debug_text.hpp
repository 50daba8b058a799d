// The multi-line debug text that the record classes print as their repr and str. Pure C++, no Python,
// so the same writer can serve log lines.
#pragma once

#include <string>
#include <string_view>

namespace vorel::py {

// How a record prints its optional fields: "Some(...)" around a present value, or the value bare.
enum class OptionalStyle { Wrapped, Bare };

class DebugWriter {
 public:
  std::string out;
  int level = 0;             // indentation level of the line being written
  bool single_line = false;  // the one-line form, used for records nested in a bare optional
  OptionalStyle style = OptionalStyle::Bare;

  void indent() { out.append(static_cast<std::size_t>(level) * 4, ' '); }
  void text(std::string_view s);  // quoted and escaped
  void raw(std::string_view s) { out.append(s); }
};

// The character escaping of text values: quotes, backslashes, \t \r \n \0 and \u{..} for
// invisible, unassigned and combining characters; everything else stays as it is.
void append_escaped(std::string& out, std::string_view utf8);

// Shortest round-trip float texts: the general form of plain fields ("1.0", "1e16", "1.5e-5") and the
// short form of bare optional fields ("1", "0.5", never an exponent).
std::string float_general(double v);
std::string float_short(double v);

}  // namespace vorel::py
