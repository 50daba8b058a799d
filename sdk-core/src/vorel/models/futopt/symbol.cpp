/*
 * Splits compact futures and option symbols into product, expiry and, for options, strike and put
 * flag. A futures symbol ends in a month letter A–L and a year digit. An option symbol ends in a
 * five-character strike, a month letter (A–L for calls, M–X for puts) and either a year digit or a
 * week code. Year digits go through year_from_digit. Week codes go through weekly_expiry_date,
 * which finds that week's Wednesday. The overloads without a date take today from today_local().
 */
#include "vorel/models/futopt/symbol.hpp"

#include <chrono>

#include "util/utf8.hpp"

namespace vorel::models::futopt {
namespace {

using namespace std::chrono;
using K = FutOptSymbolError::Kind;

// Wraps a symbol-error kind, plus optional text, into the shared Error type.
Error symbol_error(K kind, std::string text = {}) { return Error(FutOptSymbolError{kind, std::move(text)}); }

// Keeps only the last two decimal digits, so 7 gives "07" and 125 gives "25".
std::string two_digits(unsigned v) { return std::string(1, char('0' + v / 10 % 10)) + char('0' + v % 10); }

bool is_ascii(unsigned char c) { return c < 0x80; }

// Start of the UTF-8 character that ends just before `end`.
std::size_t last_char_start(std::string_view s, std::size_t end) { return end == 0 ? 0 : utf8::char_start(s, end - 1); }

}  // namespace

// Tries this year, then next year, and returns the first whose last digit is `c`. On a date in
// 2029, '9' gives "2029" and '0' gives "2030". '5' matches neither year, and neither does a
// non-digit, so both give OptYearError with that character.
Result<std::string> year_from_digit(char c, Date today) {
  int y = int(today.year());
  for (int candidate : {y, y + 1}) {
    std::string text = std::to_string(candidate);
    if (text.back() == c) return text;
  }
  return symbol_error(K::OptYearError, std::string(1, c));
}

Result<std::string> year_from_digit(char c) { return year_from_digit(c, today_local()); }

// A month earlier than today's rolls to next year: month 3 asked for in November 2025 is read in
// 2026.
Result<Date> weekly_expiry_date(unsigned month, unsigned week, Date today) {
  const auto exceeds = [&] {
    return symbol_error(K::OptWeekCodeError,
                        "Week " + std::to_string(week) + " exceeds month " + std::to_string(month));
  };
  int y = int(today.year());
  if (month < unsigned(today.month())) ++y;
  year_month_day first{year{y}, std::chrono::month{month}, day{1}};
  // A month of 0 or above 12 cannot form a date and gives a plain message, not a symbol error.
  if (!first.ok()) return Error::message("Invalid date: " + std::to_string(y) + "-" + std::to_string(month) + "-1");
  // Days from the first to the first Wednesday, Sunday = 0.
  // No month holds a sixth Wednesday; this also keeps the date arithmetic small.
  if (week == 0 || week > 5) return exceeds();
  unsigned wd = weekday{sys_days{first}}.c_encoding();
  // With Sunday as 0, a month starting on Friday (5) gives (3+7−5)%7 = 5 days, so the first
  // Wednesday is the 6th.
  unsigned to_wednesday = (3 + 7 - wd) % 7;
  sys_days target = sys_days{first} + days{to_wednesday} + days{7 * (static_cast<long long>(week) - 1)};
  year_month_day t{target};
  // Week 5 can spill over: a first Wednesday on the 7th plus 28 days lands past any month's end.
  if (t.month() != first.month() || t.year() != first.year()) return exceeds();
  return t;
}

// For "TXFC5", the year digit is at 4 and the month at 3. This gives product "TXF" and expiry
// year-of-'5' + "03".
Result<FutureSymbol> parse_future_symbol(std::string_view symbol, Date today) {
  // Works on characters: a multi-byte character in the month or year place fails those checks.
  std::size_t year_at = last_char_start(symbol, symbol.size());
  // year_at of 0 means the symbol is a single character, with no room for a month.
  if (symbol.empty() || year_at == 0) return symbol_error(K::SymbolLengthError);
  std::size_t month_at = last_char_start(symbol, year_at);
  std::string_view year_char = symbol.substr(year_at);
  // A multi-byte last character is reported whole as the year error text.
  if (year_char.size() != 1) return symbol_error(K::OptYearError, std::string(year_char));
  auto y = year_from_digit(year_char[0], today);
  if (!y) return std::move(y).error();
  char m = symbol[month_at];
  // A gap other than 1 means the month place holds a multi-byte character.
  if (year_at - month_at != 1 || m < 'A' || m > 'L') return symbol_error(K::OptMonthError);
  return FutureSymbol{std::string(symbol.substr(0, month_at)), *y + two_digits(unsigned(m - 'A' + 1))};
}

Result<FutureSymbol> parse_future_symbol(std::string_view symbol) { return parse_future_symbol(symbol, today_local()); }

// For "TXO20000E5": n = 10, product "TXO", strike text "20000", month 'E' = 5 (call), and code '5'
// as the year digit.
Result<OptionSymbol> parse_option_symbol(std::string_view symbol, Date today) {
  const std::size_t n = symbol.size();
  // Ten characters is the least that leaves a product of three or more before the seven fixed
  // places.
  if (n < 10) return symbol_error(K::SymbolLengthError);
  std::string_view product = symbol.substr(0, n - 7);
  std::string_view strike_text = symbol.substr(n - 7, 5);
  char m = symbol[n - 2];
  char code = symbol[n - 1];

  OptionSymbol out;
  unsigned month = 0;
  if (m >= 'A' && m <= 'L') {
    month = unsigned(m - 'A' + 1);
  } else if (m >= 'M' && m <= 'X') {
    month = unsigned(m - 'M' + 1);
    out.is_put = true;
  } else {
    return symbol_error(K::OptMonthError);
  }

  // A sign takes the first of the five places, leaving four digits. "-1234" gives −1234.
  std::size_t first_digit = (strike_text[0] == '+' || strike_text[0] == '-') ? 1 : 0;
  std::int32_t strike = 0;
  for (std::size_t i = first_digit; i < strike_text.size(); ++i) {
    char c = strike_text[i];
    // A second sign, a space or any other non-digit ends parsing with a plain message.
    if (c < '0' || c > '9') return Error::message("invalid digit found in string");
    strike = strike * 10 + (c - '0');  // at most five digits: no overflow
  }
  out.strike = strike_text[0] == '-' ? -strike : strike;

  // A year digit gives "YYYYMM", the same form a future uses.
  if (code >= '0' && code <= '9') {
    auto y = year_from_digit(code, today);
    if (!y) return std::move(y).error();
    out.expiry = *y + two_digits(month);
  } else {
    unsigned week = 0;
    // Codes K, L, M and N map to weeks 1, 2, 4 and 5; no code here maps to week 3.
    switch (code) {
      case 'K': week = 1; break;
      case 'L': week = 2; break;
      case 'M': week = 4; break;
      case 'N': week = 5; break;
      default:
        // A non-ASCII last byte names no character of its own; show the replacement character instead.
        return symbol_error(K::OptWeekCodeError, is_ascii(static_cast<unsigned char>(code))
                                                     ? std::string(1, code)
                                                     : std::string("\xEF\xBF\xBD"));
    }
    auto d = weekly_expiry_date(month, week, today);
    if (!d) return std::move(d).error();
    // The week form is YYMMDD, so a Wednesday of 2025-03-19 gives "250319".
    out.expiry =
        two_digits(unsigned(int(d->year()) % 100)) + two_digits(unsigned(d->month())) + two_digits(unsigned(d->day()));
  }
  // The product is set only once every other part has parsed, so no partial result escapes.
  out.product = std::string(product);
  return out;
}

Result<OptionSymbol> parse_option_symbol(std::string_view symbol) { return parse_option_symbol(symbol, today_local()); }

}  // namespace vorel::models::futopt
