// Text helpers: the checks of an order's user-defined text (at most 10 bytes, ASCII letters and digits
// only) and the quoted form of a text in diagnostics.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorel {

// The longest prefix of whole UTF-8 characters that fits in 10 bytes.
std::string cut_to_10_bytes(std::string_view text);

// nullopt when every character is an ASCII letter or digit (the empty text included); otherwise the
// offending characters in their order, duplicates kept.
std::optional<std::string> check_alphanumeric(std::string_view text);

// A text as debug and record text forms show it: in double quotation marks, with the quotation mark,
// the backslash and control characters escaped (\n, \r, \t, \0, else \u{hex}).
std::string quoted_text(std::string_view text);

}  // namespace vorel
