/*
 * Tests the stock fill and batch-result decoders. filled_from_value turns one row into FilledData,
 * whether the row is a keyed object or a positional array. parse_filled_response and
 * parse_batch_list_response first unwrap a nested reply envelope, then decode each row. Each test
 * mutates a copy of one fixture row and pins the exact error text each fault gives. A wrapper
 * around that text tells row and envelope failures apart from the bare per-row text. text_form and
 * debug_text are checked against their full printed layouts.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "vorel/models/stock/batch.hpp"
#include "vorel/models/stock/filled.hpp"

namespace {

using nlohmann::json;
using namespace vorel;
using namespace vorel::models::stock;

// A fill as pushed (message keys beside the record keys) and as listed in the fill history.
const char* kFill = R"({"date": "2024/03/05", "comp": 6460, "sett": "9809789", "comm": "x0012", "symb": "2330",
  "losh": 1, "txtr": 0, "txse": "000317", "fxse": "00000042", "agpr": 500, "agsh": 1000, "fxpr": 500.25,
  "fxtm": "10:01:02.345", "clor": "abc", "txen": "", "txec": "", "ttck": "1"})";

// Fixes the positional order of the array form: index 0 is date through index 13 is clor. The
// extra keys txen, txec and ttck have no position, so array_form drops them.
const char* kKeys[] = {"date", "comp", "sett", "comm", "symb", "losh", "txtr",
                       "txse", "fxse", "agpr", "agsh", "fxpr", "fxtm", "clor"};

// A key missing from the object becomes null at its index rather than shortening the array. The
// array length therefore only changes in tests that erase or append elements directly.
json array_form(const json& row) {
  json a = json::array();
  for (const char* k : kKeys) a.push_back(row.contains(k) ? row.at(k) : json(nullptr));
  return a;
}

// The rows sit under XBFTXFILS twice, with an empty TAStatus object beside the outer key. Decoding
// succeeds with it present, so that key is not treated as part of the row list.
json history(json rows) { return json{{"XBFTXFILS", {{"XBFTXFILS", std::move(rows)}}}, {"TAStatus", json::object()}}; }

// Pins the key-to-field mapping of kFill. The number comp 6460 becomes the string "6460", losh 1
// becomes Buy, txtr 0 becomes Stock, agpr 500 reads as 500.0 and agsh becomes filled_qty.
void expect_fixture(const FilledData& f) {
  EXPECT_EQ(f.date, "2024/03/05");
  EXPECT_EQ(f.branch_no, "6460");
  EXPECT_EQ(f.account, "9809789");
  EXPECT_EQ(f.order_no, "x0012");
  EXPECT_EQ(f.stock_no, "2330");
  EXPECT_EQ(f.buy_sell, BSAction::Buy);
  EXPECT_EQ(f.order_type, OrderType::Stock);
  EXPECT_EQ(f.seq_no, "000317");
  EXPECT_EQ(f.filled_no, "00000042");
  EXPECT_EQ(f.filled_avg_price, 500.0);
  EXPECT_EQ(f.filled_qty, 1000);
  EXPECT_EQ(f.filled_price, 500.25);
  EXPECT_EQ(f.filled_time, "10:01:02.345");
  EXPECT_EQ(f.user_def, "abc");
}

// The object and array forms must decode to identical records. Removing txse and clor then shows
// that these two fields are optional and decode to nullopt when absent.
TEST(StockFilled, DecodesObjectAndArrayForms) {
  const json row = json::parse(kFill);
  auto f = filled_from_value(row);
  ASSERT_TRUE(f) << f.error().text();
  expect_fixture(f.value());
  auto a = filled_from_value(array_form(row));
  ASSERT_TRUE(a) << a.error().text();
  expect_fixture(a.value());

  json bare = row;
  bare.erase("txse");
  bare.erase("clor");
  auto b = filled_from_value(bare);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->seq_no, std::nullopt);
  EXPECT_EQ(b->user_def, std::nullopt);
  // Null in the array positions of the two optional fields reads as absent.
  auto bn = filled_from_value(array_form(bare));
  ASSERT_TRUE(bn) << bn.error().text();
  EXPECT_EQ(bn->seq_no, std::nullopt);
}

// Each case breaks one thing in an otherwise valid row and checks the bare text filled_from_value
// reports, so any change in the decoder's wording fails here.
TEST(StockFilled, MalformedRows) {
  const json row = json::parse(kFill);
  auto with = [&](const char* key, json v) {
    json j = row;
    j[key] = std::move(v);
    return j;
  };
  // a13 drops clor and a15 appends one element, covering both length paths. Only the too-short
  // message names the expected count of 14.
  json a13 = array_form(row);
  a13.erase(13);
  json a15 = array_form(row);
  a15.push_back(1);
  // date is required, unlike txse and clor, so null at its index is a type error rather than an
  // absent value.
  json null_date = array_form(row);
  null_date[0] = nullptr;
  json no_fxse = row;
  no_fxse.erase("fxse");
  // comp must be numeric even though it ends up in a string field. agsh must be an integer that
  // fits i32: 1000.0 fails as a float, and 2^31 = 2147483648 fails as an out-of-range value rather
  // than a type error.
  const std::pair<json, std::string> cases[] = {
      {with("txse", 12), "invalid type: integer `12`, expected a string"},
      {with("comp", "6460"), "invalid type: string \"6460\", expected f64"},
      {with("agpr", "500"), "invalid type: string \"500\", expected f64"},
      {with("agsh", 1000.0), "invalid type: floating point `1000.0`, expected i32"},
      {with("agsh", 2147483648LL), "invalid value: integer `2147483648`, expected i32"},
      {with("losh", "1"), "invalid type: string \"1\", expected i64"},
      {with("fxtm", nullptr), "invalid type: null, expected a string"},
      {no_fxse, "missing field `fxse`"},
      {a13, "invalid length 13, expected struct FilledData with 14 elements"},
      {a15, "invalid length 15, expected fewer elements in array"},
      {null_date, "invalid type: null, expected a string"},
      {json(true), "invalid type: boolean `true`, expected struct FilledData"},
  };
  for (const auto& [value, error] : cases) {
    auto f = filled_from_value(value);
    ASSERT_FALSE(f) << value.dump();
    EXPECT_EQ(f.error().text(), error) << value.dump();
  }
}

// Out-of-range values are kept rather than rejected. A negative quantity passes through, codes 3
// and 14 map to UnSupported, and codes 7 and 99 map to UnDefined.
TEST(StockFilled, KeptValues) {
  json row = json::parse(kFill);
  row["agsh"] = -1;
  row["losh"] = 3;
  row["txtr"] = 14;
  auto f = filled_from_value(row);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->filled_qty, -1);
  EXPECT_EQ(f->buy_sell, BSAction::UnSupported);
  EXPECT_EQ(f->order_type, OrderType::UnSupported);
  row["losh"] = 7;
  row["txtr"] = 99;
  f = filled_from_value(row);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->buy_sell, BSAction::UnDefined);
  EXPECT_EQ(f->order_type, OrderType::UnDefined);
}

// One history reply may mix object and array rows. Row order is preserved, as the second row's
// filled_no 00000043 shows.
TEST(StockFilled, HistoryReply) {
  const json row = json::parse(kFill);
  json second = row;
  second["fxse"] = "00000043";
  auto two = parse_filled_response(history({row, array_form(second)}));
  ASSERT_TRUE(two) << two.error().text();
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[0].filled_no, "00000042");
  EXPECT_EQ((*two)[1].filled_no, "00000043");

  // An envelope with an empty row list is a success with no fills, unlike the no-data cases
  // further down.
  auto empty = parse_filled_response(history(json::array()));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  // Not even the envelope: a failure with the decoding text, never an empty history.
  const std::pair<json, std::string> not_envelopes[] = {
      {json::array({1, 2}), "invalid length 2, expected fewer elements in array"},
      {json("x"), "invalid type: string \"x\", expected struct FilledResponse"},
  };
  for (const auto& [body, reason] : not_envelopes) {
    auto r = parse_filled_response(body);
    ASSERT_FALSE(r) << body.dump();
    EXPECT_EQ(r.error().text(), "回傳格式解析失敗: 原因 " + reason + " 請洽所屬營業員");
  }
  // A one-element array is the positional form of the envelope, its single element standing for
  // the XBFTXFILS field. The two-element array above fails as too long.
  auto one_element = parse_filled_response(json::array({{{"XBFTXFILS", {row}}}}));
  ASSERT_TRUE(one_element) << one_element.error().text();
  EXPECT_EQ(one_element->size(), 1u);

  // These envelopes decode, but none yields a row list: the key is missing, null, an empty object
  // or a string, or the inner value is an object. Each gives the no-data text rather than a parse
  // failure or an empty list.
  for (const json& body : {json::object(), json{{"XBFTXFILS", nullptr}}, json{{"XBFTXFILS", json::object()}},
                           json{{"XBFTXFILS", "x"}}, history(json::object())}) {
    auto r = parse_filled_response(body);
    ASSERT_FALSE(r) << body.dump();
    EXPECT_EQ(r.error().text(), "查無資料") << body.dump();
  }

  // One bad row fails the whole reply, with no partial list. The reason is that row's own decoding
  // text inside the wrapper.
  json bad = row;
  bad.erase("fxse");
  auto failed = parse_filled_response(history({row, bad}));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "回傳格式解析失敗: 原因 missing field `fxse` 請洽所屬營業員");
}

// With clor erased, user_def prints as None. Whole floats keep a trailing .0, a small value prints
// as 5e-5, and 1234.5 prints as a plain decimal.
TEST(StockFilled, TextForm) {
  json row = json::parse(kFill);
  row.erase("clor");
  auto f = filled_from_value(row);
  ASSERT_TRUE(f);
  EXPECT_EQ(text_form(f.value()), R"(FilledData {
    date: "2024/03/05",
    branch_no: "6460",
    account: "9809789",
    order_no: "x0012",
    stock_no: "2330",
    buy_sell: Buy,
    order_type: Stock,
    seq_no: "000317",
    filled_no: "00000042",
    filled_avg_price: 500.0,
    filled_qty: 1000,
    filled_price: 500.25,
    filled_time: "10:01:02.345",
    user_def: None,
})");
  FilledData small = f.value();
  small.filled_avg_price = 0.00005;
  EXPECT_NE(text_form(small).find("filled_avg_price: 5e-5,"), std::string::npos);
  small.filled_avg_price = 1234.5;
  EXPECT_NE(text_form(small).find("filled_avg_price: 1234.5,"), std::string::npos);
}

// Unknown keys such as extra are ignored. The array form has five positions: _oxtp, date, comp,
// sett, txse. Both rows must decode to the same BatchResult.
TEST(StockBatchResult, ListReply) {
  const json row = json::parse(R"({"_oxtp": 120, "date": "2024/03/05", "comp": 6460, "sett": "26",
                                   "txse": "0001", "extra": [1, {"x": null}]})");
  const json as_array = json::parse(R"([120, "2024/03/05", 6460, "26", "0001"])");
  auto r = parse_batch_list_response(json{{"XBFTXORDS", {{"XBFTXORDS", {row, as_array}}}}});
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->size(), 2u);
  for (const auto& b : *r) {
    EXPECT_EQ(b.function_type, 120);
    EXPECT_EQ(b.date, "2024/03/05");
    EXPECT_EQ(b.branch_no, "6460");
    EXPECT_EQ(b.account, "26");
    EXPECT_EQ(b.batch_seq_no, "0001");
  }
  // text_form gives the indented multi-line layout with trailing commas. debug_text gives a single
  // line with no comma before the closing brace.
  EXPECT_EQ(text_form(r->front()), R"(BatchResult {
    function_type: 120,
    date: "2024/03/05",
    branch_no: "6460",
    account: "26",
    batch_seq_no: "0001",
})");
  EXPECT_EQ(
      debug_text(r->front()),
      R"(BatchResult { function_type: 120, date: "2024/03/05", branch_no: "6460", account: "26", batch_seq_no: "0001" })");

  // Unlike the fill history, a batch reply with no XBFTXORDS key is an empty success, not a
  // no-data error.
  auto none = parse_batch_list_response(json{{"TAStatus", json::object()}});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  auto empty = parse_batch_list_response(json{{"XBFTXORDS", {{"XBFTXORDS", json::array()}}}});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(StockBatchResult, MalformedRows) {
  // comp 6460.5 is valid here. The fraction is kept, and branch_no becomes "6460.5", as the last
  // check shows.
  const json row = json::parse(R"({"_oxtp": 120, "date": "d", "comp": 6460.5, "sett": "26", "txse": "1"})");
  auto with = [&](const char* key, json v) {
    json j = row;
    j[key] = std::move(v);
    return j;
  };
  auto without = [&](std::initializer_list<const char*> keys) {
    json j = row;
    for (auto k : keys) j.erase(k);
    return j;
  };
  // With both date and _oxtp missing, _oxtp is reported, the one earlier in positional order.
  // _oxtp must be an integer within i32, so 1.5 and 3000000000 both fail.
  const std::pair<json, std::string> cases[] = {
      {without({"txse"}), "missing field `txse`"},
      {without({"date", "_oxtp"}), "missing field `_oxtp`"},
      {with("comp", "6460"), "invalid type: string \"6460\", expected f64"},
      {with("_oxtp", 1.5), "invalid type: floating point `1.5`, expected i32"},
      {with("_oxtp", 3000000000LL), "invalid value: integer `3000000000`, expected i32"},
      {with("date", nullptr), "invalid type: null, expected a string"},
      {json::parse(R"([120, "d", 1])"), "invalid length 3, expected struct BatchResult with 5 elements"},
      {json::parse(R"([120, "d", 1, "s", "t", 6])"), "invalid length 6, expected fewer elements in array"},
      {json(1), "invalid type: integer `1`, expected struct BatchResult"},
  };
  for (const auto& [value, error] : cases) {
    // Each bad value follows a good row. Batch row failures come back inside the parse-failure
    // wrapper.
    auto r = parse_batch_list_response(json{{"XBFTXORDS", {{"XBFTXORDS", {row, value}}}}});
    ASSERT_FALSE(r) << value.dump();
    EXPECT_EQ(r.error().text(), "回傳格式解析失敗: 原因 " + error + " 請洽所屬營業員") << value.dump();
  }
  // A single object where the list belongs is a wrapped type error. The fill history instead
  // treats an inner object as no-data.
  auto not_list = parse_batch_list_response(json{{"XBFTXORDS", {{"XBFTXORDS", row}}}});
  ASSERT_FALSE(not_list);
  EXPECT_EQ(not_list.error().text(), "回傳格式解析失敗: 原因 invalid type: map, expected a sequence 請洽所屬營業員");
  auto fractional = parse_batch_list_response(json{{"XBFTXORDS", {{"XBFTXORDS", {row}}}}});
  ASSERT_TRUE(fractional);
  EXPECT_EQ(fractional->front().branch_no, "6460.5");
}

}  // namespace
