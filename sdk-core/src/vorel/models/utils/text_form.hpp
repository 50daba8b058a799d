// Text forms shared by the records' str/repr, the log lines and the decoding error texts: quoted
// texts (from util/text.hpp), the three float layouts, the one-line record form `Name { field: value, ... }`
// and the multi-line one.
// Floats always use the shortest digits that read back to the same double (std::to_chars).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/text.hpp"
#include "vorel/types/enum_info.hpp"

namespace vorel::text {

// Plain positional decimal, never an exponent, no fraction for whole values: 100, 0.5, -3,
// 1e21 as a 1 and 21 zeros. Also the reading of numbers into texts. NaN and infinities: NaN, inf, -inf.
std::string float_short(double v);

// The layout of a float field in a record text: 1.0, 0.25, 100.0; exponent form when the magnitude is
// at least 1e16 or below 1e-4 (1e16, 1.5e-5).
std::string float_general(double v);

// The layout of a float inside a decoding error ("floating point `...`"): 5.0, 1.5, 1e21, 1e-7.
std::string float_in_error(double v);

// "None", or "Some(" + the value's text form + ")": how log lines show an optional value.
template <class T, class F>
std::string optional(const std::optional<T>& v, F&& form) {
  return v ? "Some(" + form(*v) + ")" : "None";
}

inline std::string optional_text(const std::optional<std::string>& v) {
  return optional(v, [](const std::string& s) { return text::quoted(s); });
}

// Builds `Name { a: 1, b: "x" }`.
class OneLine {
 public:
  explicit OneLine(std::string_view record_name);

  OneLine& text(std::string_view name, std::string_view value);
  OneLine& integer(std::string_view name, std::int64_t value);
  OneLine& real(std::string_view name, double value);
  OneLine& boolean(std::string_view name, bool value);
  template <Enumeration E>
  OneLine& member(std::string_view name, E value) {
    return raw(name, member_name(value));
  }
  // None, or Some("...") around the quoted text.
  OneLine& opt_text(std::string_view name, const std::optional<std::string>& value);
  // None, or the quoted text alone (the Python Order class's optional texts).
  OneLine& bare_opt_text(std::string_view name, const std::optional<std::string>& value);
  // A value already in its text form (a nested record, a list).
  OneLine& raw(std::string_view name, std::string_view formatted);

  // Closes the form and hands the text over; the builder is spent afterwards.
  std::string finish();

 private:
  void begin_field(std::string_view name);
  std::string out_;
  bool first_ = true;
};

// Builds the multi-line form that the record classes show for str and repr:
//
//   Name {
//       field: value,
//       nested: Inner {
//           x: 1,
//       },
//       rows: [
//           Row {
//               y: "a",
//           },
//       ],
//   }
//
// The values come formatted by the caller: required floats keep a fractional digit (500.0, exponent from
// 1e16 and below 1e-4); present optional floats print bare in their plain shortest form (66); absent
// optional values print None.
class MultiLine {
 public:
  explicit MultiLine(std::string_view record_name);

  // One field; a value in its multi-line form (a nested record or a list) has its inner lines indented
  // one level deeper.
  MultiLine& raw(std::string_view name, std::string_view formatted);

  std::string finish() &&;

 private:
  std::string out_;
};

// `open`, then each row on lines of its own one level deeper and followed by a comma, then `close`:
// a multi-line list ("[" .. "]") or a wrapped optional ("Some(" .. ")").
std::string block(std::string_view open, const std::vector<std::string>& rows, std::string_view close);

// "[]" for no rows; otherwise one row per line block, each followed by a comma.
std::string list_text(const std::vector<std::string>& rows);

}  // namespace vorel::text
