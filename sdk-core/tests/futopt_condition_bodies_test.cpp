/*
 * Checks the wire members and text forms of futures/options query and condition-order request
 * bodies. members() fills an empty JSON object with write_members and returns compact text with
 * sorted keys. text_form prints fields in declaration order, using None and Some(...) for
 * optionals. On the wire, an optional member is either left out, written as null, or replaced by
 * another form, and each case pins which one applies.
 */
#include <gtest/gtest.h>

#include "util/json_compact.hpp"
#include "vorel/method_call.hpp"
#include "vorel/methods/condition_bodies.hpp"
#include "vorel/methods/futopt_query_bodies.hpp"

using namespace vorel;
using namespace vorel::methods;

namespace {

template <class Body>
std::string members(const Body& b) {
  nlohmann::json o = nlohmann::json::object();
  write_members(b, o);
  return compact_json_text(o);
}

}  // namespace

// The order result request always writes "_zero": 0. Its market code becomes text: FutureNight
// gives "31" and Option gives "2".
TEST(FutOptQueryBodies, WireTexts) {
  futopt::FutOptOrderResultRequest both;
  both.date = "20261201";
  both.market_type = FutOptMarketType::Option;
  both.market_type2 = std::vector<std::int64_t>{1, 2};
  futopt::FutOptOrderResultRequest code_only;
  code_only.market_type = FutOptMarketType::FutureNight;

  futopt::EstimateMarginRequest bare;
  bare.buy_sell = BSAction::Sell;
  bare.symbol = "TXF";
  bare.market = "TAIMEX";
  bare.expired_date = "202612";
  // spread copies bare, so both share the first leg and differ only in lot, call/put, strike and
  // the second leg.
  futopt::EstimateMarginRequest spread = bare;
  spread.lot = 2;
  spread.call_put = CallPut::Call;
  spread.exercise_price = "18000";
  spread.second_symbol = "TXO";
  spread.second_call_put = CallPut::Put;
  spread.second_exercise_price = "17000";
  spread.second_expired_date = "202701";
  spread.second_buy_sell = BSAction::Buy;

  // Call/put and buy/sell codes are text (Call "1", Put "2", Buy "1", Sell "2"), while the lot is
  // a number in txsh. The single position request writes qlookup as the number 31, but the
  // inventory request writes "31" as text. ConditionSet embeds its request as a JSON string, so
  // its inner quotes are escaped.
  const std::pair<std::string, std::string> cases[] = {
      // The list form of "lino" replaces the code.
      {members(both), R"({"_zero":0,"date":"20261201","lino":[1,2]})"},
      {members(code_only), R"({"_zero":0,"lino":"31"})"},
      {members(futopt::DealtHistoryRequest{FutOptMarketType::Option, "20261201", std::nullopt}),
       R"({"_zero":0,"date":"20261201","lino":"2"})"},
      {members(futopt::new_equity_request()), R"({"bkma":"0","qcategory":"200","qlookup":"1"})"},
      {members(futopt::new_inventory_request("20261201", "20261210")),
       R"({"date":"20261201","date1":"20261210","dwel":3,"qcategory":"9","qlookup":"31"})"},
      {members(futopt::new_single_position_request()),
       R"({"dwel":4,"lino":0,"polt":1,"polt1":99999,"qcategory":"100","qlookup":31})"},
      {members(futopt::new_hybrid_position_request()), R"({"qcategory":"800"})"},
      {members(futopt::FutOptItems{FutOptMarketType::Option, "TAIMEX"}), R"({"lino":"2","mark":"TAIMEX"})"},
      // No lot is null; no call/put and no second leg leave their keys out.
      {members(bare),
       R"({"_oxtp":"600","exdt":"202612","lino":"1","losh":"2","mark":"TAIMEX","symb":"TXF","txsh":null})"},
      {members(spread),
       R"({"_oxtp":"600","capu":"1","exdt":"202612","lino":"1","losh":"2","mark":"TAIMEX","secp":"2","seed":"202701",)"
       R"("sels":"1","sesp":"17000","sesy":"TXO","stpr":"18000","symb":"TXF","txsh":2})"},
      {members(ConditionSet{"CancelTPSL", R"({"a":1})", "1"}),
       R"({"lino":"1","request":"{\"a\":1}","webapi":"CancelTPSL"})"},
      {members(ConditionGet{"GetTPSL", "{}", std::nullopt}), R"({"request":"{}","webapi":"GetTPSL"})"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

// Unlike the wire text, the text form keeps _zero and every empty optional, and it prints the code
// list as [1, 31].
TEST(FutOptQueryBodies, TextForms) {
  futopt::FutOptOrderResultRequest r;
  r.txse = "A1";
  r.market_type = FutOptMarketType::Future;
  r.market_type2 = std::vector<std::int64_t>{1, 31};
  EXPECT_EQ(text_form(r),
            "FutOptOrderResultRequest { date: None, date1: None, txse: Some(\"A1\"), symbol: None, verb: None, "
            "market_type: Some(Future), market_type2: Some([1, 31]), _zero: 0 }");
  EXPECT_EQ(text_form(ConditionGet{"GetTPSL", "{}", std::nullopt}),
            "ConditionGet { webapi: \"GetTPSL\", request: \"{}\", lino: None }");
  EXPECT_EQ(text_form(futopt::new_hybrid_position_request()), "HybridPositionRequest { qcategory: \"800\" }");
  EXPECT_EQ(text_form(futopt::new_single_position_request()),
            "SinglePositionRequest { qcategory: \"100\", lino: 0, polt: 1, polt1: 99999, dwel: 4, qlookup: 31 }");
}
