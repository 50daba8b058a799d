/*
 * Helpers that cut, check and render text for log lines. cut_to_10_bytes and check_alphanumeric
 * step through UTF-8 one character at a time, duration_text prints a duration in its largest
 * fitting unit, and append_quoted writes a double-quoted, escaped copy of a string.
 */
#include "util/text.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>

#include "util/escape_table.hpp"
#include "util/utf8.hpp"

namespace vorel {
namespace {

bool is_ascii_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string cut_to_10_bytes(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size()) {
    std::size_t len = utf8::char_length(text, end);
    // A character that would run past byte 10 is dropped whole, along with everything after it, so
    // no character is split.
    if (end + len > 10) break;
    end += len;
  }
  return std::string(text.substr(0, end));
}

std::optional<std::string> check_alphanumeric(std::string_view text) {
  std::string bad;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = utf8::char_length(text, i);
    // Every offending character is collected in order; an empty result means the text passed.
    if (len != 1 || !is_ascii_alnum(text[i])) bad.append(text.substr(i, len));
    i += len;
  }
  if (bad.empty()) return std::nullopt;
  return bad;
}

std::string duration_text(std::chrono::nanoseconds d) {
  // Negative durations print as "0ns".
  std::uint64_t ns = d.count() < 0 ? 0 : static_cast<std::uint64_t>(d.count());
  std::uint64_t unit = 1;
  const char* suffix = "ns";
  if (ns >= 1'000'000'000) {
    unit = 1'000'000'000;
    suffix = "s";
  } else if (ns >= 1'000'000) {
    unit = 1'000'000;
    suffix = "ms";
  } else if (ns >= 1'000) {
    unit = 1'000;
    suffix = "µs";
  }
  std::string out = std::to_string(ns / unit);
  std::uint64_t frac = ns % unit;
  if (frac) {
    std::string digits = std::to_string(frac);
    // The fraction is zero-padded to the unit's digit count less one. For example, 1'005'000 ns
    // gives frac 5000, which pads to "005000" and trims to "1.005ms".
    std::size_t width = std::to_string(unit).size() - 1;
    digits.insert(0, width - digits.size(), '0');
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    out += "." + digits;
  }
  return out + suffix;
}

}  // namespace vorel

namespace vorel::text {
namespace {

bool must_escape(std::uint32_t cp) {
  using text_detail::CodeRange;
  using text_detail::kEscapedRanges;
  // This relies on kEscapedRanges being sorted by first. The last range starting at or below cp is
  // the only one that can hold it.
  auto it = std::upper_bound(std::begin(kEscapedRanges), std::end(kEscapedRanges), cp,
                             [](std::uint32_t c, const CodeRange& r) { return c < r.first; });
  if (it == std::begin(kEscapedRanges)) return false;
  --it;
  return cp >= it->first && cp <= it->last;
}

void append_hex(std::string& out, std::uint32_t cp) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, cp, 16);
  out += "\\u{";
  out.append(buf, r.ptr);
  out += '}';
}

}  // namespace

void append_quoted(std::string& out, std::string_view s) {
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    std::uint32_t cp = 0;
    std::size_t len = utf8::decode(s, i, cp);
    // A byte that does not decode becomes one U+FFFD, and decoding resumes at the next byte.
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (must_escape(cp))
          append_hex(out, cp);
        else
          out.append(s.substr(i, len));
    }
    i += len;
  }
  out += '"';
}

std::string quoted(std::string_view s) {
  std::string out;
  append_quoted(out, s);
  return out;
}

}  // namespace vorel::text
