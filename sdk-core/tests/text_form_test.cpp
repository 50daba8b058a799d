/*
 * Tests the text helpers that render values for display: a quoted form of strings, three float
 * formatters, and the OneLine builder that lays fields out as `Name { field: value, ... }`.
 */
#include "vorel/models/utils/text_form.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vorel/models/account_res.hpp"
#include "vorel/types/trading_enums.hpp"

using namespace vorel;

TEST(TextForm, Quoting) {
  struct Case {
    std::string in;
    const char* out;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"l1\nl2\r\t", R"("l1\nl2\r\t")"},
      {std::string("nul\0x", 5), R"("nul\0x")"},
      {"中文 text", "\"中文 text\""},
      {"it's", R"("it's")"},
      {"\x01\x7f", R"("\u{1}\u{7f}")"},
      {"zero\u200bwidth", R"("zero\u{200b}width")"},
      {"\ufeffbom", R"("\u{feff}bom")"},
      {"ideo\u3000space", R"("ideo\u{3000}space")"},
      {"e\u0301", R"("e\u{301}")"},      // a combining mark
      {"\U000F0000", R"("\u{f0000}")"},  // private use
      {"bad\xff", "\"bad\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) EXPECT_EQ(text::quoted(c.in), c.out) << c.in;
}

TEST(TextForm, Floats) {
  struct Case {
    double v;
    const char* short_form;
    const char* general;
    const char* in_error;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // float_short never uses an exponent (1e21 is written out in full) and drops ".0". float_general
  // adds ".0" to integral values and switches to an exponent from 1e16 up or below 1e-4 (0.000015
  // gives 1.5e-5, while 0.0001 stays). float_in_error keeps plain decimals down to 1e-5 and
  // switches only below it (1.5e-6). NaN and the infinities read the same in all three.
  const Case cases[] = {
      {1.0, "1", "1.0", "1.0"},
      {0.25, "0.25", "0.25", "0.25"},
      {100.0, "100", "100.0", "100.0"},
      {-3.0, "-3", "-3.0", "-3.0"},
      {12.5, "12.5", "12.5", "12.5"},
      {0.1, "0.1", "0.1", "0.1"},
      {0.0, "0", "0.0", "0.0"},
      {-0.0, "-0", "-0.0", "-0.0"},
      {1e16, "10000000000000000", "1e16", "1e16"},
      {1e15, "1000000000000000", "1000000000000000.0", "1000000000000000.0"},
      {1.5e16, "15000000000000000", "1.5e16", "1.5e16"},
      {1e21, "1000000000000000000000", "1e21", "1e21"},
      {1e20, "100000000000000000000", "1e20", "1e20"},
      {0.000015, "0.000015", "1.5e-5", "0.000015"},
      {0.0000015, "0.0000015", "1.5e-6", "1.5e-6"},
      {1e-7, "0.0000001", "1e-7", "1e-7"},
      {0.0001, "0.0001", "0.0001", "0.0001"},
      {0.001, "0.001", "0.001", "0.001"},
      {123456.789, "123456.789", "123456.789", "123456.789"},
      {std::nan(""), "NaN", "NaN", "NaN"},
      {inf, "inf", "inf", "inf"},
      {-inf, "-inf", "-inf", "-inf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::float_short(c.v), c.short_form) << c.general;
    EXPECT_EQ(text::float_general(c.v), c.general) << c.general;
    EXPECT_EQ(text::float_in_error(c.v), c.in_error) << c.general;
  }
}

TEST(TextForm, OneLineLayout) {
  std::optional<std::string> none;
  std::optional<std::string> lino = "X1";
  auto s =
      text::OneLine("ConditionSet").text("webapi", "QCT01").text("request", "a\"b").opt_text("lino", none).finish();
  EXPECT_EQ(s, R"(ConditionSet { webapi: "QCT01", request: "a\"b", lino: None })");
  EXPECT_EQ(text::OneLine("C").opt_text("lino", lino).finish(), R"(C { lino: Some("X1") })");

  auto order = text::OneLine("Order")
                   .member("buy_sell", BSAction::Buy)
                   .text("symbol", "2330")
                   .bare_opt_text("price", std::optional<std::string>("580"))
                   .integer("quantity", 1000)
                   .member("market_type", MarketType::Common)
                   .member("price_type", PriceType::Limit)
                   .member("time_in_force", TimeInForce::ROD)
                   .member("order_type", OrderType::Stock)
                   .bare_opt_text("user_def", none)
                   .finish();
  EXPECT_EQ(order, R"(Order { buy_sell: Buy, symbol: "2330", price: "580", quantity: 1000, market_type: Common, )"
                   R"(price_type: Limit, time_in_force: ROD, order_type: Stock, user_def: None })");
  // real uses the general float form, so 1.0 keeps its ".0".
  EXPECT_EQ(text::OneLine("R").integer("n", -5).real("x", 1.0).boolean("b", true).finish(),
            "R { n: -5, x: 1.0, b: true }");
  // text_form for a model uses the same layout, quoting and escaping each string field.
  EXPECT_EQ(models::text_form(models::AccountRes{"6460", "12\"3"}),
            R"(AccountRes { branch_no: "6460", account: "12\"3" })");
}
