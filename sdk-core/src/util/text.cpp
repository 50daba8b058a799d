#include "util/text.hpp"

#include <cstddef>

namespace vorel {
namespace {

// Length of the UTF-8 character starting at `i`; a malformed byte counts as a character of its own.
std::size_t char_length(std::string_view s, std::size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  if (i + len > s.size()) return 1;
  for (std::size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return len;
}

bool is_ascii_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string cut_to_10_bytes(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size()) {
    std::size_t len = char_length(text, end);
    if (end + len > 10) break;
    end += len;
  }
  return std::string(text.substr(0, end));
}

std::optional<std::string> check_alphanumeric(std::string_view text) {
  std::string bad;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = char_length(text, i);
    if (len != 1 || !is_ascii_alnum(text[i])) bad.append(text.substr(i, len));
    i += len;
  }
  if (bad.empty()) return std::nullopt;
  return bad;
}

std::string quoted_text(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default: {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7f) {
          out += "\\u{";
          if (b >= 0x10) out += kHex[b >> 4];
          out += kHex[b & 0xf];
          out += '}';
        } else {
          out += c;
        }
      }
    }
  }
  return out + '"';
}

}  // namespace vorel
