/*
 * Converts between code points, UTF-8 and UTF-16BE for the reader's text fields. decode_utf8 reads
 * one strict UTF-8 sequence, and is_valid_utf8 walks a whole string with it. utf16be_to_utf8 pairs
 * surrogates and encodes each code point through append_utf8.
 */
#include "p12/text.hpp"

namespace vorel::p12::text {

// Picks the shortest form by range: U+00E9 is below 0x800, so it becomes 0xC3 0xA9 (0xC0 | 3, then
// 0x80 | 0x29). The caller in this file passes code points no larger than 0x10FFFF.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

// Returns the length of the sequence at i and puts its code point in cp. It returns 0 for a bad
// lead byte, a truncated or broken continuation, an overlong form, a surrogate or a value past
// 0x10FFFF. For example, C0 80 decodes to 0, which is below min 0x80, so it is rejected.
std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n;
  char32_t min;
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  if ((b & 0xe0) == 0xc0) {
    n = 1;
    cp = b & 0x1f;
    min = 0x80;
  } else if ((b & 0xf0) == 0xe0) {
    n = 2;
    cp = b & 0x0f;
    min = 0x800;
  } else if ((b & 0xf8) == 0xf0) {
    n = 3;
    cp = b & 0x07;
    min = 0x10000;
  } else
    return 0;
  // The last continuation byte sits at i + n, which must lie inside s.
  if (i + n >= s.size()) return 0;
  for (std::size_t k = 1; k <= n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3f);
  }
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return n + 1;
}

bool is_valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp;
    const std::size_t len = decode_utf8(s, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::optional<std::string> utf16be_to_utf8(ByteView bytes, bool lenient) {
  // An odd byte count fails even in lenient mode.
  if (bytes.size() % 2) return std::nullopt;
  std::string out;
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t k) -> char32_t { return (char32_t(bytes[2 * k]) << 8) | bytes[2 * k + 1]; };
  for (std::size_t k = 0; k < units; ++k) {
    const char32_t u = unit(k);
    // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600.
    if (u >= 0xd800 && u <= 0xdbff && k + 1 < units) {
      const char32_t low = unit(k + 1);
      if (low >= 0xdc00 && low <= 0xdfff) {
        append_utf8(out, 0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00));
        ++k;
        continue;
      }
    }
    // An unpaired surrogate, high or low, makes strict decoding fail and becomes U+FFFD in lenient
    // mode.
    if (u >= 0xd800 && u <= 0xdfff) {
      if (!lenient) return std::nullopt;
      append_utf8(out, 0xfffd);
      continue;
    }
    append_utf8(out, u);
  }
  return out;
}

}  // namespace vorel::p12::text
