/*
 * Tests building and validating futures/options new orders. build_futopt_order_fields fills the
 * fixed fields, oxtp NewOrder and market TAIMEX, and uses the given date or else today's local
 * date. validate_futopt_order applies its rules in order and reports only the first failure.
 * truncate_futopt_user_def and check_futopt_user_def enforce the length and character rules on
 * user text. ZoneGuard swaps TZ so one test can show that the date follows the machine's zone.
 */
#include "vorel/methods/futopt_order.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "util/date.hpp"

using namespace vorel;
using namespace vorel::methods::futopt;

namespace {

// The helper defaults to a lot of 1 and a symbol, with no second leg and no user text; callers
// vary the price type, price, lot and symbol.
FutOptOrder order(FutOptPriceType pt, std::optional<std::string> price, std::optional<std::int64_t> lot = 1,
                  std::string symbol = "TXFC5") {
  return build_futopt_order_fields(BSAction::Buy, std::move(symbol), std::nullopt, std::nullopt, std::move(price), lot,
                                   FutOptMarketType::Future, pt, TimeInForce::ROD, FutOptOrderType::Auto, std::nullopt);
}

// Sets the machine's zone for one test and restores it afterwards.
class ZoneGuard {
 public:
  // The old TZ is saved before being overwritten, and tzset makes later localtime_r calls see the
  // new zone.
  explicit ZoneGuard(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  // If TZ was unset before, it is removed again rather than being left set to some value.
  ~ZoneGuard() {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

// The expected date is computed independently with localtime_r in whatever zone is current.
std::string local_date_text() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
  return buf;
}

std::string check_text(const FutOptOrder& o) {
  auto s = validate_futopt_order(o);
  return s ? std::string("ok") : s.error().text();
}

}  // namespace

TEST(FutOptOrder, ConstructorFillsFixedFieldsAndLocalDate) {
  // The date passed in is used as is and printed in compact form instead of today's date.
  Date day{std::chrono::year{int(today_local().year())}, std::chrono::March, std::chrono::day{14}};
  auto o = build_futopt_order_fields(BSAction::Buy, "TXO20000E4", std::nullopt, std::nullopt, "530", 1,
                                     FutOptMarketType::Option, FutOptPriceType::Limit, TimeInForce::ROD,
                                     FutOptOrderType::Auto, "From Python", day);
  std::string date = compact_date(day);
  EXPECT_EQ(debug_text(o),
            "FutOptOrder { oxtp: NewOrder, market_type: Option, date: \"" + date +
                "\", buy_sell: Buy, symbol: \"TXO20000E4\", market: \"TAIMEX\", price_type: Limit, price: \"530\", "
                "lot: 1, time_in_force: ROD, order_type: Auto, symbol2: None, buy_sell2: None, user_def: \"From "
                "Python\" }");
  EXPECT_EQ(
      multi_line_text(o),
      "FutOptOrder {\n    oxtp: NewOrder,\n    market_type: Option,\n    date: \"" + date +
          "\",\n    buy_sell: Buy,\n    symbol: \"TXO20000E4\",\n    market: \"TAIMEX\",\n    price_type: Limit,\n"
          "    price: \"530\",\n    lot: 1,\n    time_in_force: ROD,\n    order_type: Auto,\n    symbol2: None,\n"
          "    buy_sell2: None,\n    user_def: \"From Python\",\n}");

  // With no date passed the order takes today_local; the absent lot and price print as None.
  auto spread = build_futopt_order_fields(BSAction::Sell, "TXFC5", BSAction::Buy, "TXFD5", std::nullopt, std::nullopt,
                                          FutOptMarketType::Future, FutOptPriceType::Market, TimeInForce::IOC,
                                          FutOptOrderType::New, std::nullopt);
  EXPECT_EQ(spread.date, compact_date(today_local()));
  EXPECT_NE(debug_text(spread).find("lot: None, time_in_force: IOC, order_type: New, symbol2: \"TXFD5\", "
                                    "buy_sell2: Buy, user_def: None }"),
            std::string::npos);
}

TEST(FutOptOrder, DateFollowsTheMachineZone) {
  // 26 hours apart: the two zones never share a calendar date.
  std::string east, west;
  {
    ZoneGuard zone("UTC-14");
    east = order(FutOptPriceType::Market, std::nullopt).date;
    // Each date is checked inside its guard, while that zone is still active.
    EXPECT_EQ(east, local_date_text());
  }
  {
    ZoneGuard zone("UTC+12");
    west = order(FutOptPriceType::Market, std::nullopt).date;
    EXPECT_EQ(west, local_date_text());
  }
  EXPECT_NE(east, west);
}

TEST(FutOptOrder, ChecksInRuleOrder) {
  using PT = FutOptPriceType;
  struct Case {
    FutOptOrder o;
    std::string want;
  } cases[] = {
      // Only the first failing rule is reported.
      {order(PT::Limit, std::nullopt, 0, ""), "Symbol should not be null and empty. Please recheck the symbol input."},
      {order(PT::Limit, "530", std::nullopt), "ok"},
      {order(PT::Limit, "530", 0), "Quantity must >= 1, input is 0"},
      {order(PT::Limit, "530", -1), "Quantity must >= 1, input is -1"},
      {order(PT::Limit, "x", INT64_MIN), "Quantity must >= 1, input is -9223372036854775808"},
      {order(PT::Limit, std::nullopt), "Must Provide Price"},
      {order(PT::Limit, "530"), "ok"},
      {order(PT::Limit, "-5"), "ok"},
      {order(PT::Limit, "0.25"), "ok"},
      {order(PT::Limit, "5."), "ok"},
      {order(PT::Limit, ".5"), "ok"},
      {order(PT::Limit, "-.5"), "ok"},
      {order(PT::Limit, "007"), "ok"},
      {order(PT::Limit, "12.345"), "ok"},
      {order(PT::Market, std::nullopt), "ok"},
      {order(PT::RangeMarket, std::nullopt), "ok"},
      {order(PT::Reference, std::nullopt), "ok"},
      {order(PT::Market, "0"), "Price should be empty"},
      {order(PT::RangeMarket, ""), "Price should be empty"},
      {order(PT::Reference, "0"), "Price should be empty"},
      {order(PT::UnSupported, "1"), "Price should be empty"},
      {order(PT::UnDefined, std::nullopt), "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(check_text(c.o), c.want) << debug_text(c.o);

  // All of these are rejected: trailing or doubled signs, a plus sign, an exponent, spaces,
  // commas, a lone point or sign, two points, empty text and non-ASCII bytes. The message echoes
  // the input.
  for (std::string bad : {"5-", "--5", "+5", "1e3", " 5", "1,000", ".", "-", "-.", "1.2.3", "", "\xEF\xBC\x95"}) {
    auto o = order(PT::Limit, bad);
    EXPECT_EQ(check_text(o), "Price should be numbers with up to 2 decimal places, input is " + bad) << bad;
  }
}

TEST(FutOptOrder, UserDefRules) {
  struct Case {
    std::optional<std::string> in;
    std::optional<std::string> truncated_to;  // after the length rule
    std::optional<std::string> returned;
  } cut[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {"", "", std::nullopt},
      {"ABCDEFGHIJ", "ABCDEFGHIJ", std::nullopt},
      {"ABCDEFGHIJK", "ABCDEFGHIJ", "ABCDEFGHIJK"},
      {"\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B", "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89",
       "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B"},
  };
  // Text is cut to at most 10 bytes without splitting a multi-byte character, so the 12-byte case
  // keeps 9 bytes. The original text is returned only when a cut happened.
  for (const auto& c : cut) {
    auto o = order(FutOptPriceType::Market, std::nullopt);
    o.user_def = c.in;
    EXPECT_EQ(truncate_futopt_user_def(o), c.returned);
    EXPECT_EQ(o.user_def, c.truncated_to);
  }

  struct Chars {
    std::optional<std::string> in, kept, returned;
  } chars[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {"", "", std::nullopt},
      {"From2Py", "From2Py", std::nullopt},
      {"a_b-c", std::nullopt, "_-"},
      {"a b", std::nullopt, " "},
  };
  // Letters and digits pass unchanged. Any other character clears user_def, and the offending
  // characters are returned in order, for example "_-" for "a_b-c".
  for (const auto& c : chars) {
    auto o = order(FutOptPriceType::Market, std::nullopt);
    o.user_def = c.in;
    EXPECT_EQ(check_futopt_user_def(o), c.returned);
    EXPECT_EQ(o.user_def, c.kept);
  }
}
