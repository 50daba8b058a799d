// Every request body as the gateway gets it (compact JSON, keys in byte order) and as the log lines show
// it. Fixed texts: a changed key, a null that became absent or a reordered text field fails here.
#include <gtest/gtest.h>

#include "stock_order_maker.hpp"
#include "util/date.hpp"
#include "util/json_compact.hpp"
#include "vorel/method_call.hpp"
#include "vorel/methods/batch_bodies.hpp"
#include "vorel/methods/condition_bodies.hpp"
#include "vorel/methods/futopt_batch_change_bodies.hpp"
#include "vorel/methods/futopt_change_bodies.hpp"
#include "vorel/methods/futopt_order_bodies.hpp"
#include "vorel/methods/futopt_query_bodies.hpp"
#include "vorel/methods/login_requests.hpp"
#include "vorel/methods/stock_order_bodies.hpp"
#include "vorel/methods/stock_query_bodies.hpp"

using namespace vorel;
using namespace vorel::methods;
namespace fo = vorel::methods::futopt;
namespace ms = vorel::models::stock;
namespace mso = methods::stock;
namespace mf = vorel::models::futopt;

namespace {

// Holds the two serialized forms of one body that a case pins: json is the compact wire text and
// text is the form produced by text_form. Both are plain strings, so a mismatch prints the whole
// text next to the expected one.
struct Golden {
  std::string json, text;
};

// Serializes only what the body itself contributes. write_members fills an empty object, so no
// account, clerk, domain or "_json" flag appears in these goldens, and a change to the shared
// envelope cannot fail a body case. compact_json_text sorts the keys, and text_form gives the log
// form.
template <class Body>
Golden envelope_body(const Body& b) {
  // The explicit empty object matters for a body that writes nothing. A default-constructed
  // nlohmann::json is null and would compact to "null" rather than "{}".
  nlohmann::json o = nlohmann::json::object();
  write_members(b, o);
  return {compact_json_text(o), text_form(b)};
}

// Used for the login bodies. It compacts the JSON that methods::request_json returns for the body
// rather than a members-only object, and those goldens carry "_json" and "clerk" among their keys.
template <class Body>
Golden whole_body(const Body& b) {
  return {compact_json_text(methods::request_json(b)), methods::text_form(b)};
}

// One named expectation. name labels a failure, got is computed by envelope_body or whole_body,
// and json and text are the fixed goldens it must equal byte for byte.
struct Case {
  const char* name;
  Golden got;
  std::string json;
  std::string text;
};

// EXPECT_EQ rather than ASSERT_EQ lets every case in the list run and report. The two forms are
// checked separately, so the message shows whether the wire text, the log text or both changed. An
// empty list passes without a check.
void check(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(c.got.json, c.json) << c.name;
    EXPECT_EQ(c.got.text, c.text) << c.name;
  }
}

// Builds one fixed stock order (sell 2000 of "2330", Fixing, Limit, IOC, DayTrade) where only
// price, sess and user_def vary. sess is assigned after build_order, which takes no session
// argument. The goldens show these fields behaving differently when absent: a missing price still
// writes "txpr":null, while a missing sess or user_def drops "sess" or "clor" from a single order.
mso::Order stock_order(std::optional<std::string> price, std::optional<std::string> sess,
                       std::optional<std::string> user_def) {
  mso::Order o = mso::build_order(BSAction::Sell, "2330", std::move(price), 2000, MarketType::Fixing, PriceType::Limit,
                                  TimeInForce::IOC, OrderType::DayTrade, std::move(user_def));
  o.sess = std::move(sess);
  return o;
}

// Builds a price change for txse "00007", order "A01", where only the new price and the new price
// type vary. As the goldens read, a price with no type comes out with new_price_type Some(Limit)
// and "ttpt":"0" next to "ttra". A type with no price writes "ttpt" alone.
mso::ModifyPrice stock_price_change(std::optional<std::string> price, std::optional<PriceType> type) {
  return mso::build_modify_price_request("00007", "A01", "20240105", "2330", PriceType::Limit, std::move(price), type,
                                         MarketType::IntradayOdd);
}

// A single-leg futures order that sets only the fields without a default. The golden text shows
// the rest at their defaults: lot None, Buy, ROD, Future, Limit, New, second_strike 0. In the JSON
// the unset lot and price are still written as "txsh":null and "txpr":null, while the unset
// second-leg fields leave no key.
fo::FutOptOrderRequest single_leg() {
  fo::FutOptOrderRequest r;
  r.date = "20261201";
  r.symbol = "TXF";
  r.market = "TAIMEX";
  r.expired_date = "202612";
  // The strike values show up only in the text form. No key in any expected futures JSON carries
  // strike or second_strike.
  r.strike = 7;
  return r;
}

// Starts from single_leg and fills every field of both legs, so each key the order can write shows
// up at least once. The batch case pairs this with single_leg to show keys that only one element
// writes.
fo::FutOptOrderRequest spread() {
  fo::FutOptOrderRequest r = single_leg();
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
  r.second_strike = 9;
  // The double quote makes the golden check escaping twice: as \" inside the compact JSON string
  // and as \" inside the text form's quoted value.
  r.user_def = "a\"b";
  return r;
}

}  // namespace

// Stock query bodies. The goldens show "_zero":0 written by every order and dealt result request,
// even when nothing else is set.
TEST(RequestBodyGolden, StockQueries) {
  // The boolean argument sets verb. The goldens show true giving verb Some("1") and "_verb":"1",
  // and false leaving verb None with no "_verb" key.
  OrderResultRequest all = new_order_result_request("20240105", true);
  all.date1 = "20240106";
  all.txse = "00001";
  all.symbol = "2330";
  // The market type is written under "lino" as a code in text, while the text form keeps the
  // enumerator name EmgOdd.
  all.market_type = MarketType::EmgOdd;
  // In these cases an absent optional drops its key from the JSON but prints as None in the text,
  // and fields such as symbol use short wire keys like "symb". Two mappings are easy to get wrong.
  // OrderHistoryRequest writes its verb as the number 1, but OrderResultRequest writes "_verb" as
  // text. In RealizedProfit the first date argument goes to "agld" and the second to "date". The
  // batch detail date with slashes passes through unchanged.
  check({
      {"order results", envelope_body(new_order_result_request("20240105", false)), R"({"_zero":0,"date":"20240105"})",
       R"(OrderResultRequest { date: "20240105", date1: None, txse: None, symbol: None, verb: None, market_type: None, _zero: 0 })"},
      {"order results, every option", envelope_body(all),
       R"({"_verb":"1","_zero":0,"date":"20240105","date1":"20240106","lino":"20","symb":"2330","txse":"00001"})",
       R"(OrderResultRequest { date: "20240105", date1: Some("20240106"), txse: Some("00001"), symbol: Some("2330"), verb: Some("1"), market_type: Some(EmgOdd), _zero: 0 })"},
      {"order history", envelope_body(OrderHistoryRequest{"20240101", "20240131"}),
       R"({"_verb":1,"_zero":0,"date":"20240101","date1":"20240131"})",
       R"(OrderHistoryRequest { date: "20240101", date1: Some("20240131"), verb: 1, _zero: 0 })"},
      {"order history, one date", envelope_body(OrderHistoryRequest{"20240101", std::nullopt}),
       R"({"_verb":1,"_zero":0,"date":"20240101"})",
       R"(OrderHistoryRequest { date: "20240101", date1: None, verb: 1, _zero: 0 })"},
      {"dealt history", envelope_body(DealtHistoryRequest{"20240101", "20240102"}),
       R"({"_zero":0,"date":"20240101","date1":"20240102"})",
       R"(DealtHistoryRequest { date: "20240101", date1: Some("20240102"), _zero: 0 })"},
      {"batch list", envelope_body(BatchOrderListRequest{"20240105"}), R"({"_oxtp":"120","date":"20240105"})",
       R"(BatchOrderListRequest { oxtp: BatchOrderList, date: "20240105" })"},
      {"batch detail", envelope_body(BatchOrderDetailRequest{"2024/01/05", "77"}),
       R"({"_oxtp":"100","date":"2024/01/05","txse":"77"})",
       R"(BatchOrderDetailRequest { oxtp: BatchOrderDetail, date: "2024/01/05", batch_seq_no: "77" })"},
      {"margin loan quota", envelope_body(new_margin_loan_quota("2330")), R"({"_mref":"2","lino":"0","symb":"2330"})",
       R"(MarginLoanQuota { lino: "0", symb: "2330", _mref: "2" })"},
      {"symbol quote", envelope_body(new_query_symbol_quote("2330", "30", "20240105")),
       R"({"date":"20240105","lino":"30","symb":"2330"})",
       R"(QuerySymbolQuote { lino: "30", symb: "2330", date: "20240105" })"},
      {"symbol snapshot", envelope_body(new_query_symbol_snapshot("0", ",[0]@JSON", "20240105")),
       R"({"comp":"0","date":"20240105","domn":"1","file":"LISTS","jdst":"0","lino":"0","mode":"2","peri":"0","ptid":"PUBLIC","revi":",[0]@JSON"})",
       R"(QuerySymbolSnapshot { domn: "1", peri: "0", date: "20240105", lino: "0", mode: "2", comp: "0", ptid: "PUBLIC", file: "LISTS", revi: ",[0]@JSON", jdst: "0" })"},
      {"inventory", envelope_body(new_inventory()), R"({"lino":"0","sess":"0","txcp":"IK1SBB"})",
       R"(Inventory { lino: "0", sess: "0", txcp: "IK1SBB" })"},
      {"bank remain", envelope_body(new_bank_remain()), R"({"asac":"0","txcp":"-"})",
       R"(BankRemain { asac: "0", txcp: "-" })"},
      {"unrealized", envelope_body(new_unrealized_profit()), R"({"_oxtp":"301","asac":"0","txcp":"QDV"})",
       R"(UnrealizedProfit { _oxtp: "301", asac: "0", txcp: "QDV" })"},
      {"realized", envelope_body(new_realized_profit("20240101", "20240105")),
       R"({"_oxtp":"301","agld":"20240101","asac":"0","date":"20240105","peri":"9","txcp":"QDV"})",
       R"(RealizedProfit { _oxtp: "301", asac: "0", peri: "9", txcp: "QDV", date: "20240101", date1: "20240105" })"},
      {"maintenance", envelope_body(new_maintenance_new("A123456789")),
       R"({"asac":"0","mode":"0","ptid":"A123456789","txcp":"1001"})",
       R"(MaintenanceNew { mode: "0", txcp: "1001", asac: "0", ptid: "A123456789" })"},
      {"settlements", envelope_body(new_query_settlements_request("5")), R"({"_oxtp":"300","asac":"0","peri":"5"})",
       R"(QuerySettlementsRequest { _oxtp: "300", asac: "0", peri: "5" })"},
  });
}

// Stock order and single-change bodies. Quantities are JSON numbers ("txsh", "ttva"), while prices
// and codes are texts.
TEST(RequestBodyGolden, StockOrders) {
  // The empty order number is kept as "comm":"" in the golden, unlike an absent optional, which
  // leaves no key.
  mso::ModifyQuantity quantity =
      mso::build_modify_quantity_request("00008", "", "20240105", MarketType::Emg, "6488", 3000);
  // In "order, no price" the price key survives as null, so the gateway sees "txpr" either way.
  // The two price-change cases show ModifyPrice writing "ttpt" with the type's code whenever
  // new_price_type is set, and "ttra" only when a new price is given. The cancel body writes its
  // "_oxtp", while the single price and quantity changes write none.
  check({
      {"order", envelope_body(stock_order("580.5", "1", "mine")),
       R"({"_oxtp":"0","clor":"mine","lino":"30","losh":"2","sess":"1","symb":"2330","txcn":"20","txpr":"580.5","txpt":"0","txsh":2000,"txtr":"10"})",
       R"(Order { oxtp: NewOrder, market_type: Fixing, sess: Some("1"), date: None, buy_sell: Sell, stock_no: "2330", price_type: Limit, price: Some("580.5"), quantity: 2000, time_in_force: IOC, order_type: DayTrade, user_def: Some("mine") })"},
      {"order, no price", envelope_body(stock_order(std::nullopt, std::nullopt, std::nullopt)),
       R"({"_oxtp":"0","lino":"30","losh":"2","symb":"2330","txcn":"20","txpr":null,"txpt":"0","txsh":2000,"txtr":"10"})",
       R"(Order { oxtp: NewOrder, market_type: Fixing, sess: None, date: None, buy_sell: Sell, stock_no: "2330", price_type: Limit, price: None, quantity: 2000, time_in_force: IOC, order_type: DayTrade, user_def: None })"},
      {"cancel", envelope_body(mso::build_cancel_order_request("00006", "", "20240105", "2330", MarketType::Odd)),
       R"({"_oxtp":"30","asty":"1","comm":"","date":"20240105","lino":"20","symb":"2330","txse":"00006"})",
       R"(CancelOrderRequest { txse: "00006", order_no: "", date: "20240105", asty: "1", stock_no: "2330", market_type: Odd, oxtp: CancelOrder })"},
      {"price change", envelope_body(stock_price_change("66", std::nullopt)),
       R"({"asty":"1","comm":"A01","date":"20240105","lino":"20","symb":"2330","ttpt":"0","ttra":"66","txse":"00007"})",
       R"(ModifyPrice { txse: "00007", order_no: "A01", date: "20240105", asty: "1", price_type: Limit, stock_no: "2330", new_price: Some("66"), new_price_type: Some(Limit), market_type: IntradayOdd })"},
      {"price type change", envelope_body(stock_price_change(std::nullopt, PriceType::LimitUp)),
       R"({"asty":"1","comm":"A01","date":"20240105","lino":"20","symb":"2330","ttpt":"1","txse":"00007"})",
       R"(ModifyPrice { txse: "00007", order_no: "A01", date: "20240105", asty: "1", price_type: Limit, stock_no: "2330", new_price: None, new_price_type: Some(LimitUp), market_type: IntradayOdd })"},
      {"quantity change", envelope_body(quantity),
       R"({"asty":"1","comm":"","date":"20240105","lino":"0","symb":"6488","ttva":3000,"txse":"00008"})",
       R"(ModifyQuantity { txse: "00008", order_no: "", date: "20240105", asty: "1", market_type: Emg, stock_no: "6488", new_quantity: 3000 })"},
  });
}

// Batch bodies flatten their elements into one object, and each element's keys get a 1-based index
// suffix: "symb1", "symb2". The text form is the elements' text forms in square brackets,
// separated by ", ".
TEST(RequestBodyGolden, StockBatches) {
  // Only seq_no, order_no and market_type are set. The batch cancel golden writes seq_no as
  // "txse1" and the market type code as "lino1". order_no does not appear in the JSON, though the
  // text form shows it.
  ms::OrderResult result;
  result.seq_no = "00009";
  result.order_no = "B02";
  result.market_type = MarketType::Odd;
  // Built from the same two price changes as the single price goldens: one by price, one by type
  // only.
  auto prices = make_batch_modify_price(
      {stock_price_change("66", std::nullopt), stock_price_change(std::nullopt, PriceType::Reference)});
  // ASSERT rather than EXPECT, because the check below dereferences prices and needs a successful
  // result.
  ASSERT_TRUE(prices.ok());
  // The second placed order has no session yet writes "sess2":"0", where a single order leaves
  // "sess" out. Its null price stays "txpr2":null, and "clor" is written for element 1 only. An
  // empty batch keeps just "_oxtp" and the text "[]". The cancel, quantity and price batches add
  // "domn", "sbdm" and "sess" once, unsuffixed, but placing does not. In the price batch the
  // type-only element writes "ttpt2" but no "ttra2".
  check({
      {"batch place",
       envelope_body(BatchPlaceOrders{
           {stock_order("580.5", "1", "mine"), stock_order(std::nullopt, std::nullopt, std::nullopt)}}),
       R"({"_oxtp":"10","clor1":"mine","lino1":"30","lino2":"30","losh1":"2","losh2":"2","sess1":"1","sess2":"0","symb1":"2330","symb2":"2330","txcn1":"20","txcn2":"20","txpr1":"580.5","txpr2":null,"txpt1":"0","txpt2":"0","txsh1":2000,"txsh2":2000,"txtr1":"10","txtr2":"10"})",
       R"([Order { oxtp: NewOrder, market_type: Fixing, sess: Some("1"), date: None, buy_sell: Sell, stock_no: "2330", price_type: Limit, price: Some("580.5"), quantity: 2000, time_in_force: IOC, order_type: DayTrade, user_def: Some("mine") }, Order { oxtp: NewOrder, market_type: Fixing, sess: None, date: None, buy_sell: Sell, stock_no: "2330", price_type: Limit, price: None, quantity: 2000, time_in_force: IOC, order_type: DayTrade, user_def: None }])"},
      {"batch place, empty", envelope_body(BatchPlaceOrders{}), R"({"_oxtp":"10"})", R"([])"},
      {"batch cancel", envelope_body(BatchCancelOrders{{result}}),
       R"({"_oxtp":"30","domn":"1","lino1":"20","sbdm":"0","sess":"0","txse1":"00009"})",
       R"([OrderResult { function_type: None, date: "", seq_no: "00009", branch_no: "", account: "", order_no: Some("B02"), asset_type: None, market: None, market_type: Odd, stock_no: None, buy_sell: None, price_type: None, price: None, quantity: None, time_in_force: None, order_type: None, is_pre_order: false, status: None, after_price_type: None, after_price: None, unit: None, after_qty: None, filled_qty: None, filled_money: None, before_qty: None, before_price: None, user_def: None, last_time: "", details: None, error_message: None }])"},
      {"batch quantity",
       envelope_body(BatchModifyQuantity{
           {mso::build_modify_quantity_request("00008", "", "20240105", MarketType::Emg, "6488", 3000)}}),
       R"({"_oxtp":"20","domn":"1","lino1":"0","sbdm":"0","sess":"0","ttva1":3000,"txse1":"00008"})",
       R"([ModifyQuantity { txse: "00008", order_no: "", date: "20240105", asty: "1", market_type: Emg, stock_no: "6488", new_quantity: 3000 }])"},
      {"batch price", envelope_body(*prices),
       R"({"_oxtp":"15","domn":"1","lino1":"20","lino2":"20","sbdm":"0","sess":"0","ttpt1":"0","ttpt2":"21","ttra1":"66","txse1":"00007","txse2":"00007"})",
       R"([ModifyPrice { txse: "00007", order_no: "A01", date: "20240105", asty: "1", price_type: Limit, stock_no: "2330", new_price: Some("66"), new_price_type: Some(Limit), market_type: IntradayOdd }, ModifyPrice { txse: "00007", order_no: "A01", date: "20240105", asty: "1", price_type: Limit, stock_no: "2330", new_price: None, new_price_type: Some(Reference), market_type: IntradayOdd }])"},
  });
}

// Futures and options order bodies. In the batch case, second-leg keys such as "sesy1" and "capu1"
// appear for element 1 only, since element 2 leaves them unset. Element 2's unset lot and price
// still write "txsh2":null and "txpr2":null. The cancel body writes "_oxtp":"30", the same code as
// the stock cancel.
TEST(RequestBodyGolden, FutOptOrders) {
  check({
      {"order", envelope_body(single_leg()),
       R"({"_oxtp":"0","exdt":"202612","lino":"1","losh":"1","mark":"TAIMEX","symb":"TXF","txcn":"0","txpr":null,"txpt":"0","txsh":null,"txtr":"0"})",
       R"(FutOptOrderRequest { lot: None, date: "20261201", symbol: "TXF", market: "TAIMEX", expired_date: "202612", price: None, exercise_price: None, second_symbol: None, second_exercise_price: None, second_expired_date: None, user_def: None, buy_sell: Buy, time_in_force: ROD, second_buy_sell: None, market_type: Future, price_type: Limit, order_type: New, strike: 7, second_strike: 0, call_put: None, second_call_put: None, oxtp: NewOrder })"},
      {"order, spread", envelope_body(spread()),
       R"({"_oxtp":"0","capu":"1","clor":"a\"b","exdt":"202612","lino":"32","losh":"2","mark":"TAIMEX","secp":"2","seed":"202701","sels":"1","sesp":"17000","sesy":"TXO","stpr":"18000","symb":"TXF","txcn":"20","txpr":"18000","txpt":"15","txsh":3,"txtr":"4"})",
       R"(FutOptOrderRequest { lot: Some(3), date: "20261201", symbol: "TXF", market: "TAIMEX", expired_date: "202612", price: Some("18000"), exercise_price: Some("18000"), second_symbol: Some("TXO"), second_exercise_price: Some("17000"), second_expired_date: Some("202701"), user_def: Some("a\"b"), buy_sell: Sell, time_in_force: IOC, second_buy_sell: Some(Buy), market_type: OptionNight, price_type: RangeMarket, order_type: FdayTrade, strike: 7, second_strike: 9, call_put: Some(Call), second_call_put: Some(Put), oxtp: NewOrder })"},
      {"cancel", envelope_body(fo::FutOptCancelOrderRequest{"00012", "", "20261201", "TXF"}),
       R"({"_oxtp":"30","comm":"","date":"20261201","symb":"TXF","txse":"00012"})",
       R"(FutOptCancelOrderRequest { txse: "00012", comm: "", date: "20261201", symb: "TXF", oxtp: CancelOrder })"},
      {"batch place", envelope_body(fo::FutOptBatchPlaceOrders{{spread(), single_leg()}}),
       R"({"_oxtp":"10","capu1":"1","clor1":"a\"b","exdt1":"202612","exdt2":"202612","lino1":"32","lino2":"1","losh1":"2","losh2":"1","mark1":"TAIMEX","mark2":"TAIMEX","secp1":"2","seed1":"202701","sels1":"1","sesp1":"17000","sesy1":"TXO","stpr1":"18000","symb1":"TXF","symb2":"TXF","txcn1":"20","txcn2":"0","txpr1":"18000","txpr2":null,"txpt1":"15","txpt2":"0","txsh1":3,"txsh2":null,"txtr1":"4","txtr2":"0"})", R"([FutOptOrderRequest { lot: Some(3), date: "20261201", symbol: "TXF", market: "TAIMEX", expired_date: "202612", price: Some("18000"), exercise_price: Some("18000"), second_symbol: Some("TXO"), second_exercise_price: Some("17000"), second_expired_date: Some("202701"), user_def: Some("a\"b"), buy_sell: Sell, time_in_force: IOC, second_buy_sell: Some(Buy), market_type: OptionNight, price_type: RangeMarket, order_type: FdayTrade, strike: 7, second_strike: 9, call_put: Some(Call), second_call_put: Some(Put), oxtp: NewOrder }, FutOptOrderRequest { lot: None, date: "20261201", symbol: "TXF", market: "TAIMEX", expired_date: "202612", price: None, exercise_price: None, second_symbol: None, second_exercise_price: None, second_expired_date: None, user_def: None, buy_sell: Buy, time_in_force: ROD, second_buy_sell: None, market_type: Future, price_type: Limit, order_type: New, strike: 7, second_strike: 0, call_put: None, second_call_put: None, oxtp: NewOrder }])"},
  });
}

// Single futures and options changes. Unlike the stock ModifyPrice goldens, these write no "lino"
// key for the market type and no "ttpt" when new_price_type is unset. Their text shows
// new_price_type None rather than a filled-in Limit.
TEST(RequestBodyGolden, FutOptChanges) {
  fo::FutOptModifyPrice by_price;
  by_price.txse = "00001";
  by_price.order_no = "A0001";
  by_price.date = "20250314";
  by_price.market_type = FutOptMarketType::OptionNight;
  by_price.stock_no = "TXFC5";
  by_price.new_price = "20100";
  // by_type is a copy of by_price, so the two cases differ only in the reset new_price and the set
  // new_price_type. Their goldens differ only in "ttra" turning into "ttpt".
  fo::FutOptModifyPrice by_type = by_price;
  by_type.new_price.reset();
  by_type.new_price_type = FutOptPriceType::RangeMarket;
  check({
      {"price", envelope_body(by_price),
       R"({"asty":"1","comm":"A0001","date":"20250314","symb":"TXFC5","ttra":"20100","txse":"00001"})",
       R"(FutOptModifyPrice { txse: "00001", order_no: "A0001", date: "20250314", asty: "1", market_type: OptionNight, price_type: Limit, stock_no: "TXFC5", new_price: Some("20100"), new_price_type: None })"},
      {"price type", envelope_body(by_type),
       R"({"asty":"1","comm":"A0001","date":"20250314","symb":"TXFC5","ttpt":"15","txse":"00001"})",
       R"(FutOptModifyPrice { txse: "00001", order_no: "A0001", date: "20250314", asty: "1", market_type: OptionNight, price_type: Limit, stock_no: "TXFC5", new_price: None, new_price_type: Some(RangeMarket) })"},
      {"lot", envelope_body(fo::futopt_modify_lot_new("00002", "", "20250314", FutOptMarketType::Future, "TXFC5", 2)),
       R"({"asty":"1","comm":"","date":"20250314","symb":"TXFC5","ttva":2,"txse":"00002"})",
       R"(FutOptModifyLot { txse: "00002", order_no: "", date: "20250314", asty: "1", market_type: Future, symbol: "TXFC5", new_quantity: 2 })"},
  });
}

// Futures and options batch changes. Each batch carries one top-level "date" and no "domn", "sbdm"
// or "sess", unlike the stock batches.
TEST(RequestBodyGolden, FutOptBatchChanges) {
  // with_no has an order number and a market type; without_no has no order number and an UnDefined
  // market type. The golden writes the missing number as "comm2":null and UnDefined as an empty
  // "lino2".
  mf::FutOptOrderResult with_no, without_no;
  with_no.order_no = "A0001";
  with_no.market_type = FutOptMarketType::OptionNight;
  without_no.market_type = FutOptMarketType::UnDefined;
  // The lot change's own date appears in its text form but not in the batch JSON, whose only date
  // is the batch's.
  fo::FutOptModifyLot lot = fo::futopt_modify_lot_new("00001", "A0001", "20261201", FutOptMarketType::Future, "TXF", 3);
  // Both changes set only txse, the market type and one of price or price type. The rest stay at
  // their defaults, which the text shows as empty texts and price_type Limit.
  fo::FutOptModifyPrice by_price, by_type;
  by_price.txse = "00002";
  by_price.market_type = FutOptMarketType::Option;
  by_price.new_price = "101.5";
  by_type.txse = "00003";
  by_type.market_type = FutOptMarketType::FutureNight;
  by_type.new_price_type = FutOptPriceType::Market;
  // As with the stock batch, the builder's result must be ok() before it is dereferenced below.
  auto prices = fo::make_futopt_batch_modify_price({by_price, by_type});
  ASSERT_TRUE(prices.ok());

  // The batch carries today's local date; the goldens hold it as DATE.
  const std::string today = compact_date(today_local());
  // Rewrites every occurrence of today's date text in the JSON with "DATE". After each replacement
  // it searches again from the start, until none is left. If today's text is T, {"date":T} becomes
  // {"date":"DATE"}. The text form is left as it is.
  auto dated = [&](Golden g) {
    for (auto at = g.json.find(today); at != std::string::npos; at = g.json.find(today))
      g.json.replace(at, today.size(), "DATE");
    return g;
  };
  // The batch cancel's text form is built with futopt_order_result_debug rather than a fixed
  // string, so only the bracket and ", " joining are pinned here. In the price batch, an absent
  // field leaves no key for its element: there is no "ttpt1" and no "ttra2".
  check({
      {"batch cancel", dated(envelope_body(fo::FutOptBatchCancel{{with_no, without_no}})),
       R"({"_oxtp":"30","comm1":"A0001","comm2":null,"date":"DATE","lino1":"32","lino2":""})",
       // The order results keep their own multi-line form inside the list.
       "[" + mf::futopt_order_result_debug(with_no) + ", " + mf::futopt_order_result_debug(without_no) + "]"},
      {"batch lot", dated(envelope_body(fo::FutOptBatchModifyLot{{lot}})),
       R"({"_oxtp":"20","date":"DATE","lino1":"1","ttva1":3,"txse1":"00001"})",
       R"([FutOptModifyLot { txse: "00001", order_no: "A0001", date: "20261201", asty: "1", market_type: Future, symbol: "TXF", new_quantity: 3 }])"},
      {"batch price", dated(envelope_body(*prices)),
       R"({"_oxtp":"15","date":"DATE","lino1":"2","lino2":"31","ttpt2":"10","ttra1":"101.5","txse1":"00002","txse2":"00003"})",
       R"([FutOptModifyPrice { txse: "00002", order_no: "", date: "", asty: "1", market_type: Option, price_type: Limit, stock_no: "", new_price: Some("101.5"), new_price_type: None }, FutOptModifyPrice { txse: "00003", order_no: "", date: "", asty: "1", market_type: FutureNight, price_type: Limit, stock_no: "", new_price: None, new_price_type: Some(Market) }])"},
  });
}

// Futures and options query bodies. A default FutOptOrderResultRequest writes only "_zero":0, and
// each set field adds its own wire key.
TEST(RequestBodyGolden, FutOptQueries) {
  fo::FutOptOrderResultRequest all;
  all.date = "20261201";
  all.date1 = "20261202";
  all.txse = "00001";
  all.symbol = "TXF";
  all.verb = "1";
  all.market_type = FutOptMarketType::Option;
  // Both market_type and market_type2 are set. The golden shows the list written under "lino" as a
  // JSON array of numbers, [1,2], and the single market type's code left out.
  all.market_type2 = std::vector<std::int64_t>{1, 2};
  // Only the market type is set, so "lino" holds its code as text next to "_zero".
  fo::FutOptOrderResultRequest code_only;
  code_only.market_type = FutOptMarketType::FutureNight;
  fo::EstimateMarginRequest bare;
  bare.buy_sell = BSAction::Sell;
  bare.symbol = "TXF";
  bare.market = "TAIMEX";
  bare.expired_date = "202612";
  // legs copies bare, then fills the lot, the option fields and the whole second leg. The golden
  // for bare keeps "txsh":null for the unset lot but writes no key for any unset option or
  // second-leg field.
  fo::EstimateMarginRequest legs = bare;
  legs.market_type = FutOptMarketType::Option;
  legs.lot = 2;
  legs.call_put = CallPut::Put;
  legs.exercise_price = "17000";
  legs.second_symbol = "TXO";
  legs.second_call_put = CallPut::Call;
  legs.second_exercise_price = "18000";
  legs.second_expired_date = "202701";
  legs.second_buy_sell = BSAction::Buy;
  // These goldens pin which values are numbers and which are texts. InventoryRequest writes "dwel"
  // as a number. SinglePositionRequest writes "lino", "polt", "polt1", "dwel" and "qlookup" as
  // numbers, while EquityRequest writes "qlookup" as text. The inventory request drops "date1"
  // when its second date is absent. The futures DealtHistoryRequest adds its market code under
  // "lino". The hybrid position body is checked twice with the same expectation.
  check({
      {"order results, nothing", envelope_body(fo::FutOptOrderResultRequest{}), R"({"_zero":0})",
       R"(FutOptOrderResultRequest { date: None, date1: None, txse: None, symbol: None, verb: None, market_type: None, market_type2: None, _zero: 0 })"},
      {"order results, code", envelope_body(code_only), R"({"_zero":0,"lino":"31"})",
       R"(FutOptOrderResultRequest { date: None, date1: None, txse: None, symbol: None, verb: None, market_type: Some(FutureNight), market_type2: None, _zero: 0 })"},
      {"order results, list replaces code", envelope_body(all),
       R"({"_verb":"1","_zero":0,"date":"20261201","date1":"20261202","lino":[1,2],"symb":"TXF","txse":"00001"})",
       R"(FutOptOrderResultRequest { date: Some("20261201"), date1: Some("20261202"), txse: Some("00001"), symbol: Some("TXF"), verb: Some("1"), market_type: Some(Option), market_type2: Some([1, 2]), _zero: 0 })"},
      {"dealt history", envelope_body(fo::DealtHistoryRequest{FutOptMarketType::OptionNight, "20261201", "20261203"}),
       R"({"_zero":0,"date":"20261201","date1":"20261203","lino":"32"})",
       R"(DealtHistoryRequest { market_type: OptionNight, date: "20261201", date1: Some("20261203"), _zero: 0 })"},
      {"dealt history, one date",
       envelope_body(fo::DealtHistoryRequest{FutOptMarketType::Future, "20261201", std::nullopt}),
       R"({"_zero":0,"date":"20261201","lino":"1"})",
       R"(DealtHistoryRequest { market_type: Future, date: "20261201", date1: None, _zero: 0 })"},
      {"equity", envelope_body(fo::new_equity_request()), R"({"bkma":"0","qcategory":"200","qlookup":"1"})",
       R"(EquityRequest { qcategory: "200", bkma: "0", qlookup: "1" })"},
      {"closed positions", envelope_body(fo::new_inventory_request("20261201", "20261202")),
       R"({"date":"20261201","date1":"20261202","dwel":3,"qcategory":"9","qlookup":"31"})",
       R"(InventoryRequest { date: "20261201", date1: Some("20261202"), qcategory: "9", dwel: 3, qlookup: "31" })"},
      {"closed positions, one date", envelope_body(fo::new_inventory_request("20261201", std::nullopt)),
       R"({"date":"20261201","dwel":3,"qcategory":"9","qlookup":"31"})",
       R"(InventoryRequest { date: "20261201", date1: None, qcategory: "9", dwel: 3, qlookup: "31" })"},
      {"hybrid position", envelope_body(fo::new_hybrid_position_request()), R"({"qcategory":"800"})",
       R"(HybridPositionRequest { qcategory: "800" })"},
      {"single position query", envelope_body(fo::new_single_position_request()),
       R"({"dwel":4,"lino":0,"polt":1,"polt1":99999,"qcategory":"100","qlookup":31})",
       R"(SinglePositionRequest { qcategory: "100", lino: 0, polt: 1, polt1: 99999, dwel: 4, qlookup: 31 })"},
      {"hybrid position query", envelope_body(fo::new_hybrid_position_request()), R"({"qcategory":"800"})",
       R"(HybridPositionRequest { qcategory: "800" })"},
      {"items", envelope_body(fo::FutOptItems{FutOptMarketType::FutureNight, "TAIMEX"}),
       R"({"lino":"31","mark":"TAIMEX"})", R"(FutOptItems { market_type: FutureNight, mark: "TAIMEX" })"},
      {"margin", envelope_body(bare),
       R"({"_oxtp":"600","exdt":"202612","lino":"1","losh":"2","mark":"TAIMEX","symb":"TXF","txsh":null})",
       R"(EstimateMarginRequest { oxtp: EstimateMargin, market_type: Future, buy_sell: Sell, symbol: "TXF", market: "TAIMEX", expired_date: "202612", lot: None, call_put: None, exercise_price: None, second_symbol: None, second_call_put: None, second_exercise_price: None, second_expired_date: None, second_buy_sell: None })"},
      {"margin, two legs", envelope_body(legs),
       R"({"_oxtp":"600","capu":"2","exdt":"202612","lino":"2","losh":"2","mark":"TAIMEX","secp":"1","seed":"202701","sels":"1","sesp":"18000","sesy":"TXO","stpr":"17000","symb":"TXF","txsh":2})",
       R"(EstimateMarginRequest { oxtp: EstimateMargin, market_type: Option, buy_sell: Sell, symbol: "TXF", market: "TAIMEX", expired_date: "202612", lot: Some(2), call_put: Some(Put), exercise_price: Some("17000"), second_symbol: Some("TXO"), second_call_put: Some(Call), second_exercise_price: Some("18000"), second_expired_date: Some("202701"), second_buy_sell: Some(Buy) })"},
  });
}

// Condition bodies hold their request as a JSON text in a string, so it is written as one escaped
// string value, not as a nested object. An absent lino leaves no key.
TEST(RequestBodyGolden, Conditions) {
  check({
      {"get", envelope_body(ConditionGet{"GetList", R"({"a":"b"})", std::nullopt}),
       R"({"request":"{\"a\":\"b\"}","webapi":"GetList"})",
       R"(ConditionGet { webapi: "GetList", request: "{\"a\":\"b\"}", lino: None })"},
      {"set", envelope_body(ConditionSet{"SetOrder", R"({"x":1})", "3"}),
       R"({"lino":"3","request":"{\"x\":1}","webapi":"SetOrder"})",
       R"(ConditionSet { webapi: "SetOrder", request: "{\"x\":1}", lino: Some("3") })"},
  });
}

// Login bodies go through whole_body. Their text forms show "***" for the password, the signature,
// the API key and the DMA login's auin, while the JSON carries the real values. The version
// argument appears in "_clid" after a fixed prefix. In phase 2 the plaintext is written as "auin"
// and the signature as "auth".
TEST(RequestBodyGolden, Logins) {
  using namespace vorel::models;
  check({
      {"certificate phase 1", whole_body(new_authenticate_phase1("A123456789", "pw", "2.2.8")),
       R"({"_clid":"Tindo_Py_API,2.2.8","_json":1,"auca":0,"auin":"pw","auno":0,"clerk":"32800","domn":0,"mode":0,"ptid":"A123456789"})",
       R"(AuthenticatePhase1 { domn: 0, mode: 0, auca: 0, personal_id: "A123456789", auno: 0, password: "***", version: "Tindo_Py_API,2.2.8", clerk: "32800", is_json: 1 })"},
      {"certificate phase 2", whole_body(new_authenticate_phase2("A1", "A1", "c2lnbg==", "256")),
       R"({"_json":1,"auca":100,"auin":"A1","auno":0,"ause":"256","auth":"c2lnbg==","clerk":"32800","domn":0,"mode":0,"ptid":"A1"})",
       R"(AuthenticatePhase2 { domn: 0, mode: 0, auca: 100, personal_id: "A1", auno: 0, plaintext: "A1", signature: "***", clerk: "32800", serial: "256", is_json: 1 })"},
      {"dma", whole_body(new_dma_authenticate("A1", "pw", "2.2.8")),
       R"({"_clid":"Tindo_Py_API,2.2.8","_json":1,"auin":"pw","auno":0,"clerk":"32801","ptid":"A1"})",
       R"(DMAAuthenticate { personal_id: "A1", auno: 0, auin: "***", clerk: "32801", version: "Tindo_Py_API,2.2.8", is_json: 1 })"},
      {"token code", whole_body(AuthEncrypt{}), R"({"_json":1,"auau":"TINDO"})",
       R"(AuthEncrypt { code: "TINDO", is_json: 1 })"},
      {"api key", whole_body(new_authenticate_api_key("A1", "key", "32800", "2.2.8")),
       R"({"_clid":"Tindo_Py_API,2.2.8","_json":1,"auca":300,"auin":"key","auno":0,"clerk":"32800","domn":0,"mode":0,"ptid":"A1"})",
       R"(AuthenticateApiKey { is_json: 1, auca: 300, api_key: "***", auno: 0, clerk: "32800", domn: 0, mode: 0, personal_id: "A1", version: "Tindo_Py_API,2.2.8" })"},
      {"api key dma", whole_body(new_authenticate_api_key_dma("A1", "key", "2.2.8")),
       R"({"_addr":"","_clid":"Tindo_Py_API,2.2.8","_json":1,"auin":"key","auno":0,"clerk":"32801","domn":0,"mode":0,"ptid":"A1"})",
       R"(AuthenticateApiKeyDMA { domn: 0, mode: 0, personal_id: "A1", auno: 0, api_key: "***", clerk: "32801", addr: "", is_json: 1, version: "Tindo_Py_API,2.2.8" })"},
  });
}
