/*
 * Checks how a futures/options position list reply is decoded into Position values and how a
 * Position prints. Every test builds its reply with reply() and decodes it with
 * parse_single_position_response. one() wraps a single row and returns either the first Position
 * or the error. A row may be a JSON object or a positional array. as_array turns an object into
 * array form by walking kKeys in order, so kKeys must follow the decoder's field order. The tests
 * cover derived amounts, enumeration codes, error texts for bad rows and bad bodies, and the text
 * form.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "vorel/models/futopt/account/position.hpp"

namespace {

using nlohmann::json;
using namespace vorel;
using namespace vorel::models::futopt;

// Positional order of the 29 row fields. as_array depends on it, and the short-array case cuts it
// at index 7, just before "stpr".
const char* const kKeys[] = {"date",     "comp",     "sett",     "coli",    "comm",    "symb",    "exdt",    "stpr",
                             "capu",     "losh",     "pric",     "lots",    "polt",    "ortr",    "curr500", "jocd360",
                             "jodo360",  "joco360",  "jodo500",  "joco500", "jocr500", "jodr500", "jocv500", "jodv500",
                             "jodo1060", "joco1060", "jocd1060", "jodo70",  "joco70"};

// Full fixture used by most tests. "OBBPOSIT" is an extra key that decoding tolerates, and the
// "jocd" market prices are kept as text.
json position_row() {
  return json::parse(R"({"date": "2024/03/05", "comp": 15901, "sett": 1234567, "coli": 1, "comm": "x0001",
    "symb": "TXO", "exdt": 202404, "stpr": 163000, "capu": 1, "losh": 2, "pric": 125.5, "lots": 3, "polt": 2,
    "ortr": 2, "curr500": "TWD", "jocd360": "20500.0000", "jodo360": 1000, "joco360": 400, "jodo500": 1000,
    "joco500": 64000, "jocr500": 49000, "jodr500": 0, "jocv500": 47000, "jodv500": 500, "jodo1060": 9,
    "joco1060": 1, "jocd1060": "20521.0000", "jodo70": 150, "joco70": 50, "OBBPOSIT": [1]})");
}

json as_array(const json& row) {
  json a = json::array();
  // Keys missing from the object become null, so an optional field reads as absent in either form.
  for (const char* k : kKeys) a.push_back(row.contains(k) ? row[k] : json(nullptr));
  return a;
}

// The rows sit two levels deep: {"OBBPOSITS": {"OBBPOSITS": rows}}.
json reply(json rows) { return json{{"OBBPOSITS", {{"OBBPOSITS", std::move(rows)}}}}; }

// Decodes a one-row reply. An error for the list is passed on unchanged; otherwise row 0 is
// returned.
Result<Position> one(const json& row) {
  auto r = parse_single_position_response(reply(json::array({row})));
  if (!r) return std::move(r).error();
  return (*r)[0];
}

TEST(FutoptPosition, DecodesObjectAndArrayRowsAlike) {
  auto r = parse_single_position_response(reply({position_row(), as_array(position_row())}));
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->size(), 2u);
  for (const Position& p : *r) {
    EXPECT_EQ(p.date, "2024/03/05");
    // Numeric branch and account codes become text with no decimal part: 15901 gives "15901".
    EXPECT_EQ(p.branch_no, "15901");
    EXPECT_EQ(p.account, "1234567");
    EXPECT_EQ(p.position_kind, 1);
    EXPECT_EQ(p.order_no, "x0001");
    EXPECT_EQ(p.symbol, "TXO");
    EXPECT_EQ(p.expiry_date, "202404");
    // stpr is divided by ten, so 163000 becomes 16300.0. capu 1 maps to Call, losh 2 to Sell and
    // ortr 2 to Auto.
    EXPECT_EQ(p.strike_price, 16300.0);
    EXPECT_EQ(p.call_put, CallPut::Call);
    EXPECT_EQ(p.buy_sell, BSAction::Sell);
    EXPECT_EQ(p.price, 125.5);
    EXPECT_EQ(p.orig_lots, 3);
    EXPECT_EQ(p.tradable_lot, 2);
    EXPECT_EQ(p.order_type, FutOptOrderType::Auto);
    EXPECT_EQ(p.currency, "TWD");
    EXPECT_DOUBLE_EQ(p.profit_or_loss, 600.0);  // the 360 pair wins over the 1060 pair
    EXPECT_EQ(p.market_price, "20521.0000");    // jocd1060 wins over jocd360
    // Each amount is the difference of a pair: initial 64000 - 1000 (joco500 - jodo500),
    // maintenance 49000 - 0 (jocr500 - jodr500), clearing 47000 - 500 (jocv500 - jodv500), premium
    // 150 - 50 (jodo70 - joco70), and profit 1000 - 400 (jodo360 - joco360).
    EXPECT_DOUBLE_EQ(p.initial_margin, 63000.0);
    EXPECT_DOUBLE_EQ(p.maintenance_margin, 49000.0);
    EXPECT_DOUBLE_EQ(p.clearing_margin, 46500.0);
    EXPECT_DOUBLE_EQ(p.premium, 100.0);
  }
}

// Leaving optional keys out and setting them to null must give the same result, in object and
// array form. Optional fields come out empty, amounts come out 0, and the market price is the text
// "0.0".
TEST(FutoptPosition, OptionalKeysAbsentOrNullReadAlike) {
  json minimal = {{"date", "d"}, {"comp", 1}, {"sett", 2}, {"coli", 0}, {"comm", "c"},
                  {"symb", "s"}, {"exdt", 3}, {"losh", 1}, {"lots", 1}, {"polt", 1}};
  // Same row, with every other kKeys entry set to an explicit null.
  json nulls = minimal;
  for (const char* k : kKeys)
    if (!nulls.contains(k)) nulls[k] = nullptr;
  for (const json& row : {minimal, nulls, as_array(nulls)}) {
    auto p = one(row);
    ASSERT_TRUE(p) << p.error().text();
    EXPECT_EQ(p->strike_price, std::nullopt);
    EXPECT_EQ(p->call_put, std::nullopt);
    EXPECT_EQ(p->price, std::nullopt);
    EXPECT_EQ(p->order_type, std::nullopt);
    EXPECT_EQ(p->currency, std::nullopt);
    EXPECT_EQ(p->profit_or_loss, 0.0);
    EXPECT_EQ(p->market_price, "0.0");
    EXPECT_EQ(p->initial_margin, 0.0);
    EXPECT_EQ(p->premium, 0.0);
  }
  // An array may end before the defaulted strike and call/put, but "losh" after them is required.
  json short_row = as_array(minimal);
  // Keeps indices 0 to 6 (date through exdt). The array therefore stops before stpr and capu,
  // which default, and before losh, which does not.
  short_row.erase(short_row.begin() + 7, short_row.end());
  auto r = one(short_row);
  ASSERT_FALSE(r);
  // The reported length is 9 although the array holds 7 elements; 29 is the size of kKeys.
  EXPECT_EQ(r.error().text(), "invalid length 9, expected struct PositionInner with 29 elements");
}

// Each case overwrites keys of the full fixture, then checks which pair each derived amount is
// taken from and how missing halves are filled in.
TEST(FutoptPosition, ConversionRules) {
  struct Case {
    json changes;
    double profit_or_loss;
    std::string market_price;
    double initial_margin;
    double premium;
  };
  // With joco360 null, the 1060 pair gives 9 - 1 = 8. In the last case, a null joco500 leaves 0 -
  // 1000 = -1000 and a null jodo70 leaves 0 - 50 = -50: a missing half counts as zero and does not
  // void the amount.
  const std::vector<Case> cases = {
      // The 360 pair is incomplete, so the 1060 pair is used whole.
      {{{"joco360", nullptr}}, 8.0, "20521.0000", 63000.0, 100.0},
      // Neither pair complete.
      {{{"joco360", nullptr}, {"joco1060", nullptr}}, 0.0, "20521.0000", 63000.0, 100.0},
      // Market price falls back to jocd360; absent margin and premium halves count as 0 alone.
      {{{"jocd1060", nullptr}, {"joco500", nullptr}, {"jodo70", nullptr}}, 600.0, "20500.0000", -1000.0, -50.0},
  };
  for (const auto& c : cases) {
    json row = position_row();
    // Values in changes replace the fixture's values, and a null stays an explicit null.
    for (auto& [k, v] : c.changes.items()) row[k] = v;
    auto p = one(row);
    ASSERT_TRUE(p) << p.error().text();
    EXPECT_DOUBLE_EQ(p->profit_or_loss, c.profit_or_loss) << c.changes.dump();
    EXPECT_EQ(p->market_price, c.market_price) << c.changes.dump();
    EXPECT_DOUBLE_EQ(p->initial_margin, c.initial_margin) << c.changes.dump();
    EXPECT_DOUBLE_EQ(p->premium, c.premium) << c.changes.dump();
  }
}

// Unknown codes decode to a fallback value instead of failing: losh 102 gives UnSupported but 7
// gives UnDefined, and ortr 9 gives UnSupported. A null ortr leaves order_type empty. capu 3 and
// -1 still fail, as the next test shows.
TEST(FutoptPosition, EnumerationCodes) {
  auto with = [](const char* key, json v) {
    json row = position_row();
    row[key] = std::move(v);
    return one(row);
  };
  EXPECT_EQ(with("capu", 0)->call_put, CallPut::UnSupported);
  EXPECT_EQ(with("capu", 2)->call_put, CallPut::Put);
  EXPECT_EQ(with("losh", 102)->buy_sell, BSAction::UnSupported);
  EXPECT_EQ(with("losh", 7)->buy_sell, BSAction::UnDefined);
  EXPECT_EQ(with("ortr", 4)->order_type, FutOptOrderType::FdayTrade);
  EXPECT_EQ(with("ortr", 9)->order_type, FutOptOrderType::UnSupported);
  EXPECT_EQ(with("ortr", nullptr)->order_type, std::nullopt);
}

// One bad row placed between two good rows fails the whole list, with kind OtherError and the
// decoder's own text.
TEST(FutoptPosition, MalformedRowsFailTheWholeListWithTheDecodingText) {
  auto with = [](const char* key, json value) {
    json row = position_row();
    row[key] = std::move(value);
    return row;
  };
  auto without = [](const char* key) {
    json row = position_row();
    row.erase(key);
    return row;
  };
  // Array form with a 30th element, one past the 29 fields.
  json long_row = as_array(position_row());
  long_row.push_back(nullptr);
  // Numeric fields refuse strings, so "15901" fails for comp. Integer fields refuse floating
  // values even when whole (2.0, 5.0), and 2147483648 overflows the i32 of coli.
  const std::vector<std::pair<json, std::string>> cases = {
      {with("comp", "15901"), "invalid type: string \"15901\", expected f64"},
      {with("capu", 3), "3 parse CallPut to Enum error"},
      {with("capu", -1), "-1 parse CallPut to Enum error"},
      {with("lots", 2.0), "invalid type: floating point `2.0`, expected i64"},
      {with("coli", 5.0), "invalid type: floating point `5.0`, expected i32"},
      {with("coli", 2147483648LL), "invalid value: integer `2147483648`, expected i32"},
      {with("date", nullptr), "invalid type: null, expected a string"},
      {with("pric", "1"), "invalid type: string \"1\", expected f64"},
      {without("polt"), "missing field `polt`"},
      // A refused value is reported before a missing key.
      {[&] {
         // symb gets the wrong type and date is removed; the type error is the one reported.
         json row = with("symb", 1);
         row.erase("date");
         return row;
       }(),
       "invalid type: integer `1`, expected a string"},
      {long_row, "invalid length 30, expected fewer elements in array"},
      {json(true), "invalid type: boolean `true`, expected struct PositionInner"},
  };
  for (const auto& [bad, text] : cases) {
    // The bad row sits in the middle, so the failure cannot come from checking only the first or
    // last row.
    auto r = parse_single_position_response(reply({position_row(), bad, position_row()}));
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().sdk_error()->kind, SdkError::Kind::OtherError);
    EXPECT_EQ(r.error().text(), text);
  }
}

// A body with no list, a null list, an object in place of the list, or a list that is not an array
// gives EmptyTargetResponseError with the fixed no-data text. Only a real empty array decodes, to
// an empty result.
TEST(FutoptPosition, ListMemberMissingNullNoListOrEmpty) {
  for (const json& body : {json::object(), reply(nullptr), reply(json::object()), reply("rows"), reply(1)}) {
    auto r = parse_single_position_response(body);
    ASSERT_FALSE(r) << body.dump();
    EXPECT_EQ(r.error().sdk_error()->kind, SdkError::Kind::EmptyTargetResponseError);
    EXPECT_EQ(r.error().text(), "查無資料");
  }
  auto empty = parse_single_position_response(reply(json::array()));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

// The text form writes fields in declaration order, escapes quotes in strings and writes None for
// an empty optional. Plain doubles keep a trailing ".0" (16300.0), while the optional strike price
// prints as 16300, and 1e16 stays in exponent form.
TEST(FutoptPosition, TextForm) {
  Position p = one(position_row()).value();
  p.profit_or_loss = 16300.0;
  p.premium = 1e16;
  p.currency.reset();
  p.symbol = "T\"X";
  EXPECT_EQ(text_form(p),
            "Position {\n"
            "    date: \"2024/03/05\",\n"
            "    branch_no: \"15901\",\n"
            "    account: \"1234567\",\n"
            "    position_kind: 1,\n"
            "    order_no: \"x0001\",\n"
            "    symbol: \"T\\\"X\",\n"
            "    expiry_date: \"202404\",\n"
            "    strike_price: 16300,\n"
            "    call_put: Call,\n"
            "    buy_sell: Sell,\n"
            "    price: 125.5,\n"
            "    orig_lots: 3,\n"
            "    tradable_lot: 2,\n"
            "    order_type: Auto,\n"
            "    currency: None,\n"
            "    profit_or_loss: 16300.0,\n"
            "    market_price: \"20521.0000\",\n"
            "    initial_margin: 63000.0,\n"
            "    maintenance_margin: 49000.0,\n"
            "    clearing_margin: 46500.0,\n"
            "    premium: 1e16,\n"
            "}");
}

}  // namespace
