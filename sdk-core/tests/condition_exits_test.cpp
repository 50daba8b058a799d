/*
 * Exercises the builders that turn condition orders into contract records: take-profit/stop-loss
 * children for stocks and futures/options, time-slice (split) orders, the day-trade parent, exit,
 * fix-session and child records, trailing orders, and the reader of condition-detail replies.
 * Shared helpers supply a standard parent order for each market, a TPSL leg, a personal-info
 * record and two accounts. failure() turns any result into its error text, or "<ok>", so each case
 * compares one string. Golden strings use contract_order_json(...).dump(). nlohmann::json keeps
 * object keys sorted, so those strings pin field names, key order and the wire encoding of prices
 * and quantities.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "util/date.hpp"
#include "vorel/methods/condition/day_trade.hpp"
#include "vorel/methods/condition/split_description.hpp"
#include "vorel/methods/condition/trail_order.hpp"
#include "vorel/models/condition/detail.hpp"

using namespace vorel;
using namespace vorel::models::condition;
using namespace vorel::methods::condition;
using json = nlohmann::json;
using vorel::models::PersonalInfo;

namespace {

using CMT = ConditionMarketType;
using FMT = FutOptConditionMarketType;
using TT = TradingType;
using TC = TriggerContent;
using Op = Operator;

// Default parent: a Buy of 2000 shares at "66.5", Limit, ROD, Stock type. The golden records show
// it as stockNos 2 on a lot market, and its side decides the exits' side and comparison codes.
ConditionOrder stock_order(CMT market = CMT::Common, BSAction side = BSAction::Buy) {
  return {side, "2330", "66.5", 2000, market, ConditionPriceType::Limit, TimeInForce::ROD, ConditionOrderType::Stock};
}

// Default futures/options parent: a Sell of 3 at "17000.5", IOC, Close. Its Sell side makes the
// exits Buys and reverses their comparison codes.
FutOptConditionOrder futopt_order(FMT market = FMT::Future) {
  return {market,           BSAction::Sell,
          "TXO18000A4",     FutOptConditionPriceType::Limit,
          "17000.5",        3,
          TimeInForce::IOC, FutOptConditionOrderType::Close};
}

// A TPSL leg with FOK and Margin and no trigger of its own. The default price "10.5" shows up in
// the golden records as 1050 hundredths.
TPSLOrder exit_at(std::string target, std::optional<std::string> price = "10.5",
                  ConditionPriceType type = ConditionPriceType::Limit) {
  return {TimeInForce::FOK, type, ConditionOrderType::Margin, std::move(target), std::move(price), std::nullopt};
}

// The part of lmor after the double slash is what the golden record carries as IPAddress. ptid
// becomes both ID and subscribeUser.
PersonalInfo person() {
  PersonalInfo p;
  p.ptid = "A123456789";
  p.lmor = "web//10.1.2.3";
  return p;
}

// The golden records place an account's first field in unit and its second in acno.
const Account kStock{"6460", "26", "stock", "n"};
const Account kFutopt{"F002", "99", "futopt", "n"};

// The text of a failed Result, or "<ok>" on success.
template <class T>
std::string failure(const Result<T>& r) {
  return r ? std::string("<ok>") : r.error().text();
}

// Check functions return an optional error instead of a Result. This overload prints it with
// display(), so both kinds of result compare as one string.
template <class E>
std::string failure(const std::optional<E>& e) {
  return e ? e->display() : std::string("<ok>");
}

}  // namespace

// The first failing check decides the message. In the last row, the empty take-profit price is
// reported before the stop loss's unsupported trigger. Rows 2 and 3 show that "5." counts as a
// valid price and that a Market leg needs no price.
TEST(TpslChild, Checks) {
  // A leg valid in every other way, so the only thing under test is the trigger content.
  auto with_trigger = [](TC t) {
    TPSLOrder e = exit_at("1");
    e.trigger = t;
    return e;
  };
  struct Case {
    TPSLWrapper w;
    const char* want;
  };
  const Case cases[] = {
      {{StopSign::Full, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
       "TP / SL 物件不得皆為空值，請檢查輸入參數"},
      {{StopSign::Full, exit_at("1"), std::nullopt, std::nullopt, std::nullopt}, "<ok>"},
      {{StopSign::Full, exit_at("1", "5."), exit_at("1", std::nullopt, ConditionPriceType::Market), std::nullopt,
        std::nullopt},
       "<ok>"},
      {{StopSign::Full, exit_at("1", "10.555"), std::nullopt, std::nullopt, std::nullopt},
       "Price should be numbers with up to 2 decimal places, input is 10.555"},
      {{StopSign::Full, std::nullopt, exit_at("1", "abc"), std::nullopt, std::nullopt},
       "Price should be numbers with up to 2 decimal places, input is abc"},
      {{StopSign::Full, std::nullopt, exit_at("1", std::nullopt), std::nullopt, std::nullopt},
       "PriceType 是 Limit 的時候, price 要有值"},
      {{StopSign::Full, with_trigger(TC::Time), std::nullopt, std::nullopt, std::nullopt},
       "TPSLOrder TriggerContent Only Support  BidPirce , AskPrice, MatchPrice"},
      {{StopSign::Full, exit_at("1"), with_trigger(TC::TotalValue), std::nullopt, std::nullopt},
       "TPSLOrder TriggerContent Only Support  BidPirce , AskPrice, MatchPrice"},
      {{StopSign::Full, exit_at("1", ""), with_trigger(TC::TotalValue), std::nullopt, std::nullopt},
       "Price should be numbers with up to 2 decimal places, input is "},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(check_tpsl_wrapper(c.w)), c.want);

  // The futures/options check accepts a three-decimal price, unlike the stock check. That price is
  // refused later, when the record is built (see the refusal test below).
  FutOptTPSLOrder f{
      TimeInForce::ROD, FutOptConditionPriceType::Limit, FutOptConditionOrderType::Close, "1", "17000.555",
      std::nullopt};
  FutOptTPSLWrapper fw{StopSign::Full, f, std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(failure(check_futopt_tpsl_wrapper(fw)), "<ok>");
  // Removing the price of a Limit leg gives the same message as for stocks.
  fw.tp->price.reset();
  EXPECT_EQ(failure(check_futopt_tpsl_wrapper(fw)), "PriceType 是 Limit 的時候, price 要有值");
  // A default-constructed wrapper has both legs empty.
  EXPECT_EQ(failure(check_futopt_tpsl_wrapper(FutOptTPSLWrapper{})), "TP / SL 物件不得皆為空值，請檢查輸入參數");

  // prepare_tpsl_child rewrites an eight-digit end date into slash-separated form, and refuses a
  // dash-separated one.
  TPSLWrapper dated{StopSign::Full, exit_at("1"), std::nullopt, "20260105", std::nullopt};
  EXPECT_EQ(prepare_tpsl_child(dated).value().end_date, "2026/01/05");
  dated.end_date = "2026-01-05";
  EXPECT_EQ(failure(prepare_tpsl_child(dated)), "日期格式錯誤");
}

// A Buy parent with both legs. Target "70" becomes 7000 hundredths with comparison code 1, and the
// Market stop loss's target uses code 2. The two-decimal rule covers the price only, so "60.005"
// is accepted as a target: it is 6000.5 hundredths, and the tie goes to the even 6000. The wrapper
// has no end date of its own, so endDate falls back to the end date passed to the builder.
TEST(TpslChild, StockChildGolden) {
  TPSLWrapper w{StopSign::Partial, exit_at("70"), exit_at("60.005", std::nullopt, ConditionPriceType::Market),
                std::nullopt, true};
  // Arguments: start date, fallback end date, parent, person, account, wrapper and kind number.
  auto r = build_tpsl_child_order("2026/01/02", "2026/03/31", stock_order(), person(), kStock, w, "1301");
  ASSERT_TRUE(r) << failure(r);
  json j = contract_order_json(r.value());
  EXPECT_EQ(j["sc1"], "T,2330,MP,7000,1");
  EXPECT_EQ(j["sc2"], "T,2330,MP,6000,2");  // 600.5 hundredths: ties to even
  EXPECT_EQ(j["orderLevel"], "1");
  EXPECT_EQ(j["endDate"], "2026/03/31");
  EXPECT_EQ(j["stopSign"], "P");
  // The exit sells against the Buy parent. Its price 1050 comes from the leg's "10.5", but
  // stockNos 2 comes from the parent's 2000 shares, and priceMark "0" goes with a Limit leg. The
  // Market leg in si2 checked below gets price 0 and priceMark "1".
  EXPECT_EQ(j["si1"].dump(),
            R"({"ID":"A123456789","IPAddress":"10.1.2.3","InputMark":"0","acno":"26","amount":0,"buySell":"S",)"
            R"("convertKind":"0","convertValue":0,"dayTradeID":"","diff":0,"leadingCode":"01","marketType":"T",)"
            R"("notify":"O","offsetType":"0","orderCond":"1","orderKind":"1","price":1050,"priceMark":"0",)"
            R"("stockNos":2,"stockNosLimit":0,"telNo":0,"ticketID":"2330","unit":"6460"})");
  EXPECT_EQ(j["si2"]["price"], 0);
  EXPECT_EQ(j["si2"]["priceMark"], "1");

  // only a stop loss takes the first slot; a Sell parent flips the comparisons and the side
  TPSLWrapper sl_only{StopSign::Full, std::nullopt, exit_at("60"), "2026/02/01", false};
  // Against a Sell parent, the lone stop loss at 60 gets comparison code 1, side B and offsetType
  // "1". The wrapper's own end date replaces the fallback passed in.
  auto s = build_tpsl_child_order("2026/01/02", "2026/03/31", stock_order(CMT::Common, BSAction::Sell), person(),
                                  kStock, sl_only, "1301");
  ASSERT_TRUE(s);
  json k = contract_order_json(s.value());
  EXPECT_EQ(k["sc1"], "T,2330,MP,6000,1");
  // Without a second leg, sc2 and si2 are left out of the JSON entirely rather than written as
  // null.
  EXPECT_FALSE(k.contains("sc2") || k.contains("si2"));
  EXPECT_EQ(k["si1"]["buySell"], "B");
  EXPECT_EQ(k["si1"]["offsetType"], "1");
  EXPECT_EQ(k["endDate"], "2026/02/01");
}

// sc1 carries the leg's own trigger, BP, where stock exits use MP. Target 17100 becomes 1710000
// hundredths and price 17000.5 becomes 1700050. The futures/options content writes orderKind as
// null and carries openOffsetKind instead.
TEST(TpslChild, FutoptContentAndRefusals) {
  FutOptTPSLOrder f{
      TimeInForce::ROD, FutOptConditionPriceType::Limit, FutOptConditionOrderType::New, "17100", "17000.5",
      TC::BidPrice};
  FutOptTPSLWrapper w{StopSign::Full, f, std::nullopt, std::nullopt, std::nullopt};
  auto r = build_futopt_tpsl_child_order("d1", "d2", futopt_order(), person(), kFutopt, w, "3301");
  ASSERT_TRUE(r) << failure(r);
  json j = contract_order_json(r.value());
  EXPECT_EQ(j["sc1"], "O,TXO18000A4,BP,1710000,2");  // Sell parent: take profit at or below
  EXPECT_EQ(j["si1"]["orderKind"], nullptr);
  EXPECT_EQ(j["si1"]["openOffsetKind"], "1");
  EXPECT_EQ(j["si1"]["offsetType"], "2");
  EXPECT_EQ(j["si1"]["buySell"], "B");
  EXPECT_EQ(j["si1"]["price"], 1700050);

  w.tp->price = "17000.555";  // would be cut to hundredths
  // The builder refuses the price that check_futopt_tpsl_wrapper let through, naming the price
  // parameter.
  EXPECT_EQ(failure(build_futopt_tpsl_child_order("d", "d", futopt_order(), person(), kFutopt, w, "1")),
            "Parameter price error, please check document");
  // An unsupported time in force is caught only at build time, with the shared unsupported-type
  // message.
  w.tp->price = "1";
  w.tp->time_in_force = TimeInForce::UnSupported;
  EXPECT_EQ(failure(build_futopt_tpsl_child_order("d", "d", futopt_order(), person(), kFutopt, w, "1")),
            "No UnSupported or UnDefined type");
  // A comma in a target is refused, since the condition text is comma-joined, as sc1
  // "T,2330,MP,7000,1" shows.
  TPSLWrapper comma{StopSign::Full, exit_at("1,2"), std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(failure(build_tpsl_child_order("d", "d", stock_order(), person(), kStock, comma, "1")),
            "Parameter target_price error, please check document");
}

// For each split method, whether total_quantity and end_time are required, optional or refused.
// Type1 refuses an end time, Type2 and Type4 require one, and Type5 requires a total while Type6
// accepts none.
TEST(SplitDescription, ChecksTable) {
  using T = TimeSliceOrderType;
  struct Case {
    T method;
    std::optional<std::int64_t> total;
    std::optional<std::string> end;
    const char* want;
  };
  const Case cases[] = {
      {T::Type1, 10, "1300", "Parameter end_time error, please check document"},
      {T::Type1, std::nullopt, std::nullopt, "<ok>"},
      {T::Type1, 10, std::nullopt, "<ok>"},
      {T::Type2, std::nullopt, std::nullopt, "Parameter end_time error, please check document"},
      {T::Type3, 10, "1300", "<ok>"},
      {T::Type4, 10, std::nullopt, "Parameter end_time error, please check document"},
      {T::Type4, 10, "1300", "Parameter total_quantity error, please check document"},
      {T::Type6, std::nullopt, "1300", "<ok>"},
      {T::Type5, std::nullopt, "1300", "Parameter total_quantity error, please check document"},
      {T::Type7, 10, "1300", "<ok>"},
  };
  for (const auto& c : cases) {
    // Fields in order: method, interval 60, single quantity 1000, total, start time, end time.
    SplitDescription d{c.method, 60, 1000, c.total, "091000", c.end};
    auto e = check_split_description(d);
    // member_name labels a failing row with its method.
    EXPECT_EQ(e ? e->display() : "<ok>", c.want) << member_name(c.method);
  }
}

// On lot markets the wire form divides quantities by 1000: on Common, 2000 and 10000 become 2 and
// 10, and Fixing's 2000 also becomes 2. On Odd, 500 stays 500. Common refuses 2500 and a Type2
// total of 10500 because neither is a whole lot. Type5 passes 2000 and 10000 through unscaled, and
// Type6 without a total writes 0.
TEST(SplitDescription, WireFormsAndRecord) {
  using T = TimeSliceOrderType;
  // Returns the JSON dump or the error text, so success and refusal compare as strings.
  auto wire = [](T m, std::int64_t single, std::optional<std::int64_t> total, CMT market) {
    SplitDescription d{m, 60, single, total, "091500", std::nullopt};
    auto w = split_description_wire(stock_order(market), d);
    return w ? split_description_json(w.value()).dump() : w.error().text();
  };
  EXPECT_EQ(
      wire(T::Type1, 2000, 10000, CMT::Common),
      R"({"endTime":null,"interval":60,"method":"41","singleQuantity":2,"startTime":"091500","totalQuantity":10})");
  EXPECT_EQ(
      wire(T::Type1, 2000, std::nullopt, CMT::Fixing),
      R"({"endTime":null,"interval":60,"method":"41","singleQuantity":2,"startTime":"091500","totalQuantity":null})");
  EXPECT_EQ(
      wire(T::Type1, 500, std::nullopt, CMT::Odd),
      R"({"endTime":null,"interval":60,"method":"41","singleQuantity":500,"startTime":"091500","totalQuantity":null})");
  EXPECT_EQ(wire(T::Type1, 2500, std::nullopt, CMT::Common), "Parameter single_quantity error, please check document");
  EXPECT_EQ(wire(T::Type2, 2000, 10500, CMT::Common), "Parameter total_quantity error, please check document");
  EXPECT_EQ(
      wire(T::Type5, 2000, 10000, CMT::Common),
      R"({"endTime":null,"interval":60,"method":"17","singleQuantity":2000,"startTime":"091500","totalQuantity":10000})");
  EXPECT_EQ(
      wire(T::Type6, 2000, std::nullopt, CMT::Common),
      R"({"endTime":null,"interval":60,"method":"18","singleQuantity":2,"startTime":"091500","totalQuantity":0})");

  // The futures/options wire form takes quantities as given, without lot division. It returns the
  // record directly, not a Result. Type3 is written as method "47".
  SplitDescription f{T::Type3, 5, 2, 10, "100000", "120000"};
  EXPECT_EQ(
      split_description_json(futopt_split_description_wire(futopt_order(), f)).dump(),
      R"({"endTime":"120000","interval":5,"method":"47","singleQuantity":2,"startTime":"100000","totalQuantity":10})");
  f.method = T::Type7;
  EXPECT_EQ(futopt_split_description_wire(futopt_order(), f).total_quantity, 10);

  // The sc1 of the record built below carries the same trigger value that time_condition gives
  // here.
  SplitDescription at_nine{T::Type4, 60, 1000, 0, "093000", "1300"};
  EXPECT_EQ(time_condition(at_nine).trigger_value, "091000");
  // An OptionNight parent yields orderKindNo "3303" and orderLevel "0". The debug text is compared
  // by prefix only, because the rest is the long content record.
  auto r = build_futopt_time_slice_order("2026/01/02", "2026/06/30", StopSign::UntilEnd, at_nine,
                                         futopt_order(FMT::OptionNight), person(), kFutopt);
  ASSERT_TRUE(r) << failure(r);
  const std::string head =
      "ContractOrder { stDate: \"2026/01/02\", endDate: \"2026/06/30\", endTime: \"\", autoCancelMark: \"\", "
      "subscribeCh: \"32802\", subscribeUser: \"A123456789\", stopSign: UntilEnd, orderKindNo: \"3303\", "
      "orderLevel: \"0\", sc1: Some(\"N,TIME,TT,091000,1\"), sc2: None, si1: Some(OrderContent { ";
  EXPECT_EQ(text_form(r.value()).substr(0, head.size()), head);
  // A parent whose side is UnDefined is refused before any record is built.
  FutOptConditionOrder undefined = futopt_order();
  undefined.buy_sell = BSAction::UnDefined;
  EXPECT_EQ(failure(build_futopt_time_slice_order("d", "d", StopSign::Full, at_nine, undefined, person(), kFutopt)),
            "No UnSupported or UnDefined type");
  // A comma inside start_time is refused. After the time is fixed, single quantity 100 is accepted
  // on IntradayOdd, which does not count in lots.
  SplitDescription odd{T::Type1, 60, 100, std::nullopt, "09,1500", std::nullopt};
  EXPECT_EQ(
      failure(build_time_slice_order("d", "d", StopSign::Full, odd, stock_order(CMT::IntradayOdd), person(), kStock)),
      "Parameter start_time error, please check document");
  odd.start_time = "091500";
  EXPECT_EQ(contract_order_json(
                build_time_slice_order("d", "d", StopSign::Full, odd, stock_order(CMT::IntradayOdd), person(), kStock)
                    .value())["orderKindNo"],
            "1305");
}

// The four records of a day trade share one Margin Buy parent. The parent gets orderLevel 0 in its
// record, the exit 2, the fix-session record 3 and the TPSL child 1.
TEST(DayTrade, FourRecords) {
  ConditionOrder order = stock_order(CMT::Common, BSAction::Buy);
  order.order_type = ConditionOrderType::Margin;
  ConditionDayTrade d{"1300", true, "25.5", ConditionPriceType::Limit};
  // sc1 joins the conditions with ";". The matched-price value "10" becomes 1000 hundredths, but
  // the total-quantity value "5" stays 5. GreaterThan and LessThan map to codes 5 and 6, as in the
  // enum table.
  std::vector<Condition> conds{{TT::Reference, "2330", TC::MatchedPrice, "10", Op::GreaterThan},
                               {TT::Reference, "2317", TC::TotalQuantity, "5", Op::LessThan}};
  // The trailing true gives autoCancelMark "Y", and the end time passed in becomes endTime.
  auto p =
      build_day_trade_parent_order("2026/01/02", "133000", StopSign::Partial, conds, order, person(), kStock, true);
  // The exit's sc1 is a time condition on day_trade_end_time. Its stop sign is F, although the
  // parent used Partial. The content sells against the Buy parent at 2550 hundredths, with
  // orderKind "2" and orderCond a single space.
  auto x = build_day_trade_exit_order("2026/01/02", order, person(), kStock, d);
  // The fix-session record triggers at its own time and sends priceMark "A" with price 0.
  auto f = build_fix_session_order("2026/01/02", order, person(), kStock, d);
  ASSERT_TRUE(p && x && f);
  json pj = contract_order_json(p.value()), xj = contract_order_json(x.value()), fj = contract_order_json(f.value());
  EXPECT_EQ(pj["sc1"], "T,2330,MP,1000,5;T,2317,TQ,5,6");
  EXPECT_EQ(pj["autoCancelMark"], "Y");
  EXPECT_EQ(pj["endTime"], "133000");
  EXPECT_EQ(pj["stopSign"], "P");
  EXPECT_EQ(pj["orderKindNo"], "1309");
  EXPECT_EQ(xj["sc1"], "N,TIME,TT,1300,1");
  EXPECT_EQ(xj["orderLevel"], "2");
  EXPECT_EQ(xj["stopSign"], "F");
  EXPECT_EQ(xj["autoCancelMark"], "");
  EXPECT_EQ(xj["endTime"], "");
  EXPECT_EQ(xj["si1"]["price"], 2550);
  EXPECT_EQ(xj["si1"]["buySell"], "S");
  EXPECT_EQ(xj["si1"]["orderKind"], "2");
  EXPECT_EQ(xj["si1"]["offsetType"], "0");
  EXPECT_EQ(xj["si1"]["orderCond"], " ");
  EXPECT_EQ(fj["sc1"], "N,TIME,TT,134000,1");
  EXPECT_EQ(fj["orderLevel"], "3");
  EXPECT_EQ(fj["si1"]["priceMark"], "A");
  EXPECT_EQ(fj["si1"]["price"], 0);

  // The child takes the end date from the prepared wrapper, in slash form, not from the parent.
  TPSLWrapper w{StopSign::Full, exit_at("70"), std::nullopt, "20260103", std::nullopt};
  auto c = build_day_trade_child_order("2026/01/02", order, person(), kStock, prepare_tpsl_child(w).value(), "1309");
  ASSERT_TRUE(c);
  EXPECT_EQ(contract_order_json(c.value())["endDate"], "2026/01/03");
  EXPECT_EQ(contract_order_json(c.value())["orderLevel"], "1");

  // a Limit exit without a price is refused rather than sent at 0
  d.price.reset();
  // A Limit exit without a price is refused, naming the price parameter.
  EXPECT_EQ(failure(build_day_trade_exit_order("d", order, person(), kStock, d)),
            "Parameter price error, please check document");
  // A Market exit needs no price. Against a Sell Short parent the exit buys, with orderKind "1"
  // and priceMark "1".
  d.price_type = ConditionPriceType::Market;
  order.buy_sell = BSAction::Sell;
  order.order_type = ConditionOrderType::Short;
  auto sold = build_day_trade_exit_order("d", order, person(), kStock, d);
  ASSERT_TRUE(sold);
  EXPECT_EQ(contract_order_json(sold.value())["si1"]["buySell"], "B");
  EXPECT_EQ(contract_order_json(sold.value())["si1"]["orderKind"], "1");
  EXPECT_EQ(contract_order_json(sold.value())["si1"]["priceMark"], "1");
  // an exit has no side opposite to an unsupported one
  auto content = identified_content(order, kStock, person());
  ASSERT_TRUE(content);
  for (BSAction side : {BSAction::UnSupported, BSAction::UnDefined}) {
    order.buy_sell = side;
    EXPECT_EQ(failure(day_trade_order_content(content.value(), d, order)), "No UnSupported or UnDefined type");
  }
  // block_text prints a record as indented nested text, with Some(...) around a present optional.
  EXPECT_EQ(rec::block_text(ConditionDayTrade{"1300", false, "25.5", ConditionPriceType::Limit}),
            "ConditionDayTrade {\n    day_trade_end_time: \"1300\",\n    auto_cancel: false,\n    price: Some(\n"
            "        \"25.5\",\n    ),\n    price_type: Limit,\n}");
}

// The stock price rule refuses three decimals, letters, two points, a minus sign and empty text.
// Price format is checked before the side, so "x" with an UnDefined side reports the price. The
// futures/options check accepts three decimals but only Limit and RangeMarket price types, and
// there too the format is checked first.
TEST(Trail, ChecksTable) {
  auto stock = [](std::string price, BSAction bs = BSAction::Buy, TimeInForce tif = TimeInForce::ROD) {
    TrailOrder o{"1234", std::move(price),         Direction::Up, 5, bs, 2000, ConditionPriceType::Limit, 0,
                 tif,    ConditionOrderType::Stock};
    return failure(check(o));
  };
  auto futopt = [](std::string price, FutOptConditionPriceType pt = FutOptConditionPriceType::Limit) {
    FutOptTrailOrder o{"TXFA4",
                       std::move(price),
                       Direction::Down,
                       20,
                       BSAction::Sell,
                       1,
                       pt,
                       0,
                       TimeInForce::ROD,
                       FutOptConditionOrderType::New};
    return failure(check(o));
  };
  const std::string fmt = "Price should be numbers with up to 2 decimal places, input is ";
  EXPECT_EQ(stock("10.55"), "<ok>");
  EXPECT_EQ(stock("5."), "<ok>");
  for (const char* bad : {"10.555", "1O", "1.2.3", "-5", ""}) EXPECT_EQ(stock(bad), fmt + bad);
  EXPECT_EQ(stock("1", BSAction::UnDefined), "No UnSupported or UnDefined type");
  EXPECT_EQ(stock("1", BSAction::Buy, TimeInForce::UnSupported), "No UnSupported or UnDefined type");
  EXPECT_EQ(stock("x", BSAction::UnDefined), fmt + "x");
  EXPECT_EQ(futopt("17000.555"), "<ok>");
  for (auto pt :
       {FutOptConditionPriceType::Market, FutOptConditionPriceType::LimitUp, FutOptConditionPriceType::LimitDown})
    EXPECT_EQ(futopt("1", pt), "ConditionPriceType 錯誤");
  EXPECT_EQ(futopt("1", FutOptConditionPriceType::RangeMarket), "<ok>");
  EXPECT_EQ(futopt("1a", FutOptConditionPriceType::Market), fmt + "1a");
}

// The trail condition string is "A,symbol,MP,price?percentage,direction", with price and
// percentage both in hundredths. For example, 580.5 becomes 58050, 5 becomes 500 and Up becomes U.
TEST(Trail, StringsContentAndRecord) {
  TrailOrder s{"1234",
               "580.5",
               Direction::Up,
               5,
               BSAction::Buy,
               2000,
               ConditionPriceType::Market,
               7,
               TimeInForce::FOK,
               ConditionOrderType::Short};
  EXPECT_EQ(trail_condition_string(s).value(), "A,1234,MP,58050?500,U");
  s.price = "100";
  s.percentage = 3;
  s.direction = Direction::Down;
  EXPECT_EQ(trail_condition_string(s).value(), "A,1234,MP,10000?300,D");
  // A Market trail sends price 0 with priceMark "1". Its kind number is 1308, and dayTradeID is
  // written as null here while the TPSL child writes "".
  auto r = build_trail_order("2026/01/02", "2026/03/31", StopSign::Full, s, person(), kStock);
  ASSERT_TRUE(r) << failure(r);
  EXPECT_EQ(contract_order_json(r.value()).dump(),
            R"({"autoCancelMark":"","endDate":"2026/03/31","endTime":"","orderKindNo":"1308","orderLevel":"0",)"
            R"("sc1":"A,1234,MP,10000?300,D","si1":{"ID":"A123456789","IPAddress":"10.1.2.3","InputMark":"0",)"
            R"("acno":"26","amount":0,"buySell":"B","convertKind":"0","convertValue":0,"dayTradeID":null,)"
            R"("leadingCode":"01","marketType":"T","notify":"O","offsetType":"2","orderCond":"1","orderKind":"2",)"
            R"("price":0,"priceMark":"1","stockNos":2,"stockNosLimit":0,"telNo":0,"ticketID":"1234","unit":"6460"},)"
            R"("stDate":"2026/01/02","stopSign":"F","subscribeCh":"32802","subscribeUser":"A123456789"})");

  // 2500 shares is not a whole lot, so the build refuses it.
  s.quantity = 2500;
  EXPECT_EQ(failure(build_trail_order("d", "d", StopSign::Full, s, person(), kStock)),
            "Parameter quantity error, please check document");
  s.quantity = 2000;
  // A "?" in the symbol is refused, since it separates price from percentage in the condition
  // string.
  s.symbol = "12?4";
  EXPECT_EQ(failure(trail_condition_string(s)), "Parameter symbol error, please check document");
  s.symbol = "1234";
  // A percentage this large is refused, and so, below, is a 32-digit price.
  s.percentage = 30000000;
  EXPECT_EQ(failure(trail_condition_string(s)), "Parameter percentage error, please check document");
  s.percentage = 1;
  s.price = "99999999999999999999999999999999";
  EXPECT_EQ(failure(trail_condition_string(s)), "Parameter price error, please check document");

  // The expected symbol depends on the current year, so it is computed from today_local().
  // substr(3) keeps the last digit of a four-digit year.
  const std::string year = std::to_string(static_cast<int>(today_local().year()));
  FutOptTrailOrder f{"TXFA" + year.substr(3),
                     "17000.255",
                     Direction::Down,
                     20,
                     BSAction::Sell,
                     4,
                     FutOptConditionPriceType::Limit,
                     0,
                     TimeInForce::ROD,
                     FutOptConditionOrderType::Close};
  // Futures/options prices round to hundredths with ties to even. 17000.255 is 1700025.5 and goes
  // to 1700026, and 17000.245 is 1700024.5 and goes to 1700024. 17000.2549 is no tie and rounds to
  // 1700025.
  EXPECT_EQ(trail_condition_string(f).value(), "B,FITX" + year + "01,MP,1700026?2000,DT");
  f.price = "17000.245";
  EXPECT_EQ(trail_condition_string(f).value(), "B,FITX" + year + "01,MP,1700024?2000,DT");
  f.price = "17000.2549";
  EXPECT_EQ(trail_condition_string(f).value(), "B,FITX" + year + "01,MP,1700025?2000,DT");
  // The content keeps the futures/options quantity 4 as given. openOffsetKind is "1", as
  // open_offset_kind(Close) gives, and orderKind is empty.
  auto fc = trail_order_content(f).value();
  EXPECT_EQ(fc.marketType, "F");
  EXPECT_EQ(fc.openOffsetKind, "1");
  EXPECT_EQ(fc.orderKind, "");
  EXPECT_EQ(fc.diff, 0);
  EXPECT_EQ(fc.stockNos, 4);
  auto fr = build_futopt_trail_order("d", "d", StopSign::Full, f, person(), kFutopt);
  EXPECT_EQ(contract_order_json(fr.value())["orderKindNo"], "2305");
  // The record still holds the oversized price text from the refused cases above.
  EXPECT_EQ(rec::block_text(s).substr(0, 56), "TrailOrder {\n    symbol: \"1234\",\n    price: \"99999999999");
}

namespace {

// A parent-child row in object form. Its null guid is accepted, and its unknown "extra" key is
// ignored, since the read succeeds.
const char* kRow = R"({"guid":null,"acno":"26","contentConvert":"c","notifyConvert":"n","buySellConvert":"B",)"
                   R"("productConvert":"2330","priceConvert":"10","stockNosConvert":"1","matchNosConvert":"0",)"
                   R"("stDate":"2026/01/02","statusCodeConvert":"s","statusErrorConvert":"","extra":{"x":[1]}})";

// statusErrorConvert may be null at this level, yet the same key set to null inside a row is
// refused.
json detail_object() {
  json d = {{"guid", "g1"},
            {"batchNo", "b"},
            {"sOrderLevel", "0"},
            {"statusTime", "t"},
            {"ticketID", "2330"},
            {"amount", "1000"},
            {"childBatchNo", ""},
            {"acno", "26"},
            {"contentConvert", "c"},
            {"notifyConvert", "n"},
            {"buySellConvert", "B"},
            {"productConvert", "2330"},
            {"priceConvert", "10"},
            {"stockNosConvert", "1"},
            {"matchNosConvert", "0"},
            {"subscribeTime", "st"},
            {"stDate", "2026/01/02"},
            {"statusCodeConvert", "s"},
            {"statusErrorConvert", nullptr},
            {"detailRecordsCount", "9"},
            {"detailRecords", json::array()},
            {"parentChildRecordsCount", "1"},
            {"parentChildRecords", json::array({json::parse(kRow)})}};
  return d;
}

}  // namespace

// The object form and the 25-element array form must read to equal records. In the array form,
// optional fields sit as nulls in their positions and each row is a 12-element array. The printed
// names differ from the JSON keys: the parent-child records print as TPSLCount and TPSLRecord.
TEST(ConditionDetail, ReadsBothFormsAndPrints) {
  auto d = read_condition_detail(detail_object());
  ASSERT_TRUE(d) << failure(d);
  EXPECT_EQ(d->detail_records_count, "9");
  // Optional keys absent from the object read as empty.
  EXPECT_FALSE(d->error_message || d->condition_type || d->parent_guid);
  json array = json::array(
      {"g1",
       "b",
       "0",
       "t",
       nullptr,
       nullptr,
       "2330",
       "1000",
       "",
       "26",
       "c",
       "n",
       "B",
       "2330",
       "10",
       "1",
       "0",
       "st",
       "2026/01/02",
       "s",
       nullptr,
       "9",
       json::array(),
       "1",
       json::array({json::array({nullptr, "26", "c", "n", "B", "2330", "10", "1", "0", "2026/01/02", "s", ""})})});
  auto from_array = read_condition_detail(array);
  ASSERT_TRUE(from_array) << failure(from_array);
  EXPECT_EQ(from_array.value(), d.value());
  // The comparison starts at error_message and covers the printed tail.
  EXPECT_EQ(rec::block_text(d.value()).substr(rec::block_text(d.value()).find("    error_message")),
            "    error_message: None,\n"
            "    detail_records_count: \"9\",\n"
            "    detail_records: [],\n"
            "    TPSLCount: \"1\",\n"
            "    TPSLRecord: [\n"
            "        ParentChildRecord {\n"
            "            guid: None,\n"
            "            account: \"26\",\n"
            "            condition_content: \"c\",\n"
            "            action: \"n\",\n"
            "            condition_buy_sell: \"B\",\n"
            "            condition_symbol: \"2330\",\n"
            "            condition_price: \"10\",\n"
            "            condition_volume: \"1\",\n"
            "            condition_filled_volume: \"0\",\n"
            "            start_date: \"2026/01/02\",\n"
            "            status: \"s\",\n"
            "            error_message: \"\",\n"
            "        },\n"
            "    ],\n"
            "}");
}

// Errors name a missing field, a wrong type with the found value, or a wrong array length. When
// several fields are missing, the first in field order is reported: guid before amount.
TEST(ConditionDetail, ErrorTexts) {
  auto without = [](std::vector<const char*> keys) {
    json d = detail_object();
    for (auto k : keys) d.erase(k);
    return d;
  };
  auto with = [](const char* key, json v) {
    json d = detail_object();
    d[key] = std::move(v);
    return d;
  };
  auto row_with = [](const char* key, json v) {
    json r = json::parse(kRow);
    // A discarded value marks the key to erase instead of to set.
    if (v.is_discarded())
      r.erase(key);
    else
      r[key] = std::move(v);
    return r;
  };
  // A row needs exactly 12 elements. Eleven and thirteen fail with different length messages, and
  // bad_fifth puts an integer where text is expected.
  json twelve = json::array({nullptr, "26", "c", "n", "B", "2330", "10", "1", "0", "2026/01/02", "s", ""});
  json eleven = twelve;
  eleven.erase(eleven.size() - 1);
  json bad_fifth = eleven;
  bad_fifth[4] = 1;
  json thirteen = twelve;
  thirteen.push_back("x");
  struct Case {
    json value;
    bool list;
    const char* want;
  };
  const Case cases[] = {
      {without({"guid", "amount"}), false, "missing field `guid`"},
      {without({"amount"}), false, "missing field `amount`"},
      {with("amount", 1000), false, "invalid type: integer `1000`, expected a string"},
      {with("guid", nullptr), false, "invalid type: null, expected a string"},
      {with("detailRecords", nullptr), false, "invalid type: null, expected a sequence"},
      {json::array(), false, "invalid length 0, expected struct ConditionDetail with 25 elements"},
      {true, false, "invalid type: boolean `true`, expected struct ConditionDetail"},
      {3, true, "invalid type: integer `3`, expected a sequence"},
      {json::array({detail_object(), without({"stDate"}), detail_object()}), true, "missing field `stDate`"},
      {with("parentChildRecords", json::array({row_with("acno", json::value_t::discarded)})), false,
       "missing field `acno`"},
      {with("parentChildRecords", json::array({row_with("statusErrorConvert", nullptr)})), false,
       "invalid type: null, expected a string"},
      {with("parentChildRecords", json::array({row_with("priceConvert", json::array())})), false,
       "invalid type: sequence, expected a string"},
      {with("parentChildRecords", json::array({eleven})), false,
       "invalid length 11, expected struct ParentChildRecord with 12 elements"},
      {with("parentChildRecords", json::array({bad_fifth})), false, "invalid type: integer `1`, expected a string"},
      {with("parentChildRecords", json::array({thirteen})), false,
       "invalid length 13, expected fewer elements in array"},
      {with("detailRecords", json::object()), false, "invalid type: map, expected a sequence"},
      {with("detailRecords", json::array({"x"})), false,
       "invalid type: string \"x\", expected struct ParentChildRecord"},
  };
  for (const auto& c : cases) {
    // list chooses read_condition_details, which fails with the first bad element's error.
    std::string got = c.list ? failure(read_condition_details(c.value)) : failure(read_condition_detail(c.value));
    EXPECT_EQ(got, c.want) << c.value.dump().substr(0, 80);
  }
  // An empty list reads as zero details, not as an error.
  EXPECT_EQ(read_condition_details(json::array()).value().size(), 0u);
}
