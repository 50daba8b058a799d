/*
 * Exercises the condition-order pipeline end to end: decimal parsing into hundredths, the
 * comma-separated condition strings, the order checks, the kind numbers, the contract-order
 * builders and the readers of the gateway's replies. Two sample orders, a stock buy and a
 * futures/options sell, are built by helpers and varied one field at a time. Each table row
 * therefore shows which input drives which output or error text. Futures symbols carry a one-digit
 * year, so those expectations are derived from the current local year. Failures are compared
 * through their text, with "<ok>" marking success.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "util/date.hpp"
#include "vorel/methods/condition/condition_string.hpp"
#include "vorel/methods/condition/contract_order.hpp"
#include "vorel/methods/condition/decimal.hpp"
#include "vorel/models/condition/response.hpp"

using namespace vorel;
using namespace vorel::models::condition;
using namespace vorel::methods::condition;
using json = nlohmann::json;
using vorel::models::PersonalInfo;

namespace {

using TT = TradingType;
using TC = TriggerContent;
using Op = Operator;
using CMT = ConditionMarketType;
using FMT = FutOptConditionMarketType;

// A stock limit order that passes every check: 2000 shares (a multiple of 1000) at a one-place
// price, ROD. The market defaults to Common; callers pass another market to change the kind letter
// or the quantity rules.
ConditionOrder stock_order(CMT market = CMT::Common) {
  ConditionOrder o;
  o.buy_sell = BSAction::Buy;
  o.symbol = "2330";
  o.price = "66.5";
  o.quantity = 2000;
  o.market_type = market;
  o.price_type = ConditionPriceType::Limit;
  o.time_in_force = TimeInForce::ROD;
  o.order_type = ConditionOrderType::Stock;
  return o;
}

// A futures/options limit close that passes the checks: 3 lots at a two-place price, IOC, on an
// option symbol. The market defaults to Future.
FutOptConditionOrder futopt_order(FMT market = FMT::Future) {
  FutOptConditionOrder o;
  o.market_type = market;
  o.buy_sell = BSAction::Sell;
  o.symbol = "TXO18000A4";
  o.price_type = FutOptConditionPriceType::Limit;
  o.price = "17000.5";
  o.lot = 3;
  o.time_in_force = TimeInForce::IOC;
  o.order_type = FutOptConditionOrderType::Close;
  return o;
}

std::string text_of(const Error& e) { return e.text(); }

// Flattens a result to its error text, or to "<ok>" on success, so both outcomes fit one string
// comparison.
template <class T>
std::string failure(const Result<T>& r) {
  return r ? std::string("<ok>") : text_of(r.error());
}

// Futures symbols end in a single year digit, so the expectations that involve them are built from
// the current local year.
int this_year() { return static_cast<int>(today_local().year()); }

}  // namespace

TEST(Decimal, HundredthsAcrossTheRange) {
  struct Case {
    const char* text;
    const char* want;  // nullptr: not a decimal
  };
  // hundredths_rounded scales by 100 and rounds half to even. 10.555 gives 1055.5, rounded to
  // 1056; 10.565 gives 1056.5, also 1056; 10.575 gives 1057.5, rounded to 1058. Likewise 0.005
  // becomes 0 and 0.015 becomes 2. A sign, a plus, or a missing side of the point is accepted;
  // exponents, spaces and a second point are not.
  const Case cases[] = {
      {"10.5", "1050"},
      {"10.555", "1056"},
      {"10.565", "1056"},
      {"10.575", "1058"},
      {"0.004", "0"},
      {"0.005", "0"},
      {"0.015", "2"},
      {"-1.5", "-150"},
      {"-0.004", "0"},
      {"-10.565", "-1056"},
      {"5.", "500"},
      {".5", "50"},
      {"+2", "200"},
      {"0", "0"},
      // 28 places: the smallest step; ties still go to even
      {"0.0050000000000000000000000000", "0"},
      {"0.0050000000000000000000000001", "1"},
      {"0.0000000000000000000000000001", "0"},
      // the largest mantissa (2^96 - 1), whole and with places
      {"79228162514264337593543950335", "7922816251426433759354395033500"},
      {"7.9228162514264337593543950335", "792"},
      {"792281625142643375935439503.35", "79228162514264337593543950335"},
      {"79228162514264337593543950336", nullptr},    // 2^96
      {"0.00000000000000000000000000001", nullptr},  // 29 places
      {"", nullptr},
      {".", nullptr},
      {"-", nullptr},
      {"1.2.3", nullptr},
      {"abc", nullptr},
      {"1e5", nullptr},
      {" 1", nullptr},
  };
  // parse_decimal accepts at most 28 places and a mantissa below 2^96, so one step past either
  // limit is refused. The result is compared as text because 2^96 - 1 times 100 is beyond any
  // 64-bit integer.
  for (const auto& c : cases) {
    auto d = parse_decimal(c.text);
    if (!c.want) {
      EXPECT_FALSE(d) << c.text;
      continue;
    }
    ASSERT_TRUE(d) << c.text;
    EXPECT_EQ(hundredths_rounded(*d), c.want) << c.text;
  }
}

TEST(Decimal, ExactHundredthsRefuseCutsAndOverflow) {
  // hundredths_exact yields a 32-bit count of hundredths or nothing. It refuses a third decimal
  // place instead of rounding it, and refuses values past the int32 range. 21474836.47 is exactly
  // INT32_MAX hundredths, one more hundredth overflows, and 30000000 would need 3000000000. The
  // lambda dereferences the parse, so every input here must parse.
  auto exact = [](const char* t) { return hundredths_exact(*parse_decimal(t)); };
  EXPECT_EQ(exact("66.5"), 6650);
  EXPECT_EQ(exact("17000.50"), 1700050);
  EXPECT_EQ(exact("21474836.47"), 2147483647);
  EXPECT_EQ(exact("-21474836.48"), -2147483647 - 1);
  EXPECT_FALSE(exact("21474836.48"));
  EXPECT_FALSE(exact("17000.555"));
  EXPECT_FALSE(exact("30000000"));
}

TEST(ConditionString, StockTable) {
  struct Case {
    Condition c;
    CMT market;
    const char* want;
  };
  const Case cases[] = {
      {{TT::Reference, "2330", TC::MatchedPrice, "10.5", Op::GreaterThanOrEqual}, CMT::Common, "T,2330,MP,1050,1"},
      {{TT::Reference, "2330", TC::MatchedPrice, "10.5", Op::GreaterThanOrEqual}, CMT::Odd, "S,2330,MP,1050,1"},
      {{TT::Reference, "2330", TC::BidPrice, "10.565", Op::LessThanOrEqual}, CMT::Fixing, "T,2330,BP,1056,2"},
      {{TT::Reference, "2330", TC::AskPrice, "-1.5", Op::LessThan}, CMT::IntradayOdd, "S,2330,SP,-150,6"},
      {{TT::Reference, "2330", TC::TotalQuantity, "500", Op::GreaterThan}, CMT::Common, "T,2330,TQ,500,5"},
      {{TT::Reference, "2330", TC::TotalValue, "1000.5", Op::GreaterThan}, CMT::Common, "T,2330,TV,1000.5,5"},
      {{TT::Reference, "2330", TC::MatchedPrice, "1000.5", Op::GreaterThan}, CMT::Common, "T,2330,MP,100050,5"},
      {{TT::Reference, "2330", TC::MatchedPrice, "abc", Op::GreaterThanOrEqual}, CMT::Common, "T,2330,MP,abc,1"},
      {{TT::Reference, "2330", TC::MatchedPrice, "", Op::GreaterThanOrEqual}, CMT::Common, "T,2330,MP,,1"},
      {{TT::Scheduled, "ignored", TC::Time, "091000", Op::GreaterThanOrEqual}, CMT::Common, "N,TIME,TT,091000,1"},
      {{TT::Scheduled, "", TC::MatchedPrice, "12.3", Op::LessThan}, CMT::Common, "N,TIME,MP,12.3,6"},
      {{TT::Index, "IX0001", TC::MatchedPrice, "0.004", Op::GreaterThan}, CMT::Odd, "I,IX0001,MP,0,5"},
  };
  for (const auto& c : cases) {
    auto got = condition_wire_string(c.c, stock_order(c.market));
    ASSERT_TRUE(got) << c.want << ": " << failure(got);
    EXPECT_EQ(got.value(), c.want);
  }
}

TEST(ConditionString, FutoptKindsAndSymbols) {
  // Three year digits: this year's, next year's, and one matching neither, which gets no year
  // expansion.
  const std::string digit = std::to_string(this_year() % 10);
  const std::string next = std::to_string((this_year() + 1) % 10);
  const std::string neither = std::to_string((this_year() + 2) % 10);
  struct Case {
    std::string symbol;
    FMT market;
    std::string want;
  };
  // A futures symbol whose month letter is followed by this or next year's digit expands to a
  // four-digit year and two-digit month. TXFA with this year's digit becomes FITX, the year and
  // 01; MXFL with next year's digit becomes FIMTX, next year and 12. Any other year digit only
  // gets the prefix. The kind letter follows the symbol, not the order's market: future symbols
  // give F, or G on a night market, and option symbols give O, or P on a night market.
  const Case cases[] = {
      {"TXFA" + digit, FMT::Future, "F,FITX" + std::to_string(this_year()) + "01,MP,1050,1"},
      {"MXFL" + next, FMT::OptionNight, "G,FIMTX" + std::to_string(this_year() + 1) + "12,MP,1050,1"},
      {"TXFA" + neither, FMT::Option, "F,FITXA" + neither + ",MP,1050,1"},
      {"TXO18000A4", FMT::Future, "O,TXO18000A4,MP,1050,1"},
      {"TXO18000A4", FMT::FutureNight, "P,TXO18000A4,MP,1050,1"},
      {"MXF1234", FMT::Future, "F,MXF1234,MP,1050,1"},
  };
  for (const auto& c : cases) {
    Condition cond{TT::Reference, c.symbol, TC::MatchedPrice, "10.5", Op::GreaterThanOrEqual};
    auto got = condition_wire_string(cond, futopt_order(c.market));
    ASSERT_TRUE(got) << c.symbol;
    EXPECT_EQ(got.value(), c.want) << c.symbol;
  }
  // Symbols that are empty, too short or unrecognized come back unchanged. TXFZ4 and the 10-byte
  // TXF18000A4 are rewritten as FITX followed by the rest.
  EXPECT_EQ(convert_futopt_symbol(""), "");
  EXPECT_EQ(convert_futopt_symbol("T"), "T");
  EXPECT_EQ(convert_futopt_symbol("TXFZ4"), "FITXZ4");
  EXPECT_EQ(convert_futopt_symbol("ABCDE"), "ABCDE");
  EXPECT_EQ(convert_futopt_symbol("TXF18000A4"), "FITX18000A4");
  // a split inside a multi-byte character does not stop the conversion
  EXPECT_EQ(convert_futopt_symbol("\xE5\x8F\xB0\xE5\x8F\xB0"), "\xE5\x8F\xB0\xE5\x8F\xB0");
}

TEST(ConditionString, SeparatorsAreRefusedAndListsJoin) {
  struct Case {
    Condition c;
    const char* want;
  };
  // Commas split fields and semicolons split conditions in the wire format, so either one in a
  // sent symbol or trigger value is refused. The error text names the offending parameter.
  const Case cases[] = {
      {{TT::Reference, "23,30", TC::MatchedPrice, "10", Op::GreaterThan},
       "Parameter symbol error, please check document"},
      {{TT::Index, "IX;1", TC::MatchedPrice, "10", Op::GreaterThan}, "Parameter symbol error, please check document"},
      {{TT::Reference, "2330", TC::TotalValue, "1,000", Op::GreaterThan},
       "Parameter trigger_value error, please check document"},
      {{TT::Scheduled, "", TC::Time, "09;10", Op::GreaterThan}, "Parameter trigger_value error, please check document"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(condition_wire_string(c.c, stock_order())), c.want);
  // a Scheduled condition does not send its symbol, so the symbol is not looked at
  Condition timed{TT::Scheduled, "a,b", TC::Time, "091000", Op::GreaterThan};
  EXPECT_TRUE(condition_wire_string(timed, stock_order()));

  // An empty list joins to an empty string. Otherwise each condition's wire string is joined with
  // semicolons, in list order.
  EXPECT_EQ(joined_condition_strings({}, stock_order()).value(), "");
  std::vector<Condition> two{{TT::Reference, "2330", TC::MatchedPrice, "10", Op::GreaterThan}, timed};
  EXPECT_EQ(joined_condition_strings(two, stock_order()).value(), "T,2330,MP,1000,5;N,TIME,TT,091000,5");
}

TEST(ConditionOrderChecks, StockTable) {
  struct Case {
    ConditionOrder o;
    const char* want;  // nullptr: passes
  };
  auto with = [](auto change) {
    ConditionOrder o = stock_order();
    change(o);
    return o;
  };
  // check(ConditionOrder) first requires a non-empty symbol and a quantity of at least 1. That
  // comes before the market's rule, so -5 on Odd reports the minimum. Common then needs a multiple
  // of 1000 no greater than 499000, Odd needs fewer than 1000, and IntradayOdd accepts 999. A
  // Limit price must be present with at most two places, and a Market price must be absent. An
  // UnDefined or UnSupported enum is refused.
  const Case cases[] = {
      {stock_order(), nullptr},
      {with([](auto& o) { o.symbol = ""; }), "Symbol should not be null and empty. Please recheck the symbol input."},
      {with([](auto& o) { o.quantity = 0; }), "Quantity must >= 1, input is 0"},
      {with([](auto& o) {
         o.quantity = -5;
         o.market_type = CMT::Odd;
       }),
       "Quantity must >= 1, input is -5"},
      {with([](auto& o) { o.quantity = 1500; }), "Quantity must be multiply of 1000, input is 1500"},
      {with([](auto& o) { o.quantity = 499000; }), nullptr},
      {with([](auto& o) { o.quantity = 499500; }), "Quantity must be multiply of 1000, input is 499500"},
      {with([](auto& o) { o.quantity = 500000; }), "Quantity must small or equal to 499000, input is 500000"},
      {with([](auto& o) {
         o.quantity = 999;
         o.market_type = CMT::IntradayOdd;
       }),
       nullptr},
      {with([](auto& o) {
         o.quantity = 1000;
         o.market_type = CMT::Odd;
       }),
       "Quantity must < 1000, input is 1000"},
      {with([](auto& o) { o.price = "10.55"; }), nullptr},
      {with([](auto& o) { o.price = "5."; }), nullptr},
      {with([](auto& o) { o.price = ".5"; }), nullptr},
      {with([](auto& o) { o.price = "10.555"; }),
       "Price should be numbers with up to 2 decimal places, input is 10.555"},
      {with([](auto& o) { o.price = "1O"; }), "Price should be numbers with up to 2 decimal places, input is 1O"},
      {with([](auto& o) { o.price = "1.2.3"; }), "Price should be numbers with up to 2 decimal places, input is 1.2.3"},
      {with([](auto& o) { o.price = ""; }), "Price should be numbers with up to 2 decimal places, input is "},
      {with([](auto& o) { o.price = "."; }), "Price should be numbers with up to 2 decimal places, input is ."},
      {with([](auto& o) { o.price.reset(); }), "Must Provide Price"},
      {with([](auto& o) { o.price_type = ConditionPriceType::Market; }), "Price should be empty"},
      {with([](auto& o) {
         o.price_type = ConditionPriceType::Market;
         o.price.reset();
       }),
       nullptr},
      {with([](auto& o) { o.buy_sell = BSAction::UnDefined; }), "No UnSupported or UnDefined type"},
      {with([](auto& o) { o.time_in_force = TimeInForce::UnSupported; }), "No UnSupported or UnDefined type"},
  };
  for (const auto& c : cases) {
    auto s = check(c.o);
    // The quantity is printed with a failing row so the row can be found.
    EXPECT_EQ(s ? std::string("<ok>") : s.error().text(), c.want ? c.want : "<ok>") << c.o.quantity;
  }
}

TEST(ConditionOrderChecks, FutoptTableAndAccounts) {
  struct Case {
    FutOptConditionOrder o;
    const char* want;
  };
  auto with = [](auto change) {
    FutOptConditionOrder o = futopt_order();
    change(o);
    return o;
  };
  // The futures check is looser than the stock one: a three-place price, an undefined buy_sell and
  // a missing lot all pass here, and the builder refuses them later. A lot of 0 still fails the
  // quantity rule, and a negative or malformed price fails the price rule. RangeMarket, like
  // Market, must come without a price.
  const Case cases[] = {
      {with([](auto& o) {
         o.price = "17000.555";
         o.buy_sell = BSAction::UnDefined;
       }),
       nullptr},
      {with([](auto& o) { o.lot.reset(); }), nullptr},
      {with([](auto& o) { o.symbol = ""; }), "Symbol should not be null and empty. Please recheck the symbol input."},
      {with([](auto& o) { o.lot = 0; }), "Quantity must >= 1, input is 0"},
      {with([](auto& o) { o.price = "-1"; }), "Price should be numbers with up to 2 decimal places, input is -1"},
      {with([](auto& o) { o.price = "1..2"; }), "Price should be numbers with up to 2 decimal places, input is 1..2"},
      {with([](auto& o) { o.price.reset(); }), "Must Provide Price"},
      {with([](auto& o) { o.price_type = FutOptConditionPriceType::RangeMarket; }), "Price should be empty"},
  };
  for (const auto& c : cases) {
    auto s = check(c.o);
    EXPECT_EQ(s ? std::string("<ok>") : s.error().text(), c.want ? c.want : "<ok>");
  }
  // check_account_type matches the order's family against the account's third field: a stock order
  // needs a "stock" account and a futures order a "futopt" account. The failure text is the same
  // either way.
  Account stock{"6460", "26", "stock", "n"};
  Account futopt{"F002", "99", "futopt", "n"};
  EXPECT_TRUE(check_account_type(stock_order(), stock));
  EXPECT_EQ(failure(check_account_type(stock_order(), futopt)), "帳號類別錯誤");
  EXPECT_TRUE(check_account_type(futopt_order(), futopt));
  EXPECT_EQ(failure(check_account_type(futopt_order(), stock)), "帳號類別錯誤");
}

TEST(ConditionOrderSupply, KindsAndNumbers) {
  Condition time{TT::Scheduled, "", TC::Time, "091000", Op::GreaterThan};
  Condition value{TT::Reference, "TXFA4", TC::TotalValue, "1", Op::GreaterThan};
  Condition price{TT::Reference, "TXFA4", TC::MatchedPrice, "1", Op::GreaterThan};
  // condition_kind picks the letter from the market and the symbol together, as the wire strings
  // do. A future symbol on FutureNight gives G, an option symbol on OptionNight gives P, and a
  // stock IntradayOdd order gives S.
  EXPECT_EQ(condition_kind(futopt_order(FMT::FutureNight), "TXFA4"), "G");
  EXPECT_EQ(condition_kind(futopt_order(FMT::OptionNight), "TXO18000A4"), "P");
  EXPECT_EQ(condition_kind(futopt_order(FMT::Future), "TXFA4AB"), "F");
  EXPECT_EQ(condition_kind(stock_order(CMT::IntradayOdd), "x"), "S");
  // An empty string means there is no kind number: a single TotalValue condition on a futures
  // order has none. A single Time condition on a futures order shares 2303 with the futures
  // time-slice kind.
  EXPECT_EQ(single_order_kind_no(futopt_order(FMT::Future), value), "");
  EXPECT_EQ(single_order_kind_no(futopt_order(FMT::Future), time), "2303");
  EXPECT_EQ(single_order_kind_no(futopt_order(FMT::Option), price), "3301");
  EXPECT_EQ(multi_order_kind_no(futopt_order(FMT::OptionNight)), "3304");
  EXPECT_EQ(time_slice_order_kind_no(futopt_order(FMT::FutureNight)), "2303");
  EXPECT_EQ(single_order_kind_no(stock_order(), price), "1301");
  EXPECT_EQ(multi_order_kind_no(stock_order(CMT::IntradayOdd)), "1305");
  EXPECT_EQ(time_slice_order_kind_no(stock_order()), "1303");
  // base_condition builds a Reference condition on the order's symbol that triggers on BidPrice,
  // with an empty value and GreaterThan. line_text prints it in a one-line debug form with quoted
  // strings.
  Condition base = base_condition(futopt_order());
  EXPECT_EQ(rec::line_text(base),
            "Condition { market_type: Reference, symbol: \"TXO18000A4\", trigger: BidPrice, trigger_value: \"\", "
            "comparison: GreaterThan }");
}

TEST(ConditionOrderText, MultiLineForms) {
  FutOptConditionOrder f = futopt_order();
  f.price.reset();
  // block_text prints one field per line with four-space indents and trailing commas. Optionals
  // appear as None or as a nested Some( ... ) block, and strings are quoted with inner quotes
  // escaped.
  EXPECT_EQ(rec::block_text(f),
            "FutOptConditionOrder {\n"
            "    market_type: Future,\n"
            "    buy_sell: Sell,\n"
            "    symbol: \"TXO18000A4\",\n"
            "    price_type: Limit,\n"
            "    price: None,\n"
            "    lot: Some(\n"
            "        3,\n"
            "    ),\n"
            "    time_in_force: IOC,\n"
            "    order_type: Close,\n"
            "}");
  EXPECT_EQ(rec::block_text(Condition{TT::Index, "I\"X", TC::Time, "1", Op::LessThan}),
            "Condition {\n"
            "    market_type: Index,\n"
            "    symbol: \"I\\\"X\",\n"
            "    trigger: Time,\n"
            "    trigger_value: \"1\",\n"
            "    comparison: LessThan,\n"
            "}");
}

namespace {

// In the output below, the part of lmor after the double slash becomes IPAddress.
PersonalInfo person() {
  PersonalInfo p;
  p.ptid = "A123456789";
  p.lmor = "web//10.1.2.3";
  return p;
}

// An account lists the unit first and acno second, as the output below shows, then the account
// type that check_account_type compares.
const Account kStock{"6460", "26", "stock", "n"};
const Account kFutopt{"F002", "99", "futopt", "n"};

}  // namespace

TEST(ContractOrder, StockParentGolden) {
  std::vector<Condition> one{{TT::Reference, "2330", TC::MatchedPrice, "10.5", Op::GreaterThanOrEqual}};
  // Arguments are the start date, end date, stop sign, conditions, order, person and account.
  auto r = build_condition_order("2026/01/02", "2026/03/31", StopSign::Partial, one, stock_order(), person(), kStock);
  ASSERT_TRUE(r) << failure(r);
  // Keys in the dump are in sorted order, and optionals that are empty in the text form (brokerId,
  // sc2, si2 and others) are absent from the JSON. The values are derived from the inputs. The
  // price 66.5 becomes 6650 hundredths and 2000 shares become stockNos 2. Partial becomes stopSign
  // P, and the Common market gives leadingCode 01 and marketType T. The person's ptid fills both
  // ID and subscribeUser.
  EXPECT_EQ(contract_order_json(r.value()).dump(),
            R"({"autoCancelMark":"","endDate":"2026/03/31","endTime":"","orderKindNo":"1301","orderLevel":"0",)"
            R"("sc1":"T,2330,MP,1050,1","si1":{"ID":"A123456789","IPAddress":"10.1.2.3","InputMark":"0",)"
            R"("acno":"26","amount":0,"buySell":"B","convertKind":"0","convertValue":0,"dayTradeID":"","diff":0,)"
            R"("leadingCode":"01","marketType":"T","notify":"O","offsetType":" ","orderCond":" ","orderKind":"0",)"
            R"("price":6650,"priceMark":"0","stockNos":2,"stockNosLimit":0,"telNo":0,"ticketID":"2330",)"
            R"("unit":"6460"},"stDate":"2026/01/02","stopSign":"P","subscribeCh":"32802",)"
            R"("subscribeUser":"A123456789"})");
  // text_form lists every field in declaration order, including the empty optionals that the JSON
  // leaves out.
  EXPECT_EQ(text_form(r.value()),
            "ContractOrder { stDate: \"2026/01/02\", endDate: \"2026/03/31\", endTime: \"\", autoCancelMark: \"\", "
            "subscribeCh: \"32802\", subscribeUser: \"A123456789\", stopSign: Partial, orderKindNo: \"1301\", "
            "orderLevel: \"0\", sc1: Some(\"T,2330,MP,1050,1\"), sc2: None, si1: Some(OrderContent { ID: "
            "\"A123456789\", acno: \"26\", brokerId: None, buySell: \"B\", buySell2: None, convertKind: \"0\", "
            "convertValue: 0, offsetType: Some(\" \"), diff: Some(0), gpid: None, gpid2: None, leadingCode: "
            "Some(\"01\"), marketType: \"T\", notify: \"O\", openOffsetKind: None, orderCond: Some(\" \"), "
            "orderKind: Some(\"0\"), price: 6650, priceMark: \"0\", amount: Some(0), stockNos: 2, stockNosLimit: "
            "Some(0), telNo: Some(0), ticketID: \"2330\", ticketID2: None, unit: \"6460\", dayTradeID: Some(\"\"), "
            "IPAddress: \"10.1.2.3\", InputMark: \"0\" }), si2: None }");
}

// A parent order with no conditions, on a night options market at RangeMarket. sc1 is an empty
// string, UntilEnd becomes stopSign N, and the price is 0 with priceMark 8. The 3 lots go to
// stockNos, orderKind is sent as null, and leadingCode is left out.
TEST(ContractOrder, FutoptParentContent) {
  FutOptConditionOrder o = futopt_order(FMT::OptionNight);
  o.price_type = FutOptConditionPriceType::RangeMarket;
  o.price.reset();
  PersonalInfo p = person();
  p.lmor.reset();  // no client address: sent empty
  auto r = build_futopt_condition_order("2026/01/02", "2026/01/02", StopSign::UntilEnd, {}, o, p, kFutopt);
  ASSERT_TRUE(r) << failure(r);
  json j = contract_order_json(r.value());
  // 3304 is the multi-condition kind number for OptionNight, chosen even though the list is empty.
  EXPECT_EQ(j["orderKindNo"], "3304");
  EXPECT_EQ(j["sc1"], "");
  EXPECT_EQ(j["stopSign"], "N");
  EXPECT_FALSE(j.contains("sc2") || j.contains("si2"));
  EXPECT_EQ(j["si1"].dump(),
            R"({"ID":"A123456789","IPAddress":"","InputMark":"0","acno":"99","amount":0,"buySell":"S",)"
            R"("convertKind":"0","convertValue":0,"dayTradeID":"","diff":0,"marketType":"P","notify":"O",)"
            R"("offsetType":" ","openOffsetKind":"1","orderCond":"2","orderKind":null,"price":0,"priceMark":"8",)"
            R"("stockNos":3,"stockNosLimit":0,"telNo":0,"ticketID":"TXO18000A4","unit":"F002"})");
}

TEST(ContractOrder, BuilderFailures) {
  auto stock = [](std::vector<Condition> cs, ConditionOrder o) {
    return failure(build_condition_order("d", "d", StopSign::Full, cs, o, person(), kStock));
  };
  auto futopt = [](std::vector<Condition> cs, FutOptConditionOrder o) {
    return failure(build_futopt_condition_order("d", "d", StopSign::Full, cs, o, person(), kFutopt));
  };
  // b differs from a only by a trailing space, which is enough to make a different symbol. t is a
  // Time condition, which the night futures markets refuse.
  Condition a{TT::Reference, "2330", TC::MatchedPrice, "1", Op::GreaterThan};
  Condition b{TT::Reference, "2330 ", TC::MatchedPrice, "1", Op::GreaterThan};
  Condition t{TT::Scheduled, "2330", TC::Time, "091000", Op::GreaterThan};
  // Every condition in a list must share one symbol.
  EXPECT_EQ(stock({a, b}, stock_order()), "多條件的 symbol 要相同");
  EXPECT_EQ(futopt({a, t}, futopt_order(FMT::FutureNight)), "Time Condition Not Support FutureNight or OptionNight");
  EXPECT_EQ(futopt({a, t}, futopt_order(FMT::Future)), "<ok>");
  // For this list, the symbol mismatch is reported ahead of the night-market Time refusal.
  EXPECT_EQ(futopt({b, t, a}, futopt_order(FMT::FutureNight)), "多條件的 symbol 要相同");

  // what would be cut or dropped is refused instead
  FutOptConditionOrder no_lot = futopt_order();
  // The builder refuses what the futures check let through: a missing lot, a third decimal place,
  // and a price beyond the 32-bit hundredths range.
  no_lot.lot.reset();
  EXPECT_EQ(futopt({a}, no_lot), "need lot value");
  FutOptConditionOrder fine = futopt_order();
  fine.price = "17000.555";
  EXPECT_EQ(futopt({a}, fine), "Parameter price error, please check document");
  fine.price = "30000000";
  EXPECT_EQ(futopt({a}, fine), "Parameter price error, please check document");
  ConditionOrder lots = stock_order();
  lots.quantity = 2500;
  // 2500 shares is not a whole number of 1000-share lots, so the builder refuses it instead of
  // cutting it to 2.
  EXPECT_EQ(stock({a}, lots), "Parameter quantity error, please check document");
  FutOptConditionOrder undefined = futopt_order();
  undefined.time_in_force = TimeInForce::UnDefined;
  // An UnDefined time_in_force is refused with the same text the checks use.
  EXPECT_EQ(futopt({a}, undefined), "No UnSupported or UnDefined type");
  Condition comma{TT::Reference, "2330", TC::MatchedPrice, "1,5", Op::GreaterThan};
  // A comma inside a trigger value is refused here, as in condition_wire_string.
  EXPECT_EQ(stock({comma}, stock_order()), "Parameter trigger_value error, please check document");
}

TEST(OrderContent, StockMarketsAndFutureSymbols) {
  ConditionOrder odd = stock_order(CMT::IntradayOdd);
  odd.quantity = 500;
  odd.price_type = ConditionPriceType::Market;
  odd.price.reset();
  // On IntradayOdd the content carries leadingCode 03 and the quantity as shares (500), not lots.
  // A Market order sends price 0 with priceMark 1.
  auto c = build_order_content(odd).value();
  EXPECT_EQ(c.leadingCode, "03");
  EXPECT_EQ(c.stockNos, 500);
  EXPECT_EQ(c.price, 0);
  EXPECT_EQ(c.priceMark, "1");
  FutOptConditionOrder fut = futopt_order(FMT::Future);
  // The content symbol expands a current-year futures code the same way the wire string does.
  fut.symbol = "TXFA" + std::to_string(this_year() % 10);
  EXPECT_EQ(futopt_content_symbol(fut), "FITX" + std::to_string(this_year()) + "01");
  const std::string neither = std::to_string((this_year() + 2) % 10);
  fut.symbol = "TXF18000A" + neither;  // a futures market splits as a future even at 10 bytes
  EXPECT_EQ(futopt_content_symbol(fut), "TXF18000A" + neither);
  // On an option market the same symbol is converted with the FITX prefix. A two-character symbol
  // stays as it is.
  fut.market_type = FMT::Option;
  EXPECT_EQ(futopt_content_symbol(fut), "FITX18000A" + neither);
  fut.symbol = "A4";
  EXPECT_EQ(futopt_content_symbol(fut), "A4");
}

TEST(ConditionReply, ReadsAndUnwraps) {
  // The result member may be named SmartOrderDTResponse, and extra members are ignored. Unwrapping
  // with replyCode 0 yields the parsed result holding the GUID.
  auto placed = read_condition_result(json::parse(R"({"SmartOrderDTResponse":{"GUID":"abc"},"reply":)"
                                                  R"({"replyCode":"0","advisory":"ok"},"x":1})"));
  ASSERT_TRUE(placed);
  EXPECT_EQ(unwrap_condition_result(placed.value()).value().GUID, "abc");

  // The array form is [result, reply]. An empty result object leaves GUID unset, and the reply may
  // itself be an array of code and advisory.
  auto empty = read_condition_result(json::parse(R"([{}, ["0", "ok"]])"));
  ASSERT_TRUE(empty);
  auto none = unwrap_condition_result(empty.value()).value();
  EXPECT_FALSE(none.GUID);
  EXPECT_EQ(rec::block_text(none), "ConditionOrderResult {\n    guid: None,\n}");
  EXPECT_EQ(rec::block_text(ConditionOrderResult{"g\"1"}), "ConditionOrderResult {\n    guid: \"g\\\"1\",\n}");

  auto refused = read_condition_result(json::parse(R"({"SmartOrderResponse":["g1"],"reply":["1","X"]})"));
  EXPECT_EQ(failure(unwrap_condition_result(refused.value())), "X");
  // Only a code of exactly "0" succeeds. "00", a leading blank and an empty code all fail, with
  // the advisory as the error text.
  for (const char* code : {"00", " 0", ""}) {
    ConditionResult r{{"g"}, {code, "no"}};
    EXPECT_EQ(failure(unwrap_condition_result(r)), "no") << code;
  }
  // A cancel reply needs only reply; other members are ignored.
  auto cancel = read_cancel_result(json::parse(R"({"extra":[1],"reply":{"replyCode":"0","advisory":"a"}})"));
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel.value().reply.advisory, "a");
}

TEST(ConditionReply, ErrorTexts) {
  struct Case {
    int reader;  // 0 ConditionResult, 1 CancelResult, 2 Reply
    const char* body;
    const char* want;
  };
  // Each reader reports errors in the same pattern: duplicate or missing fields by name, wrong
  // types with what was found and what was expected, and arrays with a wrong count.
  // SmartOrderResponse and SmartOrder2Response count as one field, so giving both is a duplicate.
  // SmartOrderAPIResponse is taken as that field, so only reply is reported missing. An array
  // longer than the struct reports that fewer elements were expected.
  const Case cases[] = {
      {0, R"({"SmartOrderResponse":{},"SmartOrder2Response":{},"reply":["0",""]})",
       "duplicate field `SmartOrderResponse`"},
      {0, R"({"reply":["0",""]})", "missing field `SmartOrderResponse`"},
      {0, R"({"SmartOrderAPIResponse":{}})", "missing field `reply`"},
      {0, R"({"SmartOrderResponse":null,"reply":["0",""]})",
       "invalid type: null, expected struct ConditionOrderResult"},
      {0, R"({"SmartOrderResponse":{"GUID":5},"reply":["0",""]})", "invalid type: integer `5`, expected a string"},
      {0, R"([["g1"]])", "invalid length 1, expected struct ConditionResult with 2 elements"},
      {0, R"([[], ["0",""]])", "invalid length 0, expected struct ConditionOrderResult with 1 element"},
      {0, R"([["g1"], ["0",""], 3])", "invalid length 3, expected fewer elements in array"},
      {0, R"("x")", "invalid type: string \"x\", expected struct ConditionResult"},
      {1, R"({})", "missing field `reply`"},
      {1, R"([])", "invalid length 0, expected struct CancelResult with 1 element"},
      {1, R"(true)", "invalid type: boolean `true`, expected struct CancelResult"},
      {2, R"({"replyCode":0,"advisory":""})", "invalid type: integer `0`, expected a string"},
      {2, R"(["0"])", "invalid length 1, expected struct Reply with 2 elements"},
      {2, R"({"replyCode":"0"})", "missing field `advisory`"},
      {2, R"(1.5)", "invalid type: floating point `1.5`, expected struct Reply"},
  };
  for (const auto& c : cases) {
    json v = json::parse(c.body);
    // reader chooses which of the three readers parses the body.
    std::string got = c.reader == 0   ? failure(read_condition_result(v))
                      : c.reader == 1 ? failure(read_cancel_result(v))
                                      : failure(read_reply(v));
    EXPECT_EQ(got, c.want) << c.body;
  }
}
