/*
 * Escapes text for log lines: each byte is copied as it is or replaced by a backslash form, so
 * quotes, backslashes and control bytes cannot break the quoted field.
 */
#include "vorel/record_text.hpp"

#include <cstdio>

namespace vorel::text {

std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out + '"';
}

}  // namespace vorel::text
