/*
 * Tests the trading enums in both directions: their underlying values, names and member counts,
 * the string codes written into request JSON, the mapping from integer reply codes back to
 * members, and the JSON readers built on that mapping. Requests and replies use separate tables,
 * so one member can have different codes in each; for example FutOptOrderType::Auto is written as
 * "6" but read back from 2. Codes with no known member are not treated as errors. They become an
 * UnSupported or UnDefined member, with an info message. The readers reject only values that are
 * not integers in the i64 range.
 */
#include "vorel/types/trading_enums.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "vorel/models/utils/enum_readers.hpp"

using namespace vorel;
using namespace vorel::models;
using nlohmann::json;

// The static_asserts fail the build, not the test run, if a member is inserted, removed or
// reordered ahead of the checked one, since each value must equal the member's position.
TEST(TradingEnums, ValuesArePositionsInTheMemberList) {
  static_assert(static_cast<int>(BSAction::UnDefined) == 3);
  static_assert(static_cast<int>(MarketType::EmgOdd) == 5);
  static_assert(static_cast<int>(Oxtp::EstimateMargin) == 6);
  static_assert(static_cast<int>(StockType::EtfAndEtn) == 2);
  // These pin the underlying types: Oxtp and CallPut must stay one byte wide and BSAction four, so
  // changing an enum's base type breaks here first.
  static_assert(sizeof(Oxtp) == 1 && sizeof(CallPut) == 1 && sizeof(BSAction) == 4);
  static_assert(member_count<Oxtp>() == 9 && member_count<StockType>() == 3 && member_count<MarketType>() == 8);
  EXPECT_EQ(member_name(FutOptOrderType::FdayTrade), "FdayTrade");
  EXPECT_EQ(member_name(StockType::CovertBond), "CovertBond");
  EXPECT_EQ(member_name(TimeInForce::UnDefined), "UnDefined");
  EXPECT_EQ(enum_name<FutOptMarketType>(), "FutOptMarketType");
  // A value with no member, here 9, gives an empty name rather than failing or reading past the
  // list.
  EXPECT_EQ(member_name(static_cast<BSAction>(9)), "");
}

// Each case builds its json from the enum through its JSON conversion. The expected code shows
// that several members can share one code: Odd, IntradayOdd and EmgOdd all write "20", and Common
// and Emg both write "0". UnSupported and UnDefined write their own names instead of a code.
TEST(TradingEnums, RequestCodes) {
  struct Case {
    json written;
    const char* code;
  };
  const Case cases[] = {
      {BSAction::Buy, "1"},
      {BSAction::Sell, "2"},
      {BSAction::UnSupported, "UnSupported"},
      {TimeInForce::ROD, "0"},
      {TimeInForce::FOK, "10"},
      {TimeInForce::IOC, "20"},
      {TimeInForce::UnDefined, "UnDefined"},
      {OrderType::Stock, "0"},
      {OrderType::Margin, "3"},
      {OrderType::Short, "4"},
      {OrderType::SBL, "6"},
      {OrderType::DayTrade, "10"},
      {FutOptOrderType::New, "0"},
      {FutOptOrderType::Close, "1"},
      {FutOptOrderType::Auto, "6"},
      {FutOptOrderType::FdayTrade, "4"},
      {PriceType::Limit, "0"},
      {PriceType::Market, "10"},
      {PriceType::LimitUp, "1"},
      {PriceType::LimitDown, "2"},
      {PriceType::Reference, "21"},
      {FutOptPriceType::RangeMarket, "15"},
      {FutOptPriceType::Reference, "21"},
      {MarketType::Common, "0"},
      {MarketType::Fixing, "30"},
      {MarketType::Odd, "20"},
      {MarketType::IntradayOdd, "20"},
      {MarketType::Emg, "0"},
      {MarketType::EmgOdd, "20"},
      {MarketType::UnDefined, "UnDefined"},
      {FutOptMarketType::Future, "1"},
      {FutOptMarketType::Option, "2"},
      {FutOptMarketType::FutureNight, "31"},
      {FutOptMarketType::OptionNight, "32"},
      {Oxtp::NewOrder, "0"},
      {Oxtp::ModifyPrice, "15"},
      {Oxtp::ModifyQuantity, "20"},
      {Oxtp::CancelOrder, "30"},
      {Oxtp::BatchOrderList, "120"},
      {Oxtp::BatchOrderDetail, "100"},
      {Oxtp::EstimateMargin, "600"},
      {Oxtp::UnSupported, "UnSupported"},
      {CallPut::Call, "1"},
      {CallPut::Put, "2"},
      {CallPut::UnDefined, "UnDefined"},
  };
  for (const auto& c : cases) {
    // Always a JSON string, never a number.
    ASSERT_TRUE(c.written.is_string()) << c.written.dump();
    EXPECT_EQ(c.written.get<std::string>(), c.code);
  }
  // The write helpers append to the string and do not clear it. Each code goes in quoted, with no
  // separator, so "2" followed by "10" gives "\"2\"\"10\"".
  std::string text;
  write_bs_action_code(text, BSAction::Sell);
  write_order_type_code(text, OrderType::DayTrade);
  EXPECT_EQ(text, "\"2\"\"10\"");
}

// The dump is compared with keys in alphabetical order ("lino" first) although "losh" was inserted
// first, because nlohmann::json's default object type is a sorted std::map.
TEST(TradingEnums, StockOrderBodyWritesCodesAsStrings) {
  json body = {{"losh", BSAction::Sell},
               {"txpt", PriceType::Market},
               {"txcn", TimeInForce::IOC},
               {"txtr", OrderType::DayTrade},
               {"lino", MarketType::Common}};
  EXPECT_EQ(body.dump(), R"({"lino":"0","losh":"2","txcn":"20","txpt":"10","txtr":"10"})");
}

template <class E>
struct ReplyCase {
  std::int64_t code;
  E member;
  const char* info;  // nullptr: nothing logged
};

template <class E, class F>
void check_reply_codes(F from_code, std::initializer_list<ReplyCase<E>> cases) {
  for (const auto& c : cases) {
    auto r = from_code(c.code);
    EXPECT_EQ(r.member, c.member) << c.code;
    if (c.info)
      EXPECT_EQ(r.info.value_or("<none>"), c.info) << c.code;
    else
      EXPECT_FALSE(r.info) << c.code;
  }
}

// Unknown codes split into two fallbacks, each with its own message: "<code>, parse <Enum>
// UnSupported Enum" or "<code>, parse <Enum> Undefined Enum". Which fallback a code gets is fixed
// per enum. For example, PriceType reads 1 and 2 as LimitUp and LimitDown, while FutOptPriceType
// reports them as UnSupported. CallPut has no UnSupported fallback here, so both 0 and 7 become
// UnDefined.
TEST(TradingEnums, ReplyCodes) {
  check_reply_codes<BSAction>(bs_action_from_code,
                              {{1, BSAction::Buy, nullptr},
                               {2, BSAction::Sell, nullptr},
                               {3, BSAction::UnSupported, "3, parse BSAction UnSupported Enum"},
                               {11, BSAction::UnSupported, "11, parse BSAction UnSupported Enum"},
                               {12, BSAction::UnSupported, "12, parse BSAction UnSupported Enum"},
                               {101, BSAction::UnSupported, "101, parse BSAction UnSupported Enum"},
                               {102, BSAction::UnSupported, "102, parse BSAction UnSupported Enum"},
                               {0, BSAction::UnDefined, "0, parse BSAction Undefined Enum"},
                               {-1, BSAction::UnDefined, "-1, parse BSAction Undefined Enum"}});
  check_reply_codes<TimeInForce>(time_in_force_from_code,
                                 {{0, TimeInForce::ROD, nullptr},
                                  {10, TimeInForce::FOK, nullptr},
                                  {20, TimeInForce::IOC, nullptr},
                                  {100, TimeInForce::UnSupported, "100, parse TimeInForce UnSupported Enum"},
                                  {1, TimeInForce::UnDefined, "1, parse TimeInForce Undefined Enum"}});
  check_reply_codes<OrderType>(order_type_from_code,
                               {{0, OrderType::Stock, nullptr},
                                {3, OrderType::Margin, nullptr},
                                {4, OrderType::Short, nullptr},
                                {6, OrderType::SBL, nullptr},
                                {10, OrderType::DayTrade, nullptr},
                                {5, OrderType::UnSupported, "5, parse OrderType UnSupported Enum"},
                                {13, OrderType::UnSupported, "13, parse OrderType UnSupported Enum"},
                                {14, OrderType::UnSupported, "14, parse OrderType UnSupported Enum"},
                                {1, OrderType::UnDefined, "1, parse OrderType Undefined Enum"}});
  // Reply code 2 is Auto here, while Auto is written as "6" in requests. A reply of 6 therefore
  // falls to UnDefined.
  check_reply_codes<FutOptOrderType>(futopt_order_type_from_code,
                                     {{0, FutOptOrderType::New, nullptr},
                                      {1, FutOptOrderType::Close, nullptr},
                                      {2, FutOptOrderType::Auto, nullptr},
                                      {4, FutOptOrderType::FdayTrade, nullptr},
                                      {3, FutOptOrderType::UnSupported, "3, parse FutOptOrderType UnSupported Enum"},
                                      {9, FutOptOrderType::UnSupported, "9, parse FutOptOrderType UnSupported Enum"},
                                      {6, FutOptOrderType::UnDefined, "6, parse FutOptOrderType Undefined Enum"}});
  check_reply_codes<PriceType>(price_type_from_code,
                               {{0, PriceType::Limit, nullptr},
                                {10, PriceType::Market, nullptr},
                                {1, PriceType::LimitUp, nullptr},
                                {2, PriceType::LimitDown, nullptr},
                                {21, PriceType::Reference, nullptr},
                                {15, PriceType::UnSupported, "15, parse PriceType UnSupported Enum"},
                                {40, PriceType::UnSupported, "40, parse PriceType UnSupported Enum"},
                                {41, PriceType::UnSupported, "41, parse PriceType UnSupported Enum"},
                                {20, PriceType::UnDefined, "20, parse PriceType Undefined Enum"}});
  check_reply_codes<FutOptPriceType>(futopt_price_type_from_code,
                                     {{0, FutOptPriceType::Limit, nullptr},
                                      {10, FutOptPriceType::Market, nullptr},
                                      {15, FutOptPriceType::RangeMarket, nullptr},
                                      {21, FutOptPriceType::Reference, nullptr},
                                      {1, FutOptPriceType::UnSupported, "1, parse FutOptPriceType UnSupported Enum"},
                                      {2, FutOptPriceType::UnSupported, "2, parse FutOptPriceType UnSupported Enum"},
                                      {40, FutOptPriceType::UnSupported, "40, parse FutOptPriceType UnSupported Enum"},
                                      {41, FutOptPriceType::UnSupported, "41, parse FutOptPriceType UnSupported Enum"},
                                      {3, FutOptPriceType::UnDefined, "3, parse FutOptPriceType Undefined Enum"}});
  check_reply_codes<CallPut>(call_put_from_code, {{1, CallPut::Call, nullptr},
                                                  {2, CallPut::Put, nullptr},
                                                  {0, CallPut::UnDefined, "0, parse CallPut Undefined Enum"},
                                                  {7, CallPut::UnDefined, "7, parse CallPut Undefined Enum"}});
}

// The readers accept a JSON integer only and report failure through a status rather than throwing.
// An integer in range but without a member, such as -1, still succeeds and yields UnDefined.
TEST(TradingEnums, ReadersTakeOnlyIntegersInI64) {
  BSAction side{};
  EXPECT_TRUE(parse_bs_action(json(2), side).ok());
  EXPECT_EQ(side, BSAction::Sell);
  EXPECT_TRUE(parse_bs_action(json(-1), side).ok());
  EXPECT_EQ(side, BSAction::UnDefined);

  struct Bad {
    json value;
    const char* text;
  };
  // The error texts follow one format that names the JSON type and value. 9223372036854775808 is
  // one past the largest i64. nlohmann stores it as an unsigned integer, so it is rejected as an
  // invalid value, not an invalid type.
  const Bad bad[] = {
      {json("1"), "invalid type: string \"1\", expected i64"},
      {json(1.0), "invalid type: floating point `1.0`, expected i64"},
      {json(nullptr), "invalid type: null, expected i64"},
      {json(true), "invalid type: boolean `true`, expected i64"},
      {json::parse("9223372036854775808"), "invalid value: integer `9223372036854775808`, expected i64"},
  };
  for (const auto& b : bad) {
    auto s = parse_bs_action(b.value, side);
    ASSERT_FALSE(s.ok()) << b.value.dump();
    EXPECT_EQ(s.error().text(), b.text);
  }

  // The optional readers take null as no value.
  std::optional<BSAction> opt = BSAction::Buy;
  EXPECT_TRUE(parse_opt_bs_action(json(nullptr), opt).ok());
  EXPECT_FALSE(opt);
  // The optional reader maps an integer through the same reply table, so 2 gives Auto.
  std::optional<FutOptOrderType> fo;
  EXPECT_TRUE(parse_opt_futopt_order_type(json(2), fo).ok());
  EXPECT_EQ(fo, FutOptOrderType::Auto);
  FutOptOrderType req{};
  // The required reader, unlike the optional one, fails on null.
  EXPECT_FALSE(parse_futopt_order_type(json(nullptr), req).ok());
  OrderType ot{};
  EXPECT_EQ(parse_order_type(json("0"), ot).error().text(), "invalid type: string \"0\", expected i64");
}

// The strict and lenient CallPut readers differ on 0: strict gives UnSupported, lenient gives
// UnDefined. Strict also fails on any other code without a member, such as 3 or -1, with "<code>
// parse CallPut to Enum error". Wrong JSON types get the same text as the other readers.
TEST(TradingEnums, CallPutStrictAndLenient) {
  std::optional<CallPut> cp;
  ASSERT_TRUE(parse_opt_call_put_strict(json(0), cp).ok());
  EXPECT_EQ(cp, CallPut::UnSupported);
  ASSERT_TRUE(parse_opt_call_put(json(0), cp).ok());
  EXPECT_EQ(cp, CallPut::UnDefined);
  ASSERT_TRUE(parse_opt_call_put_strict(json(2), cp).ok());
  EXPECT_EQ(cp, CallPut::Put);
  ASSERT_TRUE(parse_opt_call_put_strict(json(nullptr), cp).ok());
  EXPECT_FALSE(cp);

  auto s = parse_opt_call_put_strict(json(3), cp);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().text(), "3 parse CallPut to Enum error");
  s = parse_opt_call_put_strict(json(-1), cp);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().text(), "-1 parse CallPut to Enum error");
  EXPECT_EQ(parse_opt_call_put_strict(json(1.0), cp).error().text(),
            "invalid type: floating point `1.0`, expected i64");
}
