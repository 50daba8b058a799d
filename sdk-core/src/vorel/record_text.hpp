// Pieces of the text form in which log lines show records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorel::text {

// A text in double quotation marks, with quotes, backslashes and control characters escaped.
std::string quoted(std::string_view s);

// "None", or "Some(" + the value's text form + ")".
template <class T, class F>
std::string optional(const std::optional<T>& v, F&& form) {
  return v ? "Some(" + form(*v) + ")" : "None";
}

inline std::string optional_text(const std::optional<std::string>& v) {
  return optional(v, [](const std::string& s) { return text::quoted(s); });
}

}  // namespace vorel::text
