// Futures and options symbols in the exchange's compact form ("TXFC5", "TXO20000E5", "TXO20000EK") split
// into the parts the wire order carries. Nothing is looked up: the parsers only split and convert. Each
// takes "today" from the local clock; the overloads taking a date are the same rules on that date.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/date.hpp"
#include "vorel/errors/domain_errors.hpp"

namespace vorel::models::futopt {

struct FutureSymbol {
  std::string product;
  std::string expiry;  // "YYYYMM"
};

struct OptionSymbol {
  std::string product;
  std::string expiry;  // "YYYYMM" for a year digit, "%y%m%d" of the Wednesday for a week code
  std::int32_t strike = 0;
  bool is_put = false;
};

// This year or next year whose last digit is `c`; otherwise FutOptSymbolError OptYearError.
Result<std::string> year_from_digit(char c);
Result<std::string> year_from_digit(char c, Date today);

// The Wednesday of `week` in `month` (this year when the month is not before the current one, else next
// year); a week past the month's end is OptWeekCodeError "Week N exceeds month M".
Result<Date> weekly_expiry_date(unsigned month, unsigned week, Date today);

Result<FutureSymbol> parse_future_symbol(std::string_view symbol);
Result<FutureSymbol> parse_future_symbol(std::string_view symbol, Date today);

Result<OptionSymbol> parse_option_symbol(std::string_view symbol);
Result<OptionSymbol> parse_option_symbol(std::string_view symbol, Date today);

}  // namespace vorel::models::futopt
