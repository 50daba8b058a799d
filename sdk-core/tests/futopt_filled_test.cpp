/*
 * Checks how a futures/options fill is decoded, either from a pushed message or from a history
 * reply, and how it prints. futopt_filled_from_value accepts an object, where keys outside kKeys
 * are tolerated, or a positional array in kKeys order. parse_futopt_filled_list reads the rows at
 * XBFTXFILS.XBFTXFILS and decodes each one the same way. The fixture is a two-leg option fill, and
 * required_only strips it down to a single-leg fill with no optional fields. The tests pin the
 * decoded text, the optional trailing fields, the reader's error texts, and which reply shapes
 * count as empty.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "vorel/models/futopt/filled.hpp"

using namespace vorel;
using namespace vorel::models::futopt;
using nlohmann::json;

namespace {

// A fill of a two-leg options order, as pushed (message keys next to the fill's own).
json spread_fill() {
  return json::parse(R"({
    "date": "2023/09/15", "comp": 6460, "sett": "1234567", "comm": "x0001", "symb": "TXO", "losh": 1,
    "txtr": 0, "txse": "000001", "clor": "From2Py", "fxse": "00000000001", "agpr": 20890, "agsh": 2,
    "fxpr": 20.5, "fxtm": "10:31:00.931", "exdt": 202310, "stpr": 20500, "capu": 1, "sesy": "TXO",
    "seed": 202311, "sesp": 20600, "secp": 2, "sels": 2, "txen": "x", "tten": "y", "txec": "", "ttck": ""
  })");
}

// Array order of the 22 fields. as_array takes the first n of them, so a shorter array drops the
// trailing fields.
const std::vector<std::string> kKeys = {"date", "comp", "sett", "comm", "symb", "losh", "txtr", "txse",
                                        "clor", "fxse", "agpr", "agsh", "fxpr", "fxtm", "exdt", "stpr",
                                        "capu", "sesy", "seed", "sesp", "secp", "sels"};

json as_array(const json& o, std::size_t n = 22) {
  json a = json::array();
  for (std::size_t i = 0; i < n; ++i) a.push_back(o.contains(kKeys[i]) ? o.at(kKeys[i]) : json(nullptr));
  return a;
}

// Removes the optional fields and the message-only keys. What remains decodes, and removing date
// or fxtm from it makes decoding fail.
json required_only() {
  json o = spread_fill();
  for (const char* k :
       {"txse", "clor", "exdt", "stpr", "capu", "sesy", "seed", "sesp", "secp", "sels", "txen", "tten", "txec", "ttck"})
    o.erase(k);
  return o;
}

json with(json base, const json& extra) {
  base.update(extra);
  return base;
}

// Returns "ok" on success, so a single string comparison covers both outcomes.
std::string decoded_or_error(const json& v) {
  auto r = futopt_filled_from_value(v);
  return r ? std::string("ok") : r.error().text();
}

// stpr 20500 and sesp 20600 are divided by ten. losh 1 is Buy, txtr 0 is New, capu 1 is Call, secp
// 2 is Put and sels 2 is Sell. comp becomes text and agpr becomes a double.
const char* kSpreadText =
    "FutOptFilledData { date: \"2023/09/15\", branch_no: \"6460\", account: \"1234567\", order_no: \"x0001\", "
    "symbol: \"TXO\", buy_sell: Buy, order_type: New, seq_no: \"000001\", user_def: \"From2Py\", filled_no: "
    "\"00000000001\", filled_avg_price: 20890.0, filled_lot: 2, filled_price: 20.5, filled_time: \"10:31:00.931\", "
    "expiry_date: \"202310\", strike_price: 2050, call_put: Call, symbol_leg2: \"TXO\", expiry_date_leg2: "
    "\"202311\", strike_price_leg2: 2060, call_put_leg2: Put, buy_sell_leg2: Sell }";

}  // namespace

TEST(FutOptFilled, FixtureInObjectAndArrayForm) {
  for (const json& v : {spread_fill(), as_array(spread_fill())}) {
    auto r = futopt_filled_from_value(v);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(futopt_filled_text(*r), kSpreadText);
  }
  // 18 elements: the last four leg-2 fields are absent.
  auto short_form = futopt_filled_from_value(as_array(spread_fill(), 18));
  ASSERT_TRUE(short_form);
  EXPECT_EQ(short_form->symbol_leg2, "TXO");
  EXPECT_FALSE(short_form->expiry_date_leg2);
  EXPECT_FALSE(short_form->strike_price_leg2);
  EXPECT_FALSE(short_form->call_put_leg2);
  EXPECT_FALSE(short_form->buy_sell_leg2);

  // With the optional fields gone, the text shows None for each of them.
  auto single = futopt_filled_from_value(required_only());
  ASSERT_TRUE(single);
  EXPECT_NE(futopt_filled_text(*single).find("seq_no: None, user_def: None,"), std::string::npos);
  EXPECT_NE(futopt_filled_text(*single).find("strike_price: None, call_put: None, symbol_leg2: None,"),
            std::string::npos);
}

TEST(FutOptFilled, MalformedInputsGiveTheReaderTexts) {
  json o = required_only();
  json no_date = required_only();
  no_date.erase("date");
  json too_long = as_array(spread_fill());
  too_long.push_back(1);
  // As with position rows, numeric fields refuse strings, agsh refuses 2147483648 as past the i32
  // range, and capu 3 fails. A 15-element array is reported as length 17.
  struct Case {
    json v;
    std::string want;
  } cases[] = {
      {json("x"), "invalid type: string \"x\", expected struct FutOptFilledData"},
      {as_array(spread_fill(), 13), "invalid length 13, expected struct FutOptFilledData with 22 elements"},
      {as_array(spread_fill(), 15), "invalid length 17, expected struct FutOptFilledData with 22 elements"},
      {too_long, "invalid length 23, expected fewer elements in array"},
      {with(no_date, {{"DATE", "x"}, {"dates", "x"}}), "missing field `date`"},
      {with(o, {{"comp", "6460"}}), "invalid type: string \"6460\", expected f64"},
      {with(o, {{"exdt", "202404"}}), "invalid type: string \"202404\", expected i64"},
      {with(o, {{"stpr", "15"}}), "invalid type: string \"15\", expected f64"},
      {with(o, {{"capu", 3}}), "3 parse CallPut to Enum error"},
      {with(o, {{"agsh", 2147483648LL}}), "invalid value: integer `2147483648`, expected i32"},
      {with(o, {{"fxtm", nullptr}}), "invalid type: null, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(decoded_or_error(c.v), c.want) << c.v.dump();

  // comp accepts a non-whole number and keeps it as text "6460.5". stpr 15 becomes 1.5, capu 0 and
  // losh 7 fall back to UnSupported and UnDefined, a negative lot is kept, and a null clor leaves
  // user_def empty.
  auto lenient = futopt_filled_from_value(
      with(o, {{"comp", 6460.5}, {"stpr", 15}, {"capu", 0}, {"losh", 7}, {"agsh", -1}, {"clor", nullptr}}));
  ASSERT_TRUE(lenient);
  EXPECT_EQ(lenient->branch_no, "6460.5");
  EXPECT_EQ(lenient->strike_price, 1.5);
  EXPECT_EQ(lenient->call_put, CallPut::UnSupported);
  EXPECT_EQ(lenient->buy_sell, BSAction::UnDefined);
  EXPECT_EQ(lenient->filled_lot, -1);
  EXPECT_FALSE(lenient->user_def);
}

// In the history reply a bad row gives ResponseParseError, unlike the position list. The expected
// text is compared with the err member of the SdkError.
TEST(FutOptFilled, HistoryReply) {
  json bad_second = required_only();
  bad_second.erase("fxtm");
  struct Case {
    json reply;
    std::optional<SdkError::Kind> error;
    std::size_t rows;
    std::string text;
  } cases[] = {
      {{{"XBFTXFILS", {{"XBFTXFILS", {spread_fill(), required_only()}}}}}, std::nullopt, 2, ""},
      {{{"XBFTXFILS", {{"XBFTXFILS", json::array()}}}}, std::nullopt, 0, ""},
      {json::object(), SdkError::Kind::EmptyTargetResponseError, 0, ""},
      {{{"XBFTXFILS", nullptr}}, SdkError::Kind::EmptyTargetResponseError, 0, ""},
      {{{"XBFTXFILS", json::object()}}, SdkError::Kind::EmptyTargetResponseError, 0, ""},
      {{{"XBFTXFILS", {{"XBFTXFILS", {spread_fill(), bad_second}}}}},
       SdkError::Kind::ResponseParseError,
       0,
       "missing field `fxtm`"},
      // A list that is not an array finds nothing, as on the stock side.
      {{{"XBFTXFILS", {{"XBFTXFILS", 5}}}}, SdkError::Kind::EmptyTargetResponseError, 0, ""},
      // A body that is not the envelope is a failure, never an empty history.
      {json("body"), SdkError::Kind::ResponseParseError, 0,
       "invalid type: string \"body\", expected struct FilledDataResponse"},
      {json::array(), SdkError::Kind::ResponseParseError, 0,
       "invalid length 0, expected struct FilledDataResponse with 1 element"},
  };
  for (const auto& c : cases) {
    auto r = parse_futopt_filled_list(c.reply);
    if (!c.error) {
      ASSERT_TRUE(r) << c.reply.dump();
      EXPECT_EQ(r->size(), c.rows);
      continue;
    }
    ASSERT_FALSE(r) << c.reply.dump();
    EXPECT_EQ(r.error().sdk_error()->kind, *c.error) << c.reply.dump();
    // Text is compared only for cases that give one.
    if (!c.text.empty()) {
      EXPECT_EQ(r.error().sdk_error()->err, c.text);
    }
  }
}
