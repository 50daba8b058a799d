// Walking UTF-8 text, one character at a time: the one reading of its bytes that texts, checks and log
// lines share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorel::utf8 {

constexpr bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed character at s[i], with its code point in `cp`; 0 when the bytes there
// are none (a stray or missing continuation byte, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t decode(std::string_view s, std::size_t i, std::uint32_t& cp);

// Appends the character `cp` (at most U+10FFFF, no surrogate) in its well-formed bytes.
void append(std::string& out, std::uint32_t cp);

// Whether every character of `s` is well-formed.
bool valid(std::string_view s);

// The length a lead byte announces: 1 for an ASCII byte and for a byte that leads nothing.
constexpr std::size_t lead_length(unsigned char c) {
  return c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
}

// The length the byte at s[i] announces when all its continuation bytes follow it; otherwise 1, so a
// malformed byte counts as a character of its own.
std::size_t char_length(std::string_view s, std::size_t i);

// The start of the character that holds s[i]: back over continuation bytes, never before 0.
constexpr std::size_t char_start(std::string_view s, std::size_t i) {
  while (i > 0 && is_continuation(static_cast<unsigned char>(s[i]))) --i;
  return i;
}

}  // namespace vorel::utf8
