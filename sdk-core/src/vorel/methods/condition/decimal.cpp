/*
 * Parses decimal text into an exact 128-bit mantissa and a scale, then multiplies by 100 and
 * divides by 10^scale to get hundredths. The result comes either rounded half to even as text, or
 * exact as a 32-bit integer. The limits checked during parsing keep every later product within 128
 * bits.
 */
#include "vorel/methods/condition/decimal.hpp"

#include <algorithm>
#include <limits>

namespace vorel::methods::condition {
namespace {

using u128 = unsigned __int128;

constexpr unsigned kMaxScale = 28;
// A mantissa below 2^96 keeps mantissa*100 far below 2^128, and 10^28 also fits.
constexpr u128 kMantissaLimit = u128{1} << 96;

u128 power_of_ten(unsigned n) {
  u128 p = 1;
  for (unsigned i = 0; i < n; ++i) p *= 10;
  return p;
}

std::string digits_of(u128 v) {
  if (v == 0) return "0";
  std::string out;
  while (v) {
    // Digits come out least significant first, which is why the string is reversed afterwards.
    out += static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// The value times 100 as quotient and remainder over 10^scale (the mantissa times 100 stays below 2^103).
struct Scaled {
  u128 whole;
  u128 rest;
  u128 unit;
};

Scaled scaled(const Decimal& d) {
  u128 unit = power_of_ten(d.scale);
  u128 m = d.mantissa * 100;
  return {m / unit, m % unit, unit};
}

}  // namespace

std::optional<Decimal> parse_decimal(std::string_view text) {
  Decimal d;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) d.negative = text[i++] == '-';
  bool any_digit = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.') {
      if (point) return std::nullopt;
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    any_digit = true;
    // Only digits after the point raise the scale; for example, "10.50" gives mantissa 1050 with
    // scale 2.
    if (point && ++d.scale > kMaxScale) return std::nullopt;
    d.mantissa = d.mantissa * 10 + static_cast<unsigned>(c - '0');
    if (d.mantissa >= kMantissaLimit) return std::nullopt;
  }
  if (!any_digit) return std::nullopt;
  return d;
}

std::string hundredths_rounded(const Decimal& d) {
  auto [whole, rest, unit] = scaled(d);
  u128 twice = rest * 2;
  // Ties round to the even neighbour. For "0.125", 12500 over 1000 gives 12 with a rest of 500;
  // twice the rest equals the unit and 12 is even, so the result stays "12". For "0.135", the
  // result is 13 with a rest of 500, so it becomes "14".
  if (twice > unit || (twice == unit && (whole & 1))) ++whole;
  std::string out = digits_of(whole);
  // A negative value that rounds to zero is written as "0", never "-0".
  return d.negative && whole != 0 ? "-" + out : out;
}

std::optional<std::int32_t> hundredths_exact(const Decimal& d) {
  auto [whole, rest, unit] = scaled(d);
  (void)unit;
  if (rest != 0) return std::nullopt;
  constexpr auto kMax = static_cast<u128>(std::numeric_limits<std::int32_t>::max());
  // The negative side allows one more, so the magnitude 2147483648 of INT32_MIN is still accepted.
  if (whole > kMax + (d.negative ? 1 : 0)) return std::nullopt;
  // The value goes through int64 so that negating 2^31 cannot overflow before the final narrowing.
  auto magnitude = static_cast<std::int64_t>(whole);
  return static_cast<std::int32_t>(d.negative ? -magnitude : magnitude);
}

}  // namespace vorel::methods::condition
