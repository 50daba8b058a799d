/*
 * Tests the exact wire text of futures/options order bodies. members writes any body through
 * write_members and compacts it, while single_leg and spread build a minimal order and a fully
 * filled one. The cases check which keys are null or left out, and that batch items get a 1-based
 * position suffix. They also check that a body's own _oxtp replaces the header's in
 * serialize_command, and which text each market type maps to in batch_change_market_text.
 */
#include "vorel/methods/futopt_order_bodies.hpp"

#include <gtest/gtest.h>

#include "vorel/command.hpp"
#include "util/json_compact.hpp"
#include "vorel/method_call.hpp"

using namespace vorel;
using namespace vorel::methods::futopt;

namespace {

// A single template sends orders, cancels and batches through the same write-then-compact path;
// the expected texts show keys in sorted order.
template <class Body>
std::string members(const Body& b) {
  nlohmann::json o = nlohmann::json::object();
  write_members(b, o);
  return compact_json_text(o);
}

// date and strike are set only so the first case can show they never appear in the body.
FutOptOrderRequest single_leg() {
  FutOptOrderRequest r;
  r.date = "20261201";
  r.symbol = "TXF";
  r.market = "TAIMEX";
  r.expired_date = "202612";
  r.strike = 7;
  return r;
}

// Every optional field is filled so that each optional wire key appears, including the second-leg
// and user-text keys.
FutOptOrderRequest spread() {
  FutOptOrderRequest r = single_leg();
  r.lot = 3;
  r.price = "18000";
  r.buy_sell = BSAction::Sell;
  r.time_in_force = TimeInForce::IOC;
  r.market_type = FutOptMarketType::OptionNight;
  r.price_type = FutOptPriceType::RangeMarket;
  r.order_type = FutOptOrderType::FdayTrade;
  r.call_put = CallPut::Call;
  r.exercise_price = "18000";
  r.second_symbol = "TXO";
  r.second_call_put = CallPut::Put;
  r.second_exercise_price = "17000";
  r.second_expired_date = "202701";
  r.second_buy_sell = BSAction::Buy;
  r.user_def = "abc";
  return r;
}

}  // namespace

TEST(FutOptOrderBodies, WireTexts) {
  FutOptBatchPlaceOrders twelve;
  for (int i = 0; i < 12; ++i) twelve.orders.push_back(single_leg());
  // Twelve items exercise two-digit suffixes. The keys sort as text, so "exdt10" to "exdt12" come
  // before "exdt2", as the expected prefix shows.
  const std::string twelve_text = members(twelve);

  // The last case keeps the text only up to "losh1", so it compares just the exdt and lino keys of
  // all twelve items.
  const std::pair<std::string, std::string> cases[] = {
      // No lot and no price are null; no call/put, second leg or user text leave their keys out; date
      // and strike are never sent.
      {members(single_leg()),
       R"({"_oxtp":"0","exdt":"202612","lino":"1","losh":"1","mark":"TAIMEX","symb":"TXF","txcn":"0",)"
       R"("txpr":null,"txpt":"0","txsh":null,"txtr":"0"})"},
      {members(spread()),
       R"({"_oxtp":"0","capu":"1","clor":"abc","exdt":"202612","lino":"32","losh":"2","mark":"TAIMEX",)"
       R"("secp":"2","seed":"202701","sels":"1","sesp":"17000","sesy":"TXO","stpr":"18000","symb":"TXF",)"
       R"("txcn":"20","txpr":"18000","txpt":"15","txsh":3,"txtr":"4"})"},
      {members(FutOptCancelOrderRequest{"00012", "", "20261201", "TXF"}),
       R"({"_oxtp":"30","comm":"","date":"20261201","symb":"TXF","txse":"00012"})"},
      // Batch items carry their position; the items' own oxtp is not sent.
      {members(FutOptBatchPlaceOrders{{spread()}}),
       R"({"_oxtp":"10","capu1":"1","clor1":"abc","exdt1":"202612","lino1":"32","losh1":"2","mark1":"TAIMEX",)"
       R"("secp1":"2","seed1":"202701","sels1":"1","sesp1":"17000","sesy1":"TXO","stpr1":"18000","symb1":"TXF",)"
       R"("txcn1":"20","txpr1":"18000","txpt1":"15","txsh1":3,"txtr1":"4"})"},
      {twelve_text.substr(0, twelve_text.find("\"losh1")),
       R"({"_oxtp":"10","exdt1":"202612","exdt10":"202612","exdt11":"202612","exdt12":"202612","exdt2":"202612",)"
       R"("exdt3":"202612","exdt4":"202612","exdt5":"202612","exdt6":"202612","exdt7":"202612","exdt8":"202612",)"
       R"("exdt9":"202612","lino1":"1","lino10":"1","lino11":"1","lino12":"1","lino2":"1","lino3":"1","lino4":"1",)"
       R"("lino5":"1","lino6":"1","lino7":"1","lino8":"1","lino9":"1",)"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(FutOptOrderBodies, BodyOxtpReplacesHeader) {
  // The header is set to NewOrder on purpose, so a "30" in the result can only come from the
  // cancel body.
  StockCommon header = futopt_domain_common();
  header.oxtp = Oxtp::NewOrder;
  // The four cancel fields are arbitrary; only _oxtp is checked.
  Command<FutOptCancelOrderRequest> cancel{std::nullopt, header, {"1", "2", "3", "4"}};
  EXPECT_EQ(serialize_command(cancel).at("_oxtp"), "30");
}

TEST(FutOptOrderBodies, ChangeMarketTexts) {
  const std::pair<FutOptMarketType, std::string_view> cases[] = {
      {FutOptMarketType::Future, "1"},       {FutOptMarketType::Option, "2"},     {FutOptMarketType::FutureNight, "31"},
      {FutOptMarketType::OptionNight, "32"}, {FutOptMarketType::UnSupported, ""}, {FutOptMarketType::UnDefined, ""},
  };
  // UnSupported and UnDefined both map to empty text.
  for (const auto& [type, want] : cases) EXPECT_EQ(batch_change_market_text(type), want);
}
