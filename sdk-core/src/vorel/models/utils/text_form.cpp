/*
 * Turns doubles and records into text. The three float layouts all start from shortest_digits,
 * which splits the shortest std::to_chars scientific form of |v| into bare digits and a decimal
 * exponent. They then place those digits either positionally or as d.ddde±x; NaN, the infinities
 * and signed zero are handled before that. OneLine and MultiLine append fields to a string they
 * own and hand it over in finish. block and list_text build the indented lists and wrappers that
 * MultiLine nests, re-indenting every embedded newline.
 */
#include "vorel/models/utils/text_form.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace vorel::text {
namespace {

// Shortest round-trip digits of a finite non-zero |v| and the decimal exponent of the first digit:
// |v| = d1.d2d3... x 10^exp.
struct Digits {
  std::string digits;
  int exp = 0;
};

Digits shortest_digits(double v) {
  char buf[64];
  // With no precision argument, to_chars gives the shortest digits that read back exactly. For
  // example, 1234.5 gives "1.2345e+03", which becomes digits "12345" and exp 3.
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  Digits d;
  auto e = s.find('e');
  for (char c : s.substr(0, e))
    if (c != '.') d.digits += c;
  auto es = s.substr(e + 1);
  // from_chars does not accept a leading '+', so it is stripped. A form like "-05" parses to -5 as
  // it stands.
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
  // Example: digits "15" with point -1 gives "0.015"; with point 0 it gives "0.15".
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= n) {
    out += digits;
    out.append(static_cast<std::size_t>(point - n), '0');
    if (force_fraction) out += ".0";
  } else {
    // Example: digits "12345" with point 4 gives "1234.5".
    out.append(digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits, static_cast<std::size_t>(point));
  }
  return out;
}

std::string exponential(bool negative, const std::string& digits, int exp) {
  std::string out = negative ? "-" : "";
  // Callers pass only non-zero finite values, so there is always at least one digit.
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += 'e';
  // to_string adds no padding and no plus sign: 21 gives "e21", and -5 gives "e-5".
  out += std::to_string(exp);
  return out;
}

constexpr std::string_view kIndent = "    ";

void append_indented_tail(std::string& out, std::string_view s) {
  for (char c : s) {
    out += c;
    // Each line after a newline gets one more indent level, and so does a trailing newline. The
    // first line relies on the indent the caller already wrote.
    if (c == '\n') out += kIndent;
  }
}

}  // namespace

std::string float_short(double v) {
  std::string out;
  if (special(v, out)) return out;
  bool neg = std::signbit(v);
  // signbit is read before the zero test so that -0.0 keeps its sign and prints "-0".
  if (v == 0) return neg ? "-0" : "0";
  auto d = shortest_digits(v);
  // There are exp+1 digits before the point. For 0.5, digits "5" and exp -1 give point 0 and so
  // "0.5". For 1e21, point 22 gives a 1 and 21 zeros.
  return positional(neg, d.digits, d.exp + 1, false);
}

std::string float_general(double v) {
  std::string out;
  if (special(v, out)) return out;
  bool neg = std::signbit(v);
  if (v == 0) return neg ? "-0.0" : "0.0";
  double a = std::fabs(v);
  auto d = shortest_digits(v);
  // The thresholds test the magnitude, so -1e16 also gives "-1e16". 1.5e-5 gives digits "15" and
  // exp -5, and so "1.5e-5".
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
  int point = d.exp + 1;  // digits before the decimal point
  int last = point - n;   // exponent of the last digit
  // Whole values with at most 16 integer digits get ".0" (5 gives "5.0"). Other values with an
  // integer part print plain (1.5). Small values with point above -5 print positionally: 1e-5 has
  // point -4 and gives "0.00001". Everything else uses an exponent: 1e21 has point 22 and gives
  // "1e21", and 1e-7 has point -6 and gives "1e-7".
  if (last >= 0 && point <= 16) return positional(neg, d.digits, point, true);
  if (point > 0 && point <= 16) return positional(neg, d.digits, point, false);
  if (point > -5 && point <= 0) return positional(neg, d.digits, point, false);
  return exponential(neg, d.digits, d.exp);
}

OneLine::OneLine(std::string_view record_name) : out_(record_name) { out_ += " { "; }

void OneLine::begin_field(std::string_view name) {
  // first_ makes ", " appear only between fields, never before the first one.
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
  // optional_text renders "None" or Some("...") around the quoted text, which then goes in as a
  // preformatted value.
  return raw(name, optional_text(value));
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
  // Moving out leaves out_ in a valid but unspecified state, so nothing should be added after
  // finish.
  return std::move(out_);
}

MultiLine::MultiLine(std::string_view record_name) {
  out_ = record_name;
  out_ += " {\n";
}

MultiLine& MultiLine::raw(std::string_view name, std::string_view formatted) {
  out_ += kIndent;
  out_ += name;
  out_ += ": ";
  // A nested multi-line value has its inner lines pushed one level deeper, so its closing brace
  // lines up under the field name.
  append_indented_tail(out_, formatted);
  out_ += ",\n";
  return *this;
}

// This is rvalue-qualified: it can only be called on a temporary or a std::move'd builder, which
// makes the spent state explicit.
std::string MultiLine::finish() && {
  out_ += '}';
  return std::move(out_);
}

std::string block(std::string_view open, const std::vector<std::string>& rows, std::string_view close) {
  std::string out(open);
  out += '\n';
  for (const auto& row : rows) {
    out += kIndent;
    append_indented_tail(out, row);
    out += ",\n";
  }
  out += close;
  return out;
}

// An empty list stays on one line as "[]" instead of an empty block.
std::string list_text(const std::vector<std::string>& rows) { return rows.empty() ? "[]" : block("[", rows, "]"); }

}  // namespace vorel::text
