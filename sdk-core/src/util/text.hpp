// Text helpers: the checks of an order's user-defined text (at most 10 bytes, ASCII letters and digits
// only) and the quoted form of a text that record texts, log lines and error texts show.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vorel {

// The longest prefix of whole UTF-8 characters that fits in 10 bytes.
std::string cut_to_10_bytes(std::string_view text);

// nullopt when every character is an ASCII letter or digit (the empty text included); otherwise the
// offending characters in their order, duplicates kept.
std::optional<std::string> check_alphanumeric(std::string_view text);

// 1.5s, 12.345ms, 100µs, 0ns: the unit that keeps the whole part at least 1, no trailing zeros.
std::string duration_text(std::chrono::nanoseconds d);

}  // namespace vorel

namespace vorel::text {

// Appends `s` in double quotes: \" \\ \n \r \t \0 escaped, characters that do not print (control,
// format, unassigned, private-use, separators other than the space, combining marks) as \u{hex};
// everything else, Chinese included, stays as it is. Invalid UTF-8 bytes are written as U+FFFD.
void append_quoted(std::string& out, std::string_view s);
std::string quoted(std::string_view s);

}  // namespace vorel::text
