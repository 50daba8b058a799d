/*
 * Tests the stock order request types. build_order makes an Order and sets its session flag from
 * the market type, then check_order validates it, and the body and text forms are compared. The
 * modify-price, modify-quantity and cancel requests get the same treatment. wire() writes a
 * request's members into an empty JSON object, so bodies compare as dumped text with keys in
 * sorted order, nlohmann's default object being an ordered map. Checks are compared as exact
 * messages, and the table rows also fix which fault is reported when several are present.
 */
#include "vorel/methods/stock_order.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "stock_order_maker.hpp"
#include "vorel/methods/stock_cancel_order.hpp"
#include "vorel/methods/stock_modify_price.hpp"
#include "vorel/methods/stock_modify_quantity.hpp"
#include "vorel/methods/stock_order_bodies.hpp"
#include "vorel/vorel_sdk/user_def.hpp"

namespace {

using nlohmann::json;
using namespace vorel;
using namespace vorel::methods::stock;

// A request's members as the envelope writes them.
template <class Request>
json wire(const Request& request) {
  // Starting from an empty object means the dump shows only what write_members adds.
  json body = json::object();
  write_members(request, body);
  return body;
}

// Defaults to a Common-market limit buy of symbol 2330 at "500", with ROD, Stock and no user_def.
Order limit_buy(std::int64_t qty, MarketType m = MarketType::Common, std::optional<std::string> price = "500") {
  return build_order(BSAction::Buy, "2330", std::move(price), qty, m, PriceType::Limit, TimeInForce::ROD,
                     OrderType::Stock, std::nullopt);
}

std::string check_text(const Status& s) { return s ? "ok" : s.error().text(); }

// sess is "0" for IntradayOdd, "1" for Odd, and absent for every other listed type, sentinels
// included.
TEST(StockOrder, SessionFlagFollowsMarketType) {
  EXPECT_EQ(limit_buy(100, MarketType::IntradayOdd).sess, std::optional<std::string>("0"));
  EXPECT_EQ(limit_buy(100, MarketType::Odd).sess, std::optional<std::string>("1"));
  for (auto m : {MarketType::Common, MarketType::Fixing, MarketType::Emg, MarketType::EmgOdd, MarketType::UnSupported,
                 MarketType::UnDefined})
    EXPECT_EQ(limit_buy(1000, m).sess, std::nullopt) << member_name(m);
}

TEST(StockOrder, RequestBody) {
  Order o = limit_buy(2000, MarketType::IntradayOdd);
  // An empty user_def is still written, as clor "".
  o.user_def = "";
  // Values are written as text, except txsh, which is a number. Here IntradayOdd gives lino "20"
  // with sess "0", and Buy, Limit, ROD, Stock and a new order each write "0" in their keys.
  EXPECT_EQ(wire(o).dump(), R"({"_oxtp":"0","clor":"","lino":"20","losh":"1","sess":"0","symb":"2330",)"
                            R"("txcn":"0","txpr":"500","txpt":"0","txsh":2000,"txtr":"0"})");

  Order market = build_order(BSAction::Sell, "2303", std::nullopt, 3000, MarketType::Common, PriceType::Market,
                             TimeInForce::IOC, OrderType::DayTrade, "abc");
  // An absent price is still written as null under txpr, while an absent sess or date leaves its
  // key out.
  const json body = wire(market);
  EXPECT_TRUE(body.at("txpr").is_null());
  EXPECT_FALSE(body.contains("sess"));
  EXPECT_FALSE(body.contains("date"));
  EXPECT_EQ(body.at("clor"), "abc");
  // Sell writes losh "2", Market writes txpt "10", IOC writes txtr "10", and DayTrade writes txcn
  // "20".
  EXPECT_EQ(body.at("txtr"), "10");
  EXPECT_EQ(body.at("txcn"), "20");
  EXPECT_EQ(body.at("txpt"), "10");
  EXPECT_EQ(body.at("losh"), "2");
}

TEST(StockOrder, DebugText) {
  // Absent optionals print as None and present ones as Some(value).
  EXPECT_EQ(debug_text(limit_buy(1000)),
            R"(Order { oxtp: NewOrder, market_type: Common, sess: None, date: None, buy_sell: Buy, )"
            R"(stock_no: "2330", price_type: Limit, price: Some("500"), quantity: 1000, time_in_force: ROD, )"
            R"(order_type: Stock, user_def: None })");
}

TEST(StockOrder, SanitizeAndTruncateUserDef) {
  struct Case {
    std::optional<std::string> in;
    std::optional<std::string> rejected, uncut, after;
  };
  // sanitize_user_def_text returns the refused characters and clears user_def to absent, or
  // returns nullopt when every character is accepted. truncate_user_def_text cuts to 10 bytes and
  // returns the uncut text only when it cut, so exactly 10 bytes gives nullopt.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"abc123", std::nullopt, std::nullopt, "abc123"},
      {"", std::nullopt, std::nullopt, ""},
      {"ab-c d", "- ", std::nullopt, std::nullopt},
      {"abcdefghij", std::nullopt, std::nullopt, "abcdefghij"},
      {"abcdefghijk", std::nullopt, "abcdefghijk", "abcdefghij"},
  };
  for (const auto& c : cases) {
    Order o = limit_buy(1000);
    o.user_def = c.in;
    EXPECT_EQ(sanitize_user_def_text(o.user_def), c.rejected);
    EXPECT_EQ(truncate_user_def_text(o.user_def), c.uncut);
    EXPECT_EQ(o.user_def, c.after);
  }
  // Truncation alone cuts at whole characters: four three-byte characters keep three.
  Order o = limit_buy(1000);
  const std::string four = "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B";
  o.user_def = four;
  EXPECT_EQ(truncate_user_def_text(o.user_def), four);
  // Twelve bytes exceed the 10-byte limit, but cutting at byte 10 would land inside the fourth
  // character, so the cut backs off to 9 bytes.
  EXPECT_EQ(o.user_def, four.substr(0, 9));
}

TEST(StockOrder, CheckOrderRules) {
  struct Case {
    const char* what;
    Order order;
    std::string expected;
  };
  auto with = [](Order o, auto f) {
    f(o);
    return o;
  };
  // The rows fix the check order. An empty symbol comes first. Quantity comes next: at least 1,
  // below 1000 for odd-lot kinds, a whole thousand (Emg also allows below 1000), then at most
  // 499000. The market sentinel follows, then the price rules, then sentinels in price type, side,
  // time in force and order type. The unit rule runs before the ceiling, so 499001 and INT64_MAX
  // report the unit fault.
  const Case cases[] = {
      {"good", limit_buy(1000), "ok"},
      {"empty symbol beats every other fault",
       with(limit_buy(-1, MarketType::UnDefined, std::nullopt), [](Order& o) { o.stock_no.clear(); }),
       "Symbol should not be null and empty. Please recheck the symbol input."},
      {"zero before sentinel market", limit_buy(0, MarketType::UnSupported), "Quantity must >= 1, input is 0"},
      {"negative", limit_buy(-5), "Quantity must >= 1, input is -5"},
      {"odd 999", limit_buy(999, MarketType::Odd), "ok"},
      {"odd 1000", limit_buy(1000, MarketType::Odd), "Quantity must < 1000, input is 1000"},
      {"intraday odd 1000", limit_buy(1000, MarketType::IntradayOdd), "Quantity must < 1000, input is 1000"},
      {"emg odd 1500", limit_buy(1500, MarketType::EmgOdd), "Quantity must < 1000, input is 1500"},
      {"emg 500", limit_buy(500, MarketType::Emg), "ok"},
      {"emg 1500", limit_buy(1500, MarketType::Emg), "Quantity must be multiply of 1000, input is 1500"},
      {"emg 499000", limit_buy(499000, MarketType::Emg), "ok"},
      {"emg 500000", limit_buy(500000, MarketType::Emg), "Quantity must small or equal to 499000, input is 500000"},
      {"common 999", limit_buy(999), "Quantity must be multiply of 1000, input is 999"},
      {"common 499000", limit_buy(499000, MarketType::Fixing), "ok"},
      {"common 499001 is a unit fault", limit_buy(499001), "Quantity must be multiply of 1000, input is 499001"},
      {"common 500000", limit_buy(500000), "Quantity must small or equal to 499000, input is 500000"},
      {"huge", limit_buy(INT64_MAX), "Quantity must be multiply of 1000, input is 9223372036854775807"},
      {"sentinel market", limit_buy(1000, MarketType::UnDefined), "No UnSupported or UnDefined type"},
      {"limit without price", limit_buy(1000, MarketType::Common, std::nullopt), "Must Provide Price"},
      {"bad price", limit_buy(1000, MarketType::Common, "10.125"),
       "Price should be numbers with up to 2 decimal places, input is 10.125"},
      {"comma price", limit_buy(1000, MarketType::Common, "10,5"),
       "Price should be numbers with up to 2 decimal places, input is 10,5"},
      {"empty price", limit_buy(1000, MarketType::Common, ""),
       "Price should be numbers with up to 2 decimal places, input is "},
      {"market with price", with(limit_buy(1000), [](Order& o) { o.price_type = PriceType::Market; }),
       "Price should be empty"},
      {"limit up without price",
       with(limit_buy(1000, MarketType::Common, std::nullopt), [](Order& o) { o.price_type = PriceType::LimitUp; }),
       "ok"},
      {"sentinel price type", with(limit_buy(1000), [](Order& o) { o.price_type = PriceType::UnSupported; }),
       "No UnSupported or UnDefined type"},
      {"sentinel side after price rules", with(limit_buy(1000), [](Order& o) { o.buy_sell = BSAction::UnDefined; }),
       "No UnSupported or UnDefined type"},
      {"price fault before side",
       with(limit_buy(1000, MarketType::Common, "1e3"), [](Order& o) { o.buy_sell = BSAction::UnDefined; }),
       "Price should be numbers with up to 2 decimal places, input is 1e3"},
      {"sentinel time in force", with(limit_buy(1000), [](Order& o) { o.time_in_force = TimeInForce::UnSupported; }),
       "No UnSupported or UnDefined type"},
      {"sentinel order type", with(limit_buy(1000), [](Order& o) { o.order_type = OrderType::UnDefined; }),
       "No UnSupported or UnDefined type"},
  };
  for (const auto& c : cases) EXPECT_EQ(check_text(check_order(c.order)), c.expected) << c.what;
}

TEST(StockModifyPrice, BuildDefaultsToLimitWithPrice) {
  // A price with no type becomes a Limit change, and asty is "1". With neither price nor type the
  // request is built but refused by its check.
  auto r = build_modify_price_request("000123", "", "2024/01/02", "2330", PriceType::Limit, "31.5", std::nullopt,
                                      MarketType::Common);
  EXPECT_EQ(r.new_price_type, PriceType::Limit);
  EXPECT_EQ(r.asty, "1");
  auto none = build_modify_price_request("1", "A", "d", "2330", PriceType::Limit, std::nullopt, std::nullopt,
                                         MarketType::Common);
  EXPECT_EQ(none.new_price_type, std::nullopt);
  EXPECT_EQ(check_text(check_modify_price(none)), "Not enough parameter to modify price");
}

TEST(StockModifyPrice, CheckTable) {
  struct Case {
    PriceType current;
    std::optional<std::string> price;
    std::optional<PriceType> type;
    std::string expected;
  };
  // Nothing may change to Market, and a Market order may not change to Limit. Limit needs a price,
  // while Reference and Market need none. A price given without a type passes the check.
  const Case cases[] = {
      {PriceType::Limit, std::nullopt, PriceType::Limit, "Must Provide Price"},
      {PriceType::Market, std::nullopt, PriceType::Market, "MarketPrice cannot change from others"},
      {PriceType::Limit, std::nullopt, PriceType::Market, "MarketPrice cannot change from others"},
      {PriceType::Limit, std::nullopt, PriceType::Reference, "ok"},
      {PriceType::Limit, std::nullopt, PriceType::UnDefined, "No UnSupported or UnDefined type"},
      {PriceType::Limit, std::nullopt, std::nullopt, "Not enough parameter to modify price"},
      {PriceType::Limit, "anything", std::nullopt, "ok"},
      {PriceType::Market, "31.5", PriceType::Limit, "MarketPrice cannot change to others"},
      {PriceType::Limit, "31.5", PriceType::Limit, "ok"},
      {PriceType::Limit, "31,5", PriceType::Limit,
       "Price should be numbers with up to 2 decimal places, input is 31,5"},
      {PriceType::Limit, "31.555", PriceType::Limit,
       "Price should be numbers with up to 2 decimal places, input is 31.555"},
      {PriceType::Limit, "31.5", PriceType::UnSupported, "No UnSupported or UnDefined type"},
      {PriceType::Limit, "31.5", PriceType::Reference, "Price should be empty"},
      {PriceType::Limit, "31.5", PriceType::Market, "Price should be empty"},
  };
  for (const auto& c : cases) {
    ModifyPrice r;
    r.price_type = c.current;
    r.new_price = c.price;
    r.new_price_type = c.type;
    EXPECT_EQ(check_text(check_modify_price(r)), c.expected) << c.price.value_or("-");
  }
}

TEST(StockModifyPrice, BodyAndText) {
  auto r = build_modify_price_request("000123", "", "2024/01/02", "2330", PriceType::Limit, "31.5", std::nullopt,
                                      MarketType::Common);
  // Limit writes ttpt "0", the new price goes in ttra as text, and Common gives lino "0".
  EXPECT_EQ(wire(r).dump(), R"({"asty":"1","comm":"","date":"2024/01/02","lino":"0","symb":"2330",)"
                            R"("ttpt":"0","ttra":"31.5","txse":"000123"})");
  EXPECT_EQ(debug_text(r), R"(ModifyPrice { txse: "000123", order_no: "", date: "2024/01/02", asty: "1", )"
                           R"(price_type: Limit, stock_no: "2330", new_price: Some("31.5"), )"
                           R"(new_price_type: Some(Limit), market_type: Common })");
  // Edited in Python: a price with no type is sent without "ttpt"; no price, no "ttra".
  r.new_price_type.reset();
  EXPECT_FALSE(wire(r).contains("ttpt"));
  r.new_price.reset();
  r.new_price_type = PriceType::LimitUp;
  const json body = wire(r);
  EXPECT_FALSE(body.contains("ttra"));
  // LimitUp writes ttpt "1".
  EXPECT_EQ(body.at("ttpt"), "1");
}

TEST(StockModifyQuantity, BodyAndText) {
  auto r = build_modify_quantity_request("000124", "B0001", "2024/01/02", MarketType::IntradayOdd, "2330", 200);
  // The new quantity is written as a number under ttva, and IntradayOdd gives lino "20".
  EXPECT_EQ(wire(r).dump(), R"({"asty":"1","comm":"B0001","date":"2024/01/02","lino":"20","symb":"2330",)"
                            R"("ttva":200,"txse":"000124"})");
  EXPECT_EQ(debug_text(r), R"(ModifyQuantity { txse: "000124", order_no: "B0001", date: "2024/01/02", asty: "1", )"
                           R"(market_type: IntradayOdd, stock_no: "2330", new_quantity: 200 })");
}

TEST(StockCancelOrder, Body) {
  auto r = build_cancel_order_request("000125", "", "2024/01/02", "2330", MarketType::Fixing);
  // A cancel writes _oxtp "30" and no price or quantity keys; Fixing gives lino "30".
  EXPECT_EQ(wire(r).dump(), R"({"_oxtp":"30","asty":"1","comm":"","date":"2024/01/02","lino":"30",)"
                            R"("symb":"2330","txse":"000125"})");
}

}  // namespace
