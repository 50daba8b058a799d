/*
 * Tests how futures and options symbols are read into product, expiry and, for options, strike and
 * call or put, always relative to a given date. It also tests the resolution of the one-digit year
 * code and the lookup of weekly expiry Wednesdays. Dates are built in the current local year, so a
 * symbol built with this year's digit stays valid whenever the tests run. Expected weekly dates
 * come from nth_wednesday, which walks the calendar independently of the code under test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "util/date.hpp"
#include "vorel/models/futopt/symbol.hpp"

using namespace vorel;
using namespace vorel::models::futopt;
using namespace std::chrono;

namespace {

// Dates follow the local clock's current year; only month and day are chosen.
int this_year() { return int(today_local().year()); }
Date on(int y, unsigned m, unsigned d) { return Date{year{y}, month{m}, day{d}}; }
// The last decimal digit of a year, which is the year code symbols carry.
std::string digit(int y) { return std::string(1, std::to_string(y).back()); }
std::string mm(unsigned m) { return (m < 10 ? "0" : "") + std::to_string(m); }

// The n-th Wednesday of a month, counted by walking the days (independent of the code under test).
std::optional<std::string> nth_wednesday(int y, unsigned m, unsigned n) {
  // Walks days 1 to 31 and stops at the first invalid date, such as the 31st of April. It returns
  // the n-th Wednesday as YYMMDD, padding the two-digit year so that a year ending in 05 gives
  // "05".
  unsigned seen = 0;
  for (unsigned d = 1; d <= 31; ++d) {
    Date date = on(y, m, d);
    if (!date.ok()) break;
    if (weekday{sys_days{date}} == Wednesday && ++seen == n) {
      std::string yy = std::to_string(y % 100);
      return (yy.size() < 2 ? "0" + yy : yy) + mm(m) + mm(d);
    }
  }
  return std::nullopt;
}

// describe is specialised per result type so both parsers compare against one string:
// "product|expiry[|strike|put or call]", or "error: " followed by the text.
template <class T>
std::string describe(const Result<T>& r);

template <>
std::string describe(const Result<FutureSymbol>& r) {
  return r ? r->product + "|" + r->expiry : "error: " + r.error().text();
}
template <>
std::string describe(const Result<OptionSymbol>& r) {
  return r ? r->product + "|" + r->expiry + "|" + std::to_string(r->strike) + "|" + (r->is_put ? "put" : "call")
           : "error: " + r.error().text();
}

}  // namespace

// Futures symbols are the product followed by a month letter and a year digit. A to L are January
// to December; "M" and lowercase letters are refused. Today is March 14, so "C" plus this year's
// digit gives this year's March. A year digit from the past is refused, and the year is checked
// before the month. The product may be empty ("C" plus the digit), but fewer than two bytes is a
// length error. A multi-byte character in the month or year slot is refused rather than cut.
TEST(FutOptSymbol, FuturesOnMidMarch) {
  int y = this_year();
  Date today = on(y, 3, 14);
  std::string yd = digit(y), nd = digit(y + 1), past = digit(y - 1);
  struct Case {
    std::string symbol, want;
  } cases[] = {
      {"TXFC" + yd, "TXF|" + std::to_string(y) + "03"},
      {"TXFL" + nd, "TXF|" + std::to_string(y + 1) + "12"},
      {"TXFM" + yd, "error: Symbol month part error"},
      {"TXFc" + yd, "error: Symbol month part error"},
      {"TXFC" + past, "error: Year value error, input is " + past},
      {"TXFMZ", "error: Year value error, input is Z"},  // the year is checked before the month
      {"C" + yd, "|" + std::to_string(y) + "03"},
      {yd, "error: Symbol length is not long enough"},
      {"", "error: Symbol length is not long enough"},
      {"TXF\xE4\xB8\x80" + yd, "error: Symbol month part error"},
      {"TXFC\xE4\xB8\x80", "error: Year value error, input is \xE4\xB8\x80"},
      {"\xE4\xB8\x80", "error: Symbol length is not long enough"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(parse_future_symbol(c.symbol, today)), c.want) << c.symbol;
}

TEST(FutOptSymbol, YearDigitAtTheTurnOfTheYear) {
  int y = this_year();
  // On December 31 of year y, the next year's digit resolves to y+1. On January 1 of y+1, y's
  // digit is refused, because a digit never resolves to a year already past.
  EXPECT_EQ(year_from_digit(digit(y + 1)[0], on(y, 12, 31)).value(), std::to_string(y + 1));
  EXPECT_EQ(year_from_digit(digit(y)[0], on(y + 1, 1, 1)).error().text(), "Year value error, input is " + digit(y));
  // The overload without a date reads the local clock.
  int local = int(today_local().year());
  EXPECT_EQ(year_from_digit(digit(local)[0]).value(), std::to_string(local));
  EXPECT_EQ(describe(parse_future_symbol("TXFA" + digit(local + 1))), "TXF|" + std::to_string(local + 1) + "01");
}

// Option symbols are a three-byte product, a five-byte signed strike, a month letter and a year
// digit or week code. A to L are calls and M to X are puts for January to December, so "Q" is a
// May put. Week codes K, L, M and N pick the first, second, fourth and fifth Wednesday. With a
// week code, the current month and later months are this year's and earlier months are next
// year's. The strike accepts a sign and leading zeros, so "-0000" gives 0.
TEST(FutOptSymbol, OptionsOnMidMarch) {
  int y = this_year();
  Date today = on(y, 3, 14);
  std::string yd = digit(y), past = digit(y - 1), Y = std::to_string(y);
  // Dereferences unchecked, so it is only used for weeks every month has.
  auto week = [&](int yy, unsigned m, unsigned n) { return *nth_wednesday(yy, m, n); };
  // Week code "N" is the fifth Wednesday, which only some months have.
  auto fifth = [&](unsigned m) {
    auto d = nth_wednesday(y, m, 5);
    return d ? "TXO|" + *d + "|20000|call" : "error: Week code error, input is Week 5 exceeds month " + std::to_string(m);
  };
  struct Case {
    std::string symbol, want;
  } cases[] = {
      {"TXO20000E" + yd, "TXO|" + Y + "05|20000|call"},
      {"TXO20000Q" + yd, "TXO|" + Y + "05|20000|put"},
      {"TXO20000X" + yd, "TXO|" + Y + "12|20000|put"},
      {"TXO20000E" + past, "error: Year value error, input is " + past},
      {"TXO20000EK", "TXO|" + week(y, 5, 1) + "|20000|call"},
      {"TXO20000EL", "TXO|" + week(y, 5, 2) + "|20000|call"},
      {"TXO20000EM", "TXO|" + week(y, 5, 4) + "|20000|call"},
      {"TXO20000EN", fifth(5)},
      {"TXO20000DN", fifth(4)},
      {"TXO20000LN", fifth(12)},
      // The current month keeps this year although its first Wednesday may have passed.
      {"TXO20000CK", "TXO|" + week(y, 3, 1) + "|20000|call"},
      // A month before the current one is next year's.
      {"TXO20000AK", "TXO|" + week(y + 1, 1, 1) + "|20000|call"},
      {"TXO20000EZ", "error: Week code error, input is Z"},
      {"TXO20000Ek", "error: Week code error, input is k"},
      {"TXO20000e" + yd, "error: Symbol month part error"},
      {"TXO2000AE" + yd, "error: invalid digit found in string"},
      {"TXO+1234E" + yd, "TXO|" + Y + "05|1234|call"},
      {"TXO-1234E" + yd, "TXO|" + Y + "05|-1234|call"},
      {"TXO00100E" + yd, "TXO|" + Y + "05|100|call"},
      {"TXO-0000E" + yd, "TXO|" + Y + "05|0|call"},
      {"TXO1+234E" + yd, "error: invalid digit found in string"},
      {"TXO20000Z" + yd, "error: Symbol month part error"},
      {"TXO2000E" + yd, "error: Symbol length is not long enough"},
      {"TXO20000Ex", "error: Week code error, input is x"},
      // Multi-byte characters across the cut points are refused, never split.
      {"TXO20000E\xE4\xB8\x80", "error: Symbol month part error"},
      {"TXO200\xE4\xB8\x80"
       "E" +
           yd,
       "error: invalid digit found in string"},
      {"TXO2000\xE4\xB8\x80" + yd, "error: Symbol month part error"},
      {"TXO20000E\xC3", "error: Week code error, input is \xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(parse_option_symbol(c.symbol, today)), c.want) << c.symbol;

  auto ten = parse_option_symbol("TXO20000E" + yd, today);
  ASSERT_TRUE(ten);
  // Ten bytes is the shortest accepted symbol; the nine-byte "TXO2000E" plus the digit above is a
  // length error.
  EXPECT_EQ(ten->product, "TXO");  // exactly 10 bytes: a three-byte product code
}

TEST(FutOptSymbol, FifthWeekOnlyWhereTheMonthHasOne) {
  int y = this_year();
  // Today is January 2, so every month of this year is still ahead.
  Date today = on(y, 1, 2);
  for (unsigned m = 1; m <= 12; ++m) {
    auto want = nth_wednesday(y, m, 5);
    auto got = weekly_expiry_date(m, 5, today);
    if (want) {
      ASSERT_TRUE(got) << m;
      // Characters 4 and 5 of the YYMMDD text are the expected day.
      EXPECT_EQ(unsigned(got->day()), unsigned(std::stoi(want->substr(4))));
    } else {
      ASSERT_FALSE(got) << m;
      EXPECT_EQ(got.error().text(), "Week code error, input is Week 5 exceeds month " + std::to_string(m));
    }
  }
  // A month out of range is refused as an invalid date, and the text shows the year with both
  // inputs.
  EXPECT_EQ(weekly_expiry_date(13, 1, today).error().text(), "Invalid date: " + std::to_string(y) + "-13-1");
  EXPECT_EQ(weekly_expiry_date(5, 0, today).error().text(), "Week code error, input is Week 0 exceeds month 5");
  // Week 0 and a week too large for any month get the same text, with the number shown as given.
  EXPECT_EQ(weekly_expiry_date(5, 4000000000u, today).error().text(),
            "Week code error, input is Week 4000000000 exceeds month 5");
}
