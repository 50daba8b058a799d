#include "py_runtime/debug_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace vorel::py {
namespace {

struct Range {
  std::uint32_t first, last;
};

// is_escaped needs these ranges sorted by first and non-overlapping, with first <= last in each
// range.
constexpr Range kEscaped[] = {
#include "py_runtime/escape_table.inc"
};

// upper_bound finds the first range starting after cp, so only the range before it can contain cp;
// with {10..20},{30..40}, cp 35 matches and cp 25 does not.
bool is_escaped(std::uint32_t cp) {
  auto it = std::upper_bound(std::begin(kEscaped), std::end(kEscaped), cp,
                             [](std::uint32_t c, const Range& r) { return c < r.first; });
  return it != std::begin(kEscaped) && cp <= std::prev(it)->last;
}

// Decodes one UTF-8 sequence; a malformed byte reads as U+FFFD so nothing is lost silently.
std::uint32_t decode(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  // The lead byte gives the count of continuation bytes: 0xxxxxxx 0, 110xxxxx 1, 1110xxxx 2,
  // 11110xxx 3; anything else is -1.
  int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  // A sequence running past the end reads as U+FFFD and advances one byte, so the next byte is
  // decoded on its own.
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for 1 to 3 extra bytes. For
  // example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
  std::uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += extra + 1;
  return cp;
}

void append_hex(std::string& out, std::uint32_t cp) {
  std::array<char, 8> buf{};
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), cp, 16);
  out += "\\u{";
  out.append(buf.data(), r.ptr);
  out += '}';
}

// to_chars without a precision gives the shortest text that reads back exactly; 400 chars covers
// the longest fixed form of a double, over 300 digits.
std::string shortest(double v, std::chars_format fmt) {
  std::array<char, 400> buf{};
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, fmt);
  return std::string(buf.data(), r.ptr);
}

std::string non_finite(double v) {
  if (std::isnan(v)) return "NaN";
  return v < 0 ? "-inf" : "inf";
}

}  // namespace

void append_escaped(std::string& out, std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t start = i;
    std::uint32_t cp = decode(s, i);
    switch (cp) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    // The table is checked before the U+FFFD case, so a listed code point is written as hex even
    // when it came from a malformed byte.
    if (is_escaped(cp))
      append_hex(out, cp);
    else if (cp == 0xFFFD)
      out += "\xEF\xBF\xBD";
    else
      out.append(s.substr(start, i - start));
  }
}

void DebugWriter::text(std::string_view s) {
  out += '"';
  append_escaped(out, s);
  out += '"';
}

// Switches to scientific form at magnitude 1e16 or below 1e-4, with zero kept fixed: 1.5e-05
// becomes "1.5e-5", and 2 becomes "2.0".
std::string float_general(double v) {
  if (!std::isfinite(v)) return non_finite(v);
  double mag = std::fabs(v);
  if (mag >= 1e16 || (mag != 0 && mag < 1e-4)) {
    // to_chars writes "1.5e-05"; the form wanted is "1.5e-5".
    std::string s = shortest(v, std::chars_format::scientific);
    auto e = s.find('e');
    std::string mantissa = s.substr(0, e);
    std::string_view exp(s.c_str() + e + 1);
    bool negative = exp.front() == '-';
    exp.remove_prefix(exp.front() == '-' || exp.front() == '+' ? 1 : 0);
    while (exp.size() > 1 && exp.front() == '0') exp.remove_prefix(1);
    return mantissa + "e" + (negative ? "-" : "") + std::string(exp);
  }
  std::string s = shortest(v, std::chars_format::fixed);
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}

// No ".0" is added here, so 2.0 prints as "2"; Convert<double> uses this for a present optional
// printed bare.
std::string float_short(double v) {
  if (!std::isfinite(v)) return non_finite(v);
  return shortest(v, std::chars_format::fixed);
}

}  // namespace vorel::py
