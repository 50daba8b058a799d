/*
 * Tests how gateway order reports are decoded into OrderResult. A report arrives either as a keyed
 * object or as a positional array. order_result_from_value turns wire codes into typed fields,
 * derives market type, status, last time and error message, and reads an optional change history.
 * Failures are compared as exact text that names the value found and the type expected. kReport
 * and array_form supply one fixture in both shapes, which expect_fixture checks field by field.
 * The reply parsers unwrap the XBFTXORD and XBFTXORDS envelopes and wrap decode failures in a
 * fixed message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "vorel/models/stock/order_result.hpp"

namespace {

using nlohmann::json;
using namespace vorel;
using namespace vorel::models::stock;

// A limit buy accepted and then reduced by 1000 shares, as the gateway reports it.
const char* kReport = R"({
  "_oxtp": 0, "domn": 1, "date": "2024/03/05", "lino": 0, "sess": 0, "txse": "000317", "comp": 6460,
  "sett": "9809789", "comm": "x0012", "asty": 1, "mark": "TAI", "symb": "2330", "losh": 1, "txpt": 0,
  "txpr": 66, "txsh": 2000, "txcn": 0, "txst": 10, "ttst": 10, "txtr": 0, "ttpt": 0, "txvp": 66.5,
  "txun": 1000, "txvs": 1000, "txex": 0, "txem": 1234.5, "ttov": 2000, "ttor": 66, "clor": "abc",
  "tttm": "10:01:02.345", "txtm": "09:00:01.000", "ttec": null, "txec": "",
  "ttck": "ignored", "XBFTXSTTS": {"XBFTXSTTS": [
    {"tttp": 20, "tttm": "10:01:02.345", "ttov": 2000, "ttva": 1000, "ttor": 66, "ttra": 66, "ttst": 10, "ttec": null}
  ]}})";

// Lays out the report's values in array order: 34 keys, with XBFTXSTTS last. A key the object
// lacks becomes null at its position, so every later element stays at its index.
json array_form(const json& report) {
  json a = json::array();
  for (const char* k :
       {"_oxtp", "domn", "date", "lino", "sess", "txse", "comp", "sett", "comm", "asty",     "mark", "symb",
        "losh",  "txpt", "txpr", "txsh", "txcn", "txst", "ttst", "txtr", "ttpt", "txvp",     "txun", "txvs",
        "txex",  "txem", "ttov", "ttor", "clor", "tttm", "txtm", "ttec", "txec", "XBFTXSTTS"})
    a.push_back(report.contains(k) ? report.at(k) : json(nullptr));
  return a;
}

// Pins down the mapping of each code in kReport. Number comp 6460 becomes text "6460", losh 1 is
// Buy, txpt 0 is Limit, and lino 0 with sess 0 is Common. txem 1234.5 rounds to 1235, a nonzero
// txst means not a pre-order, tttm wins as last time, and an empty txec wins over a null ttec.
void expect_fixture(const OrderResult& r) {
  EXPECT_EQ(r.function_type, 0);
  EXPECT_EQ(r.date, "2024/03/05");
  EXPECT_EQ(r.seq_no, "000317");
  EXPECT_EQ(r.branch_no, "6460");
  EXPECT_EQ(r.account, "9809789");
  EXPECT_EQ(r.order_no, "x0012");
  EXPECT_EQ(r.asset_type, 1);
  EXPECT_EQ(r.market, "TAI");
  EXPECT_EQ(r.market_type, MarketType::Common);
  EXPECT_EQ(r.stock_no, "2330");
  EXPECT_EQ(r.buy_sell, BSAction::Buy);
  EXPECT_EQ(r.price_type, PriceType::Limit);
  EXPECT_EQ(r.price, 66.0);
  EXPECT_EQ(r.quantity, 2000);
  EXPECT_EQ(r.time_in_force, TimeInForce::ROD);
  EXPECT_EQ(r.order_type, OrderType::Stock);
  EXPECT_FALSE(r.is_pre_order);
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(r.after_price_type, PriceType::Limit);
  EXPECT_EQ(r.after_price, 66.5);
  EXPECT_EQ(r.unit, 1000);
  EXPECT_EQ(r.after_qty, 1000);
  EXPECT_EQ(r.filled_qty, 0);
  EXPECT_EQ(r.filled_money, 1235);
  EXPECT_EQ(r.before_qty, 2000);
  EXPECT_EQ(r.before_price, 66.0);
  EXPECT_EQ(r.user_def, "abc");
  EXPECT_EQ(r.last_time, "10:01:02.345");
  EXPECT_EQ(r.error_message, "");
  ASSERT_TRUE(r.details);
  ASSERT_EQ(r.details->size(), 1u);
  // The one history row has type 20, so ttor and ttra pass through as prices (66 and 66).
  // filled_money stays empty because only type 50 fills it.
  const OrderDetail& d = r.details->front();
  EXPECT_EQ(d.function_type, 20);
  EXPECT_EQ(d.modified_time, "10:01:02.345");
  EXPECT_EQ(d.before_qty, 2000);
  EXPECT_EQ(d.after_qty, 1000);
  EXPECT_EQ(d.before_price, 66.0);
  EXPECT_EQ(d.after_price, 66.0);
  EXPECT_EQ(d.filled_money, std::nullopt);
  EXPECT_EQ(d.status, 10);
  EXPECT_EQ(d.err_msg, std::nullopt);
}

// Both shapes must decode to the identical record.
TEST(StockOrderResult, DecodesObjectAndArrayForms) {
  const json report = json::parse(kReport);
  auto r = order_result_from_value(report);
  ASSERT_TRUE(r) << r.error().text();
  expect_fixture(r.value());

  auto a = order_result_from_value(array_form(report));
  ASSERT_TRUE(a) << a.error().text();
  expect_fixture(a.value());

  // The change history is the one element an array may leave out.
  json short_array = array_form(report);
  // Drops the last element, the history, leaving 33 elements. The decoder accepts this, while 32
  // or 35 elements fail below.
  short_array.erase(short_array.size() - 1);
  auto s = order_result_from_value(short_array);
  ASSERT_TRUE(s) << s.error().text();
  EXPECT_EQ(s->details, std::nullopt);
}

// Only domn, date, txse, comp and sett are required. With no lino the market type is UnSupported,
// and with neither tttm nor txtm last_time is empty text rather than absent.
TEST(StockOrderResult, MinimalReport) {
  auto r = order_result_from_value(
      json::parse(R"({"domn": 1, "date": "2024/03/05", "txse": "1", "comp": 6460, "sett": "26"})"));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->branch_no, "6460");
  EXPECT_EQ(r->market_type, MarketType::UnSupported);  // no board or session code
  EXPECT_EQ(r->stock_no, std::nullopt);
  EXPECT_EQ(r->status, std::nullopt);
  EXPECT_EQ(r->last_time, "");
  EXPECT_EQ(r->details, std::nullopt);
  EXPECT_EQ(r->error_message, std::nullopt);
}

TEST(StockOrderResult, MalformedReports) {
  // Holds just the five required fields, so each case adds or removes exactly one fault.
  const json base = json::parse(R"({"domn": 1, "date": "d", "txse": "1", "comp": 6460, "sett": "26"})");
  struct Case {
    const char* what;
    json value;
    std::string error;
  };
  // with replaces one key, without removes keys, and patched merges several keys, overwriting the
  // ones already present.
  auto with = [&](const char* key, json v) {
    json j = base;
    j[key] = std::move(v);
    return j;
  };
  auto without = [&](std::initializer_list<const char*> keys) {
    json j = base;
    for (auto k : keys) j.erase(k);
    return j;
  };
  auto patched = [](json j, const json& extra) {
    j.update(extra);
    return j;
  };
  // Erases index 33 before 32 so the second erase still removes an element from the original
  // layout. The result is 32 elements, one short of the shortest accepted length.
  json a32 = array_form(base);
  a32.erase(33);
  a32.erase(32);
  json a35 = array_form(base);
  a35.push_back(nullptr);
  // Whole-valued floats are refused for integer fields (1000.0 for txsh), and comp must be a
  // number even though it is stored as text. Among several faults, the reported one is the key
  // that sorts first by bytes: json objects keep keys in sorted order, and "_oxtp" sorts before
  // "comp" and "date". Missing fields are reported in declaration order, and keys are
  // case-sensitive.
  const Case cases[] = {
      {"comp as text", with("comp", "6460"), "invalid type: string \"6460\", expected f64"},
      {"sett as number", with("sett", 26), "invalid type: integer `26`, expected a string"},
      {"txem as text", with("txem", "12"), "invalid type: string \"12\", expected f64"},
      {"txsh as float", with("txsh", 1000.0), "invalid type: floating point `1000.0`, expected i64"},
      {"txst out of i32", with("txst", 2147483648LL), "invalid value: integer `2147483648`, expected i32"},
      {"losh as text", with("losh", "1"), "invalid type: string \"1\", expected i64"},
      {"date null", with("date", nullptr), "invalid type: null, expected a string"},
      {"first key in byte order decides", patched(base, {{"date", 5}, {"comp", "y"}, {"_oxtp", "x"}}),
       "invalid type: string \"x\", expected i32"},
      {"missing date", without({"date"}), "missing field `date`"},
      {"missing in declaration order", without({"sett", "domn", "comp"}), "missing field `domn`"},
      {"Date is not date", patched(without({"date"}), {{"Date", "d"}}), "missing field `date`"},
      {"32 elements", a32, "invalid length 32, expected struct OrderResultHidden with 34 elements"},
      {"35 elements", a35, "invalid length 35, expected fewer elements in array"},
      {"a string", json("report"), "invalid type: string \"report\", expected struct OrderResultHidden"},
  };
  for (const auto& c : cases) {
    auto r = order_result_from_value(c.value);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().text(), c.error) << c.what;
  }
}

TEST(StockOrderResult, ReadsKeptValues) {
  // comp is fractional here to show that the branch text keeps the decimal, "6460.5".
  const json base = json::parse(R"({"domn": 1, "date": "d", "txse": "1", "comp": 6460.5, "sett": "26"})");
  auto read = [&](const char* key, json v) {
    json j = base;
    j[key] = std::move(v);
    auto r = order_result_from_value(j);
    EXPECT_TRUE(r) << key << ": " << r.error().text();
    return r.ok() ? r.value() : OrderResult{};
  };
  // Quantity is 64-bit, so 2^31 fits. An integer txpr is accepted as a price.
  EXPECT_EQ(read("txsh", 2147483648LL).quantity, 2147483648LL);
  EXPECT_EQ(read("txpr", 66).price, 66.0);
  // txem is rounded half away from zero, saturated at the int64 limits for huge values, and absent
  // when null.
  EXPECT_EQ(read("txem", -0.5).filled_money, -1);
  EXPECT_EQ(read("txem", 12).filled_money, 12);
  EXPECT_EQ(read("txem", 1e300).filled_money, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(read("txem", -1e300).filled_money, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(read("txem", nullptr).filled_money, std::nullopt);
  // An out-of-range side code gives UnSupported for 3 and UnDefined for 99.
  EXPECT_EQ(read("losh", 3).buy_sell, BSAction::UnSupported);
  EXPECT_EQ(read("losh", 99).buy_sell, BSAction::UnDefined);
  EXPECT_EQ(read("comp", 6460.5).branch_no, "6460.5");
  // The value tree keeps the last of a repeated key.
  auto r = order_result_from_value(json::parse(R"({"domn": 1, "date": "d", "txse": "1", "comp": 1, "sett": "2",
                                                  "ttst": 30, "ttst": 14})"));
  ASSERT_TRUE(r);
  // The kept value is 14, and a ttst of 14 is reported as status 4.
  EXPECT_EQ(r->status, 4);
}

// XBFTXSTTS is read as an object holding an XBFTXSTTS array, or as an array whose first element is
// the row array. When it is absent or null, details is empty. Any other content, including a bare
// row array or a single bad row, drops the whole history but keeps the report.
TEST(StockOrderResult, DetailWrapper) {
  const std::string good_row = R"({"tttm": "t", "tttp": 10, "ttor": 1.5, "ttra": 2.5})";
  struct Case {
    std::string xbftxstts;
    std::optional<std::size_t> rows;
  };
  const Case cases[] = {
      {R"({"XBFTXSTTS": []})", 0},
      {R"({"XBFTXSTTS": [)" + good_row + "," + good_row + "]}", 2},
      {"[[" + good_row + "]]", 1},
      {R"({})", std::nullopt},
      {R"({"XBFTXSTTS": null})", std::nullopt},
      {"[null]", std::nullopt},
      {"null", std::nullopt},
      // Present but unreadable: the report stays, without its history (an Error line names it).
      {"[" + good_row + "]", std::nullopt},
      {R"({"XBFTXSTTS": [)" + good_row + R"(, {"tttp": 10}]})", std::nullopt},
      {R"({"XBFTXSTTS": [{"tttm": "t", "ttov": 1.5}]})", std::nullopt},
      {R"("text")", std::nullopt},
  };
  for (const auto& c : cases) {
    json j = json::parse(R"({"domn": 1, "date": "d", "txse": "1", "comp": 1, "sett": "2", "symb": "2330"})");
    j["XBFTXSTTS"] = json::parse(c.xbftxstts);
    // Every wrapper case is checked in both the object and the array form of the report.
    for (const json& form : {j, array_form(j)}) {
      auto r = order_result_from_value(form);
      ASSERT_TRUE(r) << c.xbftxstts << ": " << r.error().text();
      EXPECT_EQ(r->stock_no, "2330");
      if (c.rows) {
        ASSERT_TRUE(r->details) << c.xbftxstts;
        EXPECT_EQ(r->details->size(), *c.rows) << c.xbftxstts;
      } else {
        EXPECT_EQ(r->details, std::nullopt) << c.xbftxstts;
      }
    }
  }
  // A fault elsewhere still fails the report.
  json bad = json::parse(R"({"domn": 1, "date": "d", "txse": "1", "comp": 1, "sett": "2", "txpr": "x",
                             "XBFTXSTTS": 5})");
  auto r = order_result_from_value(bad);
  ASSERT_FALSE(r);
  // The unreadable history (5) does not hide the txpr fault, so the report still fails with the
  // txpr error.
  EXPECT_EQ(r.error().text(), "invalid type: string \"x\", expected f64");
}

TEST(StockOrderResult, DetailAmountsBecomePrices) {
  // Decodes one row directly with read_record and converts it with build_order_detail, bypassing
  // the report.
  auto detail = [](const char* row) {
    auto h = wire::read_record<OrderDetailHidden>(json::parse(row));
    EXPECT_TRUE(h) << row;
    return build_order_detail(std::move(h.value()));
  };
  // For type 50, amounts become prices: ttor 1000 / ttov 10 gives 100, and ttra 2000 / ttva 20
  // gives 100. ttra 2000 also becomes filled_money.
  OrderDetail d = detail(R"({"tttp": 50, "tttm": "t", "ttor": 1000, "ttov": 10, "ttra": 2000, "ttva": 20})");
  EXPECT_EQ(d.before_price, 100.0);
  EXPECT_EQ(d.after_price, 100.0);
  EXPECT_EQ(d.filled_money, 2000.0);
  // Without ttov the amount is kept as the price. A zero ttov divides to infinity instead of
  // failing.
  EXPECT_EQ(detail(R"({"tttp": 50, "tttm": "t", "ttor": 1000})").before_price, 1000.0);
  EXPECT_TRUE(std::isinf(*detail(R"({"tttp": 50, "tttm": "t", "ttor": 1000, "ttov": 0})").before_price));
  OrderDetail no_ttra = detail(R"({"tttp": 50, "tttm": "t", "ttor": 1000, "ttov": 10})");
  EXPECT_EQ(no_ttra.after_price, std::nullopt);
  EXPECT_EQ(no_ttra.filled_money, std::nullopt);
  // For other types, ttor and ttra are the prices as given, and filled_money stays empty.
  OrderDetail plain = detail(R"({"tttp": 10, "tttm": "t", "ttor": 1000, "ttov": 10, "ttra": 2000})");
  EXPECT_EQ(plain.before_price, 1000.0);
  EXPECT_EQ(plain.after_price, 2000.0);
  EXPECT_EQ(plain.filled_money, std::nullopt);
  // Array form needs all eight elements.
  auto short_row = wire::read_record<OrderDetailHidden>(json::parse(R"([null, "t", null])"));
  ASSERT_FALSE(short_row);
  EXPECT_EQ(short_row.error().text(), "invalid length 3, expected struct OrderDetailHidden with 8 elements");
}

// decide_market_type returns the member and an optional info line. For domn 1, lino and sess
// select Common, IntradayOdd, Fixing or Odd. Other known combinations give UnDefined, while
// unknown lino or sess codes give UnSupported, each with a line naming the codes. Only the exact
// mark "TAIEMG" turns lino 0 into Emg and 20 into EmgOdd. With domn 9 it still picks EmgOdd but
// adds an undefined line. When lino or sess is absent the result is UnSupported; of those rows
// only lino 10 gives a line, and it prints the absent sess as 0.
TEST(StockOrderResult, MarketTypeDecision) {
  struct Case {
    int domn;
    std::optional<int> lino, sess;
    std::optional<std::string> mark;
    MarketType expected;
    std::optional<std::string> line;
  };
  const std::string unsupported = "unsupported MarketType. ";
  const std::string undefined = "undefined MarketType. ";
  const Case cases[] = {
      {1, 0, 0, std::nullopt, MarketType::Common, std::nullopt},
      {1, 20, 0, std::nullopt, MarketType::IntradayOdd, std::nullopt},
      {1, 30, 0, std::nullopt, MarketType::Fixing, std::nullopt},
      {1, 20, 1, std::nullopt, MarketType::Odd, std::nullopt},
      {1, 0, 1, std::nullopt, MarketType::UnDefined, undefined + "domn=1, lino=0, sess=1"},
      {1, 30, 1, std::nullopt, MarketType::UnDefined, undefined + "domn=1, lino=30, sess=1"},
      {1, 21, 0, std::nullopt, MarketType::UnDefined, undefined + "domn=1, lino=21, sess=0"},
      {1, 10, 0, std::nullopt, MarketType::UnSupported, unsupported + "domn=1, lino=10, sess=0"},
      {1, 40, 1, std::nullopt, MarketType::UnSupported, unsupported + "domn=1, lino=40, sess=1"},
      {1, 80, 7, std::nullopt, MarketType::UnSupported, unsupported + "domn=1, lino=80, sess=7"},
      {1, 0, 60, std::nullopt, MarketType::UnSupported, unsupported + "domn=1, lino=0, sess=60"},
      {2, 11, 0, std::nullopt, MarketType::UnSupported, unsupported + "domn=2, lino=11, sess=0"},
      {2, 0, 0, std::nullopt, MarketType::UnDefined, undefined + "domn=2, lino=0, sess=0"},
      {3, 0, 0, std::nullopt, MarketType::UnDefined, undefined + "domn=3, lino=0, sess=0"},
      {1, 0, 0, "TAIEMG", MarketType::Emg, std::nullopt},
      {1, 20, 0, "TAIEMG", MarketType::EmgOdd, std::nullopt},
      {9, 20, 0, "TAIEMG", MarketType::EmgOdd, undefined + "domn=9, lino=20, sess=0"},
      {1, 0, 0, "taiemg", MarketType::Common, std::nullopt},
      {1, 0, 0, "TAIEMG ", MarketType::Common, std::nullopt},
      {1, std::nullopt, 0, std::nullopt, MarketType::UnSupported, std::nullopt},
      {1, 10, std::nullopt, std::nullopt, MarketType::UnSupported, unsupported + "domn=1, lino=10, sess=0"},
      {1, 0, std::nullopt, "TAIEMG", MarketType::UnSupported, std::nullopt},
  };
  for (const auto& c : cases) {
    auto d = decide_market_type(c.domn, c.lino, c.sess, c.mark);
    // Absent codes are shown as -1 in the failure label.
    const std::string what = std::to_string(c.domn) + "/" + std::to_string(c.lino.value_or(-1)) + "/" +
                             std::to_string(c.sess.value_or(-1)) + "/" + c.mark.value_or("");
    EXPECT_EQ(d.member, c.expected) << what;
    EXPECT_EQ(d.info, c.line) << what;
  }
}

TEST(StockOrderResult, DerivedStatusTimeAndMessage) {
  struct Case {
    const char* extra;
    std::optional<std::int32_t> status;
    bool pre_order;
    std::string last_time;
    std::optional<std::string> error_message;
  };
  // Status comes from ttst when present, otherwise txst, and ttst 14 is reported as 4.
  // is_pre_order is true in exactly the rows where txst is 0. tttm wins over txtm for last time,
  // and txec wins over ttec for the message.
  const Case cases[] = {
      {R"("ttst": 14)", 4, false, "", std::nullopt},
      {R"("ttst": 4)", 4, false, "", std::nullopt},
      {R"("ttst": 40)", 40, false, "", std::nullopt},
      {R"("ttst": -6)", -6, false, "", std::nullopt},
      {R"("ttst": -4)", -4, false, "", std::nullopt},
      {R"("txst": 30)", 30, false, "", std::nullopt},
      {R"("txst": 0, "ttst": 10)", 10, true, "", std::nullopt},
      {R"("txst": 0)", 0, true, "", std::nullopt},
      {R"("tttm": "a", "txtm": "b")", std::nullopt, false, "a", std::nullopt},
      {R"("txtm": "b")", std::nullopt, false, "b", std::nullopt},
      {R"("txec": "x", "ttec": "y")", std::nullopt, false, "", "x"},
      {R"("ttec": "y")", std::nullopt, false, "", "y"},
  };
  for (const auto& c : cases) {
    auto r = order_result_from_value(
        json::parse(std::string(R"({"domn": 1, "date": "d", "txse": "1", "comp": 1, "sett": "2", )") + c.extra + "}"));
    ASSERT_TRUE(r) << c.extra;
    EXPECT_EQ(r->status, c.status) << c.extra;
    EXPECT_EQ(r->is_pre_order, c.pre_order) << c.extra;
    EXPECT_EQ(r->last_time, c.last_time) << c.extra;
    EXPECT_EQ(r->error_message, c.error_message) << c.extra;
  }
}

TEST(StockOrderResult, ReplyParsers) {
  const json report = json::parse(kReport);
  // Only the XBFTXORD key is read; TAStatus is ignored.
  auto single = parse_order_result(json{{"XBFTXORD", report}, {"TAStatus", json::object()}});
  ASSERT_TRUE(single) << single.error().text();
  EXPECT_EQ(single->seq_no, "000317");

  // A missing key and a failed decode give different fixed texts. The decode failure embeds the
  // decoder's own message between a fixed prefix and suffix.
  auto missing = parse_order_result(json::object());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "查無資料");

  auto bad = parse_order_result(json{{"XBFTXORD", 5}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(),
            "回傳格式解析失敗: 原因 invalid type: integer `5`, expected struct OrderResultHidden "
            "請洽所屬營業員");

  // Batch items sit in XBFTXORDS inside XBFTXORDS, and each item may be either shape.
  auto batch = parse_batch_order_results(json{{"XBFTXORDS", {{"XBFTXORDS", {report, array_form(report)}}}}});
  ASSERT_TRUE(batch) << batch.error().text();
  ASSERT_EQ(batch->size(), 2u);
  expect_fixture((*batch)[1]);

  auto empty = parse_batch_order_results(json{{"XBFTXORDS", {{"XBFTXORDS", json::array()}}}});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  auto no_inner = parse_batch_order_results(json{{"XBFTXORDS", json::object()}});
  ASSERT_FALSE(no_inner);
  EXPECT_EQ(no_inner.error().text(), "查無資料");

  json second_bad = report;
  second_bad.erase("date");
  // One bad item fails the whole batch with its decode text, so no partial list is returned.
  auto failed = parse_batch_order_results(json{{"XBFTXORDS", {{"XBFTXORDS", {report, second_bad}}}}});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "回傳格式解析失敗: 原因 missing field `date` 請洽所屬營業員");

  // The inner value must be an array; a single report object is refused.
  auto not_list = parse_batch_order_results(json{{"XBFTXORDS", {{"XBFTXORDS", report}}}});
  ASSERT_FALSE(not_list);
  EXPECT_EQ(not_list.error().text(), "回傳格式解析失敗: 原因 invalid type: map, expected a sequence 請洽所屬營業員");
}

// Fields print one per line with four spaces per level and trailing commas. Optionals print as
// their value or None, and whole doubles print without a decimal part (66).
TEST(StockOrderResult, TextForm) {
  auto r = order_result_from_value(json::parse(kReport));
  ASSERT_TRUE(r);
  EXPECT_EQ(text_form(r.value()), R"(OrderResult {
    function_type: 0,
    date: "2024/03/05",
    seq_no: "000317",
    branch_no: "6460",
    account: "9809789",
    order_no: "x0012",
    asset_type: 1,
    market: "TAI",
    market_type: Common,
    stock_no: "2330",
    buy_sell: Buy,
    price_type: Limit,
    price: 66,
    quantity: 2000,
    time_in_force: ROD,
    order_type: Stock,
    is_pre_order: false,
    status: 10,
    after_price_type: Limit,
    after_price: 66.5,
    unit: 1000,
    after_qty: 1000,
    filled_qty: 0,
    filled_money: 1235,
    before_qty: 2000,
    before_price: 66,
    user_def: "abc",
    last_time: "10:01:02.345",
    details: [
        OrderDetail {
            function_type: 20,
            modified_time: "10:01:02.345",
            before_qty: 2000,
            after_qty: 1000,
            before_price: 66,
            after_price: 66,
            filled_money: None,
            status: 10,
            err_msg: None,
        },
    ],
    error_message: "",
})");
  r->details.reset();
  const std::string none = text_form(r.value());
  EXPECT_NE(none.find("\n    details: None,\n"), std::string::npos);
  // 31 line breaks: the opening line, 30 field lines with details now on one line, and the closing
  // brace make 32 lines.
  EXPECT_EQ(std::count(none.begin(), none.end(), '\n'), 31);
  r->details.emplace();
  // An empty history prints as [] on one line, which differs from None.
  EXPECT_NE(text_form(r.value()).find("\n    details: [],\n"), std::string::npos);
}

}  // namespace
