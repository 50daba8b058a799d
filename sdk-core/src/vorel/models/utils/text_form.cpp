#include "vorel/models/utils/text_form.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "vorel/models/utils/escape_table.hpp"

namespace vorel::text {
namespace {

bool must_escape(std::uint32_t cp) {
  using text_form_detail::CodeRange;
  using text_form_detail::kEscapedRanges;
  auto it = std::upper_bound(std::begin(kEscapedRanges), std::end(kEscapedRanges), cp,
                             [](std::uint32_t c, const CodeRange& r) { return c < r.first; });
  if (it == std::begin(kEscapedRanges)) return false;
  --it;
  return cp >= it->first && cp <= it->last;
}

// Decodes one UTF-8 character at s[i]; returns its length, or 0 for an invalid sequence.
std::size_t decode_utf8(std::string_view s, std::size_t i, std::uint32_t& cp) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  unsigned char c = b(0);
  std::size_t len;
  std::uint32_t min;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

void append_hex(std::string& out, std::uint32_t cp) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, cp, 16);
  out += "\\u{";
  out.append(buf, r.ptr);
  out += '}';
}

// Shortest round-trip digits of a finite non-zero |v| and the decimal exponent of the first digit:
// |v| = d1.d2d3... x 10^exp.
struct Digits {
  std::string digits;
  int exp = 0;
};

Digits shortest_digits(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  Digits d;
  auto e = s.find('e');
  for (char c : s.substr(0, e))
    if (c != '.') d.digits += c;
  auto es = s.substr(e + 1);
  if (!es.empty() && es.front() == '+') es.remove_prefix(1);
  std::from_chars(es.data(), es.data() + es.size(), d.exp);
  return d;
}

bool special(double v, std::string& out) {
  if (std::isnan(v)) {
    out = "NaN";
    return true;
  }
  if (std::isinf(v)) {
    out = v < 0 ? "-inf" : "inf";
    return true;
  }
  return false;
}

// Positional layout with the point after `point` digits (may be <= 0 or beyond the digits).
std::string positional(bool negative, const std::string& digits, int point, bool force_fraction) {
  std::string out = negative ? "-" : "";
  int n = static_cast<int>(digits.size());
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= n) {
    out += digits;
    out.append(static_cast<std::size_t>(point - n), '0');
    if (force_fraction) out += ".0";
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits, static_cast<std::size_t>(point));
  }
  return out;
}

std::string exponential(bool negative, const std::string& digits, int exp) {
  std::string out = negative ? "-" : "";
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += 'e';
  out += std::to_string(exp);
  return out;
}

}  // namespace

void append_quoted(std::string& out, std::string_view s) {
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    std::uint32_t cp = 0;
    std::size_t len = decode_utf8(s, i, cp);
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

std::string float_short(double v) {
  std::string out;
  if (special(v, out)) return out;
  bool neg = std::signbit(v);
  if (v == 0) return neg ? "-0" : "0";
  auto d = shortest_digits(v);
  return positional(neg, d.digits, d.exp + 1, false);
}

std::string float_general(double v) {
  std::string out;
  if (special(v, out)) return out;
  bool neg = std::signbit(v);
  if (v == 0) return neg ? "-0.0" : "0.0";
  double a = std::fabs(v);
  auto d = shortest_digits(v);
  if (a < 1e-4 || a >= 1e16) return exponential(neg, d.digits, d.exp);
  return positional(neg, d.digits, d.exp + 1, true);
}

std::string float_in_error(double v) {
  std::string out;
  if (special(v, out)) return out;
  bool neg = std::signbit(v);
  if (v == 0) return neg ? "-0.0" : "0.0";
  auto d = shortest_digits(v);
  int n = static_cast<int>(d.digits.size());
  int point = d.exp + 1;   // digits before the decimal point
  int last = point - n;    // exponent of the last digit
  if (last >= 0 && point <= 16) return positional(neg, d.digits, point, true);
  if (point > 0 && point <= 16) return positional(neg, d.digits, point, false);
  if (point > -5 && point <= 0) return positional(neg, d.digits, point, false);
  return exponential(neg, d.digits, d.exp);
}

OneLine::OneLine(std::string_view record_name) : out_(record_name) { out_ += " { "; }

void OneLine::begin_field(std::string_view name) {
  if (!first_) out_ += ", ";
  first_ = false;
  out_ += name;
  out_ += ": ";
}

OneLine& OneLine::text(std::string_view name, std::string_view value) {
  begin_field(name);
  append_quoted(out_, value);
  return *this;
}

OneLine& OneLine::integer(std::string_view name, std::int64_t value) {
  begin_field(name);
  out_ += std::to_string(value);
  return *this;
}

OneLine& OneLine::real(std::string_view name, double value) {
  begin_field(name);
  out_ += float_general(value);
  return *this;
}

OneLine& OneLine::boolean(std::string_view name, bool value) {
  begin_field(name);
  out_ += value ? "true" : "false";
  return *this;
}

OneLine& OneLine::opt_text(std::string_view name, const std::optional<std::string>& value) {
  begin_field(name);
  if (!value) {
    out_ += "None";
  } else {
    out_ += "Some(";
    append_quoted(out_, *value);
    out_ += ')';
  }
  return *this;
}

OneLine& OneLine::bare_opt_text(std::string_view name, const std::optional<std::string>& value) {
  begin_field(name);
  if (!value)
    out_ += "None";
  else
    append_quoted(out_, *value);
  return *this;
}

OneLine& OneLine::raw(std::string_view name, std::string_view formatted) {
  begin_field(name);
  out_ += formatted;
  return *this;
}

std::string OneLine::finish() {
  out_ += " }";
  return std::move(out_);
}

}  // namespace vorel::text
