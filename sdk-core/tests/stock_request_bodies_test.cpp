/*
 * Tests how request bodies for stock queries and batch orders write their members into a JSON
 * object. write_members adds fixed members such as _oxtp next to the request's own values, and
 * batch bodies number each item's members from 1. Expected strings list keys alphabetically
 * because nlohmann::json keeps object keys sorted.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "stock_order_maker.hpp"
#include "vorel/methods/batch_bodies.hpp"
#include "vorel/methods/stock_query_bodies.hpp"

namespace {

using nlohmann::json;
using namespace vorel;
using namespace vorel::methods;
using namespace vorel::models::stock;
using namespace vorel::methods::stock;

// Writes a body into an empty object and returns its compact text for comparison.
template <class B>
std::string written(const B& body) {
  json o = json::object();
  write_members(body, o);
  return o.dump();
}

// Fixed members differ in type between bodies. new_order_result_request writes _verb as the string
// 1 only when its flag is true, while OrderHistoryRequest always writes the number 1. An absent
// end date omits date1.
TEST(StockQueryBodies, FixedAndOptionalMembers) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {written(new_order_result_request("20240105", false)), R"({"_zero":0,"date":"20240105"})"},
      {written(new_order_result_request("20240105", true)), R"({"_verb":"1","_zero":0,"date":"20240105"})"},
      {written(OrderHistoryRequest{"20240101", "20240131"}),
       R"({"_verb":1,"_zero":0,"date":"20240101","date1":"20240131"})"},
      {written(OrderHistoryRequest{"20240101", std::nullopt}), R"({"_verb":1,"_zero":0,"date":"20240101"})"},
      {written(DealtHistoryRequest{"20240101", std::nullopt}), R"({"_zero":0,"date":"20240101"})"},
      {written(BatchOrderListRequest{"20240105"}), R"({"_oxtp":"120","date":"20240105"})"},
      {written(BatchOrderDetailRequest{"2024/01/05", "77"}), R"({"_oxtp":"100","date":"2024/01/05","txse":"77"})"},
      {written(new_margin_loan_quota("2330")), R"({"_mref":"2","lino":"0","symb":"2330"})"},
      {written(new_query_symbol_quote("2330", "30", "20240105")), R"({"date":"20240105","lino":"30","symb":"2330"})"},
      {written(new_inventory()), R"({"lino":"0","sess":"0","txcp":"IK1SBB"})"},
      {written(new_bank_remain()), R"({"asac":"0","txcp":"-"})"},
      {written(new_unrealized_profit()), R"({"_oxtp":"301","asac":"0","txcp":"QDV"})"},
      {written(new_realized_profit("20240105", "20240105")),
       R"({"_oxtp":"301","agld":"20240105","asac":"0","date":"20240105","peri":"9","txcp":"QDV"})"},
      {written(new_maintenance_new("9809264")), R"({"asac":"0","mode":"0","ptid":"9809264","txcp":"1001"})"},
      {written(new_query_settlements_request("5")), R"({"_oxtp":"300","asac":"0","peri":"5"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(StockQueryBodies, SnapshotCodes) {
  // Codes keep their order and duplicates and are wrapped as a leading comma, a bracketed list and
  // an @JSON suffix; an empty list still gives the brackets.
  EXPECT_EQ(stock_type_list({StockType::Stock}), ",[0]@JSON");
  EXPECT_EQ(stock_type_list({StockType::Stock, StockType::EtfAndEtn, StockType::Stock}), ",[0,3,0]@JSON");
  EXPECT_EQ(stock_type_list({}), ",[]@JSON");
  // No market gives 0, while markets without a code give nullopt rather than a fallback.
  EXPECT_EQ(symbol_market_code(std::nullopt), std::optional<std::string>("0"));
  EXPECT_EQ(symbol_market_code(MarketType::Fixing), std::optional<std::string>("30"));
  EXPECT_EQ(symbol_market_code(MarketType::IntradayOdd), std::optional<std::string>("20"));
  for (auto m : {MarketType::Odd, MarketType::Emg, MarketType::EmgOdd, MarketType::UnSupported, MarketType::UnDefined})
    EXPECT_EQ(symbol_market_code(m), std::nullopt);
  EXPECT_EQ(written(new_query_symbol_snapshot("0", ",[0]@JSON", "20240105")),
            R"({"comp":"0","date":"20240105","domn":"1","file":"LISTS","jdst":"0","lino":"0","mode":"2",)"
            R"("peri":"0","ptid":"PUBLIC","revi":",[0]@JSON"})");
}

// Builds a limit IOC day-trade sell of 1000 shares of 2330, then sets sess on the result after
// build_order.
Order order(std::optional<std::string> price, std::optional<std::string> sess, std::optional<std::string> user_def) {
  Order o = build_order(BSAction::Sell, "2330", std::move(price), 1000, MarketType::Common, PriceType::Limit,
                        TimeInForce::IOC, OrderType::DayTrade, std::move(user_def));
  o.sess = std::move(sess);
  return o;
}

TEST(BatchBodies, PlaceWritesSessAndNullPriceAndOptionalClor) {
  // The first order has a price and user_def but no sess; the second has the reverse.
  BatchPlaceOrders b{{order("500", std::nullopt, "ab12"), order(std::nullopt, "1", std::nullopt)}};
  json o = json::object();
  write_members(b, o);
  EXPECT_EQ(o["_oxtp"], "10");
  // A missing sess is written as 0, a missing price as JSON null, and clor appears only when
  // user_def is set.
  EXPECT_EQ(o["sess1"], "0");
  EXPECT_EQ(o["sess2"], "1");
  EXPECT_EQ(o["txpr1"], "500");
  EXPECT_TRUE(o["txpr2"].is_null());
  EXPECT_EQ(o["clor1"], "ab12");
  EXPECT_FALSE(o.contains("clor2"));
  EXPECT_EQ(o["txsh1"], 1000);
  EXPECT_EQ(o["losh1"], "2");
  EXPECT_EQ(o["txcn1"], "20");
  EXPECT_EQ(o["txtr1"], "10");
  // One _oxtp, plus ten members for the first item and nine for the second, which lacks clor. An
  // empty batch writes only _oxtp.
  EXPECT_EQ(o.size(), 1u + 10 + 9);
  EXPECT_EQ(written(BatchPlaceOrders{}), R"({"_oxtp":"10"})");
}

TEST(BatchBodies, ChangeBodiesCarryFixedMembersAndNumberedItems) {
  std::vector<OrderResult> results(12);
  for (std::size_t i = 0; i < results.size(); ++i) {
    results[i].seq_no = "s" + std::to_string(i + 1);
    results[i].market_type = MarketType::Odd;
  }
  json o = json::object();
  write_members(BatchCancelOrders{results}, o);
  EXPECT_EQ(o["txse10"], "s10");
  // The Odd market is written as lino 20.
  EXPECT_EQ(o["lino12"], "20");
  const std::string text = o.dump();
  // With twelve items the keys sort as text, so lino10 comes before lino2.
  EXPECT_LT(text.find("\"lino10\""), text.find("\"lino2\""));
  EXPECT_EQ(written(BatchCancelOrders{}), R"({"_oxtp":"30","domn":"1","sbdm":"0","sess":"0"})");

  // Emg is written as lino 0 here, and the quantity ttva is a number, not text.
  ModifyQuantity q = build_modify_quantity_request("9", "x", "d", MarketType::Emg, "2330", 2000);
  EXPECT_EQ(written(BatchModifyQuantity{{q}}),
            R"({"_oxtp":"20","domn":"1","lino1":"0","sbdm":"0","sess":"0","ttva1":2000,"txse1":"9"})");

  ModifyPrice only_price{"7", "", "d", "1", PriceType::Limit, "2330", "66", std::nullopt, MarketType::Common};
  ModifyPrice only_type{
      "8", "", "d", "1", PriceType::Limit, "2330", std::nullopt, PriceType::LimitUp, MarketType::Fixing};
  // An item with a new price writes ttra, one with only a new price type writes ttpt, and Fixing
  // gives lino 30.
  auto body = make_batch_modify_price({only_price, only_type});
  ASSERT_TRUE(body.ok());
  EXPECT_EQ(written(*body), R"({"_oxtp":"15","domn":"1","lino1":"0","lino2":"30","sbdm":"0","sess":"0",)"
                            R"("ttpt2":"1","ttra1":"66","txse1":"7","txse2":"8"})");
  // With new_price reset and the other optional left empty, make_batch_modify_price refuses the
  // whole batch.
  ModifyPrice neither = only_price;
  neither.new_price.reset();
  auto refused = make_batch_modify_price({only_price, neither});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "modify price must use new_price");
}

}  // namespace
