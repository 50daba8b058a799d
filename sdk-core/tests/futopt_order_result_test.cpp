/*
 * Tests decoding of futures/options order reports from gateway JSON.
 * deserialize_futopt_order_result accepts either an object keyed by wire names or an array of 44
 * values in kKeys order, and the parse_ functions unwrap single and batch reply envelopes. Error
 * texts for malformed input are pinned exactly, and a broken status history is shown to drop only
 * the history. The tests also cover derived values: market type from domn/lino/sess, status, the
 * pre-order flag, error-message precedence, last time and per-lot history prices. fixture, minimal
 * and with build the inputs, and as_array converts an object to array form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "vorel/models/futopt/order_result.hpp"
#include "vorel/models/price_stabilisation.hpp"

using namespace vorel;
using namespace vorel::models::futopt;
using nlohmann::json;

namespace {

// A spread order placed and then changed once, as the gateway reports it.
json fixture() {
  // "XXXX" is an unknown key and is ignored. stpr 185000 and sesp 186000 come out in kFixtureText
  // as 18500 and 18600, one tenth of the wire values. The numeric comp 6460 comes out as the text
  // "6460".
  return json::parse(R"({
    "_oxtp": 10, "domn": 2, "date": "20241022", "lino": 2, "sess": 0, "txse": "000001", "comp": 6460,
    "sett": "1234567", "comm": "x0001", "asty": 2, "mark": "TAIMEX", "symb": "TXO", "txun": 1, "curr": "TWD",
    "exdt": 202411, "stpr": 185000, "capu": 1, "losh": 1, "sesy": "TXO", "seed": 202412, "sesp": 186000,
    "secp": 2, "sels": 2, "txpt": 0, "txpr": 53.5, "txvp": 53.5, "txsh": 2, "txvs": 1, "txcn": 0, "txtr": 2,
    "txst": 10, "ttst": 24, "txex": 0, "txem": 0, "txtm": "093000", "ttov": 2, "ttor": 53.5, "ttpt": 0,
    "clor": "From2Py", "tttm": "093015", "ttec": "B", "txec": "A", "ttck": "0", "XXXX": [1, 2],
    "XBFTXSTTS": {"XBFTXSTTS": [
      {"tttp": 50, "tttm": "093010", "ttov": 2, "ttva": 4, "ttor": 100.0, "ttra": 360.0, "ttck": "9090",
       "ttst": 30, "ttec": "e"}
    ]}
  })");
}

// The order of this list fixes each value's position in array form; its 44 entries match the 44
// elements the decoder demands, and "XXXX" is not among them.
const std::vector<std::string> kKeys = {"_oxtp", "domn", "date", "lino", "sess", "txse", "comp", "sett",     "comm",
                                        "asty",  "mark", "symb", "txun", "curr", "exdt", "stpr", "capu",     "losh",
                                        "sesy",  "seed", "sesp", "secp", "sels", "txpt", "txpr", "txvp",     "txsh",
                                        "txvs",  "txcn", "txtr", "txst", "ttst", "txex", "txem", "txtm",     "ttov",
                                        "ttor",  "ttpt", "clor", "tttm", "ttec", "txec", "ttck", "XBFTXSTTS"};

// Keys missing from the object become null, so even a partial object yields a full 44-element
// array.
json as_array(const json& object) {
  json a = json::array();
  for (const auto& k : kKeys) a.push_back(object.contains(k) ? object.at(k) : json(nullptr));
  return a;
}

// These five fields are the ones the missing-field cases show to be required: domn, date, txse,
// comp and sett.
json minimal() { return json{{"domn", 2}, {"date", "20240102"}, {"txse", "1"}, {"comp", 6460}, {"sett", "1234567"}}; }

// update overwrites keys that already exist, so with can replace a field as well as add one.
json with(json base, const json& extra) {
  base.update(extra);
  return base;
}

// Success is reduced to "ok", so each case compares a single string.
std::string decoded_or_error(const json& v) {
  auto r = deserialize_futopt_order_result(v);
  return r ? std::string("ok") : r.error().text();
}

// The expected fixture debug text shows the derived values. Status is 4 from ttst 24,
// error_message is "A" from txec, which outranks ttec "B", and last_time is "093015" from tttm,
// which outranks txtm. In the history row, 50 = 100/2 and 90 = 360/4, and ttck "9090" gives the
// stabilisation text.
const char* kFixtureText = R"(FutOptOrderResult {
    function_type: 10,
    date: "20241022",
    seq_no: "000001",
    branch_no: "6460",
    account: "1234567",
    order_no: "x0001",
    asset_type: 2,
    market: "TAIMEX",
    market_type: Option,
    symbol: "TXO",
    unit: 1,
    currency: "TWD",
    expiry_date: "202411",
    strike_price: 18500,
    call_put: Call,
    buy_sell: Buy,
    symbol_leg2: "TXO",
    expiry_date_leg2: "202412",
    strike_price_leg2: 18600,
    call_put_leg2: Put,
    buy_sell_leg2: Sell,
    price_type: Limit,
    price: 53.5,
    after_price: 53.5,
    lot: 2,
    after_lot: 1,
    time_in_force: ROD,
    order_type: Auto,
    status: 4,
    is_pre_order: false,
    after_price_type: Limit,
    filled_lot: 0,
    filled_money: 0,
    before_lot: 2,
    before_price: 53.5,
    user_def: "From2Py",
    last_time: "093015",
    details: [
        FutOptOrderDetail {
            function_type: 50,
            modified_time: "093010",
            before_lot: 2,
            after_lot: 4,
            before_price: 50,
            after_price: 90,
            filled_money: 360,
            error_message: "交易所穩定價格機制啟動，剩餘口數已取消",
            status: 30,
            err_msg: "e",
        },
    ],
    error_message: "A",
})";

}  // namespace

// The object form and array form must produce identical text.
TEST(FutOptOrderResult, FixtureInObjectAndArrayForm) {
  for (const json& v : {fixture(), as_array(fixture())}) {
    auto r = deserialize_futopt_order_result(v);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(futopt_order_result_debug(*r), kFixtureText);
  }
  // parse_futopt_order_result unwraps the report under "XBFTXORD"; the batch parser unwraps an
  // array nested under two "XBFTXORDS" keys.
  auto reply = parse_futopt_order_result(json{{"XBFTXORD", fixture()}});
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->symbol, "TXO");
  // The second batch element is minimal, so one batch can mix full and minimal reports.
  auto batch = parse_futopt_batch_order_results(json{{"XBFTXORDS", {{"XBFTXORDS", {fixture(), minimal()}}}}});
  ASSERT_TRUE(batch);
  ASSERT_EQ(batch->size(), 2u);
  EXPECT_EQ((*batch)[1].branch_no, "6460");
}

TEST(FutOptOrderResult, MinimalRecordHasEverythingElseAbsent) {
  auto r = deserialize_futopt_order_result(minimal());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->branch_no, "6460");
  EXPECT_FALSE(r->details);
  EXPECT_FALSE(r->strike_price);
  EXPECT_FALSE(r->error_message);
  // last_time is an empty string rather than absent when neither time key is present.
  EXPECT_EQ(r->last_time, "");
  EXPECT_FALSE(r->is_pre_order);
  EXPECT_NE(futopt_order_result_debug(*r).find("    details: None,\n"), std::string::npos);
}

TEST(FutOptOrderResult, MalformedInputsGiveTheReaderTexts) {
  // a43 drops the last element, the history, leaving 43 values; a45 appends one extra null, making
  // 45.
  json a43 = as_array(fixture());
  a43.erase(a43.size() - 1);
  json a45 = as_array(fixture());
  a45.push_back(nullptr);
  struct Case {
    json v;
    // Required fields are reported one at a time in the order domn, date, txse, comp, sett. comp
    // must be a number, integer fields reject floats even when they are whole, and out-of-range
    // values are reported as invalid values.
    std::string want;
  } cases[] = {
      {json("x"), "invalid type: string \"x\", expected struct FutOptOrderResultHidden"},
      {json(5), "invalid type: integer `5`, expected struct FutOptOrderResultHidden"},
      {a43, "invalid length 43, expected struct FutOptOrderResultHidden with 44 elements"},
      {a45, "invalid length 45, expected fewer elements in array"},
      {json::object(), "missing field `domn`"},
      {json{{"domn", 2}}, "missing field `date`"},
      {json{{"domn", 2}, {"date", "d"}}, "missing field `txse`"},
      {json{{"domn", 2}, {"date", "d"}, {"txse", "1"}}, "missing field `comp`"},
      {json{{"domn", 2}, {"date", "d"}, {"txse", "1"}, {"comp", 1}}, "missing field `sett`"},
      {with(minimal(), {{"comp", "6460"}}), "invalid type: string \"6460\", expected f64"},
      // "comp" sorts before "date": its error is the one reported.
      {with(minimal(), {{"comp", "6460"}, {"date", 5}}), "invalid type: string \"6460\", expected f64"},
      {with(minimal(), {{"date", nullptr}}), "invalid type: null, expected a string"},
      {with(minimal(), {{"domn", 2.5}}), "invalid type: floating point `2.5`, expected i32"},
      {with(minimal(), {{"lino", 1.0}}), "invalid type: floating point `1.0`, expected i32"},
      {with(minimal(), {{"lino", 2147483648LL}}), "invalid value: integer `2147483648`, expected i32"},
      {with(minimal(), {{"txsh", 9223372036854775808ULL}}),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {with(minimal(), {{"stpr", "185000"}}), "invalid type: string \"185000\", expected f64"},
      {with(minimal(), {{"exdt", 202406.5}}), "invalid type: floating point `202406.5`, expected i64"},
      {with(minimal(), {{"capu", 3}}), "3 parse CallPut to Enum error"},
      {with(minimal(), {{"secp", -1}}), "-1 parse CallPut to Enum error"},
  };
  // The input dump is streamed with each check so that a failing case names itself.
  for (const auto& c : cases) EXPECT_EQ(decoded_or_error(c.v), c.want) << c.v.dump();

  // Unknown or differently cased keys are skipped; an empty or null history is no history.
  for (const json& ok :
       {with(minimal(), {{"XXXX", {1}}, {"Lino", "x"}}), with(minimal(), {{"XBFTXSTTS", nullptr}}),
        with(minimal(), {{"XBFTXSTTS", json::object()}}), with(minimal(), {{"XBFTXSTTS", {{"XBFTXSTTS", nullptr}}}})}) {
    // Each of these inputs decodes, and the history is absent rather than empty.
    auto r = deserialize_futopt_order_result(ok);
    ASSERT_TRUE(r) << ok.dump();
    EXPECT_FALSE(r->details);
  }
  // An empty inner array differs from null: details is present but empty, and it prints as [].
  auto empty = deserialize_futopt_order_result(with(minimal(), {{"XBFTXSTTS", {{"XBFTXSTTS", json::array()}}}}));
  ASSERT_TRUE(empty);
  ASSERT_TRUE(empty->details);
  EXPECT_TRUE(empty->details->empty());
  EXPECT_NE(futopt_order_result_debug(*empty).find("    details: [],\n"), std::string::npos);
}

TEST(FutOptOrderResult, BrokenHistoryLeavesTheReportWithoutIt) {
  // Each of these fails the history alone; an Error line names "XBFTXSTTS".
  const json broken[] = {
      5,
      "text",
      {{"XBFTXSTTS", {{{"tttp", 50}}}}},  // a row without "tttm"
      {{"XBFTXSTTS", {{{"tttm", "t"}, {"ttov", 1.5}}}}},
      {{"XBFTXSTTS", 1}},
      json::array({nullptr, 2}),
  };
  // The expected text is the fixture text with the whole details block replaced by a single
  // "details: None," line.
  std::string text = kFixtureText;
  const std::size_t from = text.find("\n    details: ["), to = text.find("\n    error_message: ");
  text.replace(from, to - from, "\n    details: None,");
  // Each broken value replaces the fixture's history and is tried in both object form and array
  // form.
  for (const json& history : broken) {
    const json report = with(fixture(), {{"XBFTXSTTS", history}});
    for (const json& form : {report, as_array(report)}) {
      // A push body, and every report of a query or batch reply, stays.
      auto pushed = deserialize_futopt_order_result(form);
      ASSERT_TRUE(pushed) << history.dump() << ": " << pushed.error().text();
      EXPECT_EQ(futopt_order_result_debug(*pushed), text);
      // The intact first element keeps its details, so only the broken report loses its history.
      auto listed = deserialize_futopt_order_result_list(json::array({fixture(), form}));
      ASSERT_TRUE(listed) << listed.error().text();
      ASSERT_EQ(listed->size(), 2u);
      EXPECT_TRUE((*listed)[0].details);
      EXPECT_FALSE((*listed)[1].details);
      auto batch = parse_futopt_batch_order_results(json{{"XBFTXORDS", {{"XBFTXORDS", {form}}}}});
      ASSERT_TRUE(batch);
      EXPECT_FALSE((*batch)[0].details);
      auto single = parse_futopt_order_result(json{{"XBFTXORD", form}});
      ASSERT_TRUE(single);
      EXPECT_FALSE(single->details);
    }
  }
  // A fault elsewhere still fails the report.
  auto bad = deserialize_futopt_order_result(with(minimal(), {{"txpr", "x"}, {"XBFTXSTTS", 5}}));
  // When a regular field is also bad, that field's error is the one returned, not a history
  // problem.
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "invalid type: string \"x\", expected f64");
}

TEST(FutOptOrderResult, ReplyParsersReportWhatIsMissingOrBroken) {
  // A reply without the "XBFTXORD" key gives EmptyTargetResponseError, whereas a present but
  // undecodable report gives OtherError.
  auto none = parse_futopt_order_result(json{{"other", 1}});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().sdk_error()->kind, SdkError::Kind::EmptyTargetResponseError);

  json no_sett = minimal();
  no_sett.erase("sett");
  auto bad = parse_futopt_order_result(json{{"XBFTXORD", no_sett}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().sdk_error()->kind, SdkError::Kind::OtherError);
  EXPECT_EQ(bad.error().text(), "missing field `sett`");

  // One bad element fails the whole list, never a partial one.
  auto partial = parse_futopt_batch_order_results(json{{"XBFTXORDS", {{"XBFTXORDS", {minimal(), no_sett}}}}});
  ASSERT_FALSE(partial);
  EXPECT_EQ(partial.error().sdk_error()->kind, SdkError::Kind::OtherError);
  EXPECT_EQ(partial.error().text(), "missing field `sett`");

  // An inner object where an array is expected is a decode failure (OtherError), not an empty
  // response.
  auto not_list = parse_futopt_batch_order_results(json{{"XBFTXORDS", {{"XBFTXORDS", minimal()}}}});
  ASSERT_FALSE(not_list);
  EXPECT_EQ(not_list.error().sdk_error()->kind, SdkError::Kind::OtherError);
  EXPECT_EQ(parse_futopt_batch_order_results(json::object()).error().sdk_error()->kind,
            SdkError::Kind::EmptyTargetResponseError);
  // An empty inner array is a successful, empty batch.
  auto empty = parse_futopt_batch_order_results(json{{"XBFTXORDS", {{"XBFTXORDS", json::array()}}}});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

// domn 2 with lino 1, 2, 31 or 32 and sess 0 or absent gives a known type. lino 12 or sess 60
// gives UnSupported, while domn 1 or an absent lino gives UnDefined. The info text prints an
// absent lino or sess as 0.
TEST(FutOptOrderResult, MarketTypeFromCodes) {
  struct Case {
    std::int32_t d;
    std::optional<std::int32_t> l, s;
    FutOptMarketType want;
    std::optional<std::string> info;
  } cases[] = {
      {2, 1, 0, FutOptMarketType::Future, std::nullopt},
      {2, 2, std::nullopt, FutOptMarketType::Option, std::nullopt},
      {2, 31, 0, FutOptMarketType::FutureNight, std::nullopt},
      {2, 32, 0, FutOptMarketType::OptionNight, std::nullopt},
      {2, 12, 0, FutOptMarketType::UnSupported, "unsupported MarketType. domn=2, lino=12, sess=0"},
      {2, 1, 60, FutOptMarketType::UnSupported, "unsupported MarketType. domn=2, lino=1, sess=60"},
      {1, 1, std::nullopt, FutOptMarketType::UnDefined, "undefined FutOptMarketType. domn=1, lino=1, sess=0"},
      {2, std::nullopt, std::nullopt, FutOptMarketType::UnDefined,
       "undefined FutOptMarketType. domn=2, lino=0, sess=0"},
  };
  for (const auto& c : cases) {
    // The result carries both the chosen member and an optional info text, which is set only for
    // UnSupported and UnDefined.
    auto got = decide_futopt_market_type(c.d, c.l, c.s);
    EXPECT_EQ(got.member, c.want) << c.d;
    EXPECT_EQ(got.info, c.info);
  }
}

TEST(FutOptOrderResult, StatusErrorTextAndTimeRules) {
  const std::string stab(models::kStabilisationText);
  struct Case {
    json extra;
    std::optional<std::int32_t> status;
    bool pre_order;
    std::optional<std::string> error;
    std::string last_time;
  } cases[] = {
      {{{"ttst", 14}}, 4, false, std::nullopt, ""},
      {{{"ttst", 104}}, 4, false, std::nullopt, ""},
      {{{"ttst", -14}}, -14, false, std::nullopt, ""},
      {{{"ttst", 30}}, 30, false, std::nullopt, ""},
      {{{"txst", 10}}, 10, false, std::nullopt, ""},
      {{{"txst", 0}}, 0, true, std::nullopt, ""},
      {{{"txst", 0}, {"ttst", 24}}, 4, true, std::nullopt, ""},
      {{{"txec", "A"}, {"ttec", "B"}}, std::nullopt, false, "A", ""},
      {{{"ttec", "B"}}, std::nullopt, false, "B", ""},
      {{{"ttec", "B"}, {"ttck", "9090"}}, std::nullopt, false, stab, ""},
      {{{"ttck", "9090"}}, std::nullopt, false, stab, ""},
      {{{"txec", "A"}, {"ttck", "09090"}}, std::nullopt, false, "A", ""},
      {{{"ttck", "9091"}}, std::nullopt, false, std::nullopt, ""},
      {{{"txtm", "093000"}}, std::nullopt, false, std::nullopt, "093000"},
      {{{"txtm", "093000"}, {"tttm", "101010"}}, std::nullopt, false, std::nullopt, "101010"},
  };
  // ttst 14, 24 and 104 all give status 4, while -14 and 30 pass through; without ttst, status is
  // txst. txst 0 sets is_pre_order. txec outranks ttec, and ttck exactly "9090" outranks ttec with
  // the stabilisation text, but "09090" and "9091" do not trigger it.
  for (const auto& c : cases) {
    auto r = deserialize_futopt_order_result(with(minimal(), c.extra));
    ASSERT_TRUE(r) << c.extra.dump();
    EXPECT_EQ(r->status, c.status) << c.extra.dump();
    EXPECT_EQ(r->is_pre_order, c.pre_order) << c.extra.dump();
    EXPECT_EQ(r->error_message, c.error) << c.extra.dump();
    EXPECT_EQ(r->last_time, c.last_time) << c.extra.dump();
  }
}

TEST(FutOptOrderResult, DetailRowsPerLotRule) {
  // Each row starts with only the tttm key, which the broken-history case shows is required;
  // value() throws if the row fails to decode.
  auto row = [](json extra) {
    return wire::read_finished<FutOptOrderDetailHidden>(with(json{{"tttm", "t"}}, extra)).value();
  };
  // With tttp 50, before_price = ttor/ttov = 100/2 = 50 and after_price = ttra/ttva = 360/4 = 90;
  // filled_money takes ttra raw. ttec fills err_msg only.
  auto per_lot = row({{"tttp", 50}, {"ttov", 2}, {"ttva", 4}, {"ttor", 100.0}, {"ttra", 360.0}, {"ttec", "x"}});
  EXPECT_EQ(per_lot.before_price, 50.0);
  EXPECT_EQ(per_lot.after_price, 90.0);
  EXPECT_EQ(per_lot.filled_money, 360.0);
  EXPECT_EQ(per_lot.err_msg, "x");
  EXPECT_FALSE(per_lot.error_message);  // no fall-back to "ttec"

  // With tttp 30, ttor and ttra are taken unchanged and filled_money stays absent.
  auto plain = row({{"tttp", 30}, {"ttov", 2}, {"ttva", 4}, {"ttor", 100.0}, {"ttra", 360.0}});
  EXPECT_EQ(plain.before_price, 100.0);
  EXPECT_EQ(plain.after_price, 360.0);
  EXPECT_FALSE(plain.filled_money);

  // Without ttov, before_price falls back to the raw ttor; after_price is absent because ttra is
  // absent.
  auto no_lots = row({{"tttp", 50}, {"ttor", 100.0}});
  EXPECT_EQ(no_lots.before_price, 100.0);
  EXPECT_FALSE(no_lots.after_price);

  // The divisions are not guarded: 100/0 gives infinity and 0/0 gives NaN.
  auto zero = row({{"tttp", 50}, {"ttov", 0}, {"ttor", 100.0}, {"ttva", 0}, {"ttra", 0.0}});
  EXPECT_TRUE(std::isinf(*zero.before_price));
  EXPECT_TRUE(std::isnan(*zero.after_price));

  // In array form a history row needs exactly 9 values.
  EXPECT_EQ(wire::read_record<FutOptOrderDetailHidden>(json::array({50})).error().text(),
            "invalid length 1, expected struct FutOptOrderDetailHidden with 9 elements");
}
