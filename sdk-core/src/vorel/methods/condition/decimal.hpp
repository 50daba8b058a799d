// The decimal numbers of condition orders: a 96-bit mantissa with 0 to 28 decimal places, read from
// the user's text and scaled to hundredths without ever passing through floating point.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorel::methods::condition {

struct Decimal {
  unsigned __int128 mantissa = 0;  // below 2^96
  unsigned scale = 0;              // decimal places, at most 28
  bool negative = false;
};

// An optional sign, digits and an optional point ("10", "-3", "10.5", "5.", ".5"); nothing else
// (no blanks, no exponent). More than 28 places or a mantissa of 2^96 or more is not a decimal.
std::optional<Decimal> parse_decimal(std::string_view text);

// The value times 100, rounded to a whole number with ties to the even neighbour, as a plain integer
// text ("1056", "-150", "0").
std::string hundredths_rounded(const Decimal& d);

// The value times 100 when that is a whole number within 32 bits; nothing otherwise.
std::optional<std::int32_t> hundredths_exact(const Decimal& d);

}  // namespace vorel::methods::condition
