// The multi-line debug text that the record classes print as their repr and str. Pure C++, no Python,
// so the same writer can serve log lines.
#pragma once

#include <string>
#include <string_view>

#include "vorel/models/utils/text_form.hpp"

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
  void text(std::string_view s) { text::append_quoted(out, s); }
  void raw(std::string_view s) { out.append(s); }
};

}  // namespace vorel::py
