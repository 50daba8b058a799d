/*
 * Tests the decoders for the bank balance, margin and day-trade quota, and symbol quote replies.
 * Each decoder follows a fixed path of nested members and arrays down to its rows. When that path
 * or a wanted row is absent it returns a fixed no-data text. Otherwise it reports decode errors in
 * a fixed wording, such as missing field or invalid type, with kind OtherError. The helpers wrap
 * rows in that path, and text_form renders a record as an indented field list with None for empty
 * optionals.
 */
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "vorel/models/stock/bank_remain.hpp"
#include "vorel/models/stock/margin_loan_quota.hpp"
#include "vorel/models/stock/stock_quote.hpp"

namespace {

using nlohmann::json;
using namespace vorel;
using namespace vorel::models::stock;

// ---- Bank balance ----

json bank_reply(json rows) {
  // The rows sit at /XBBASLDRS/XBBASLDRS/0/XBBASLDRS/XBBASLDRS. The triple braces make the second
  // level an array holding one object, which is why the failure test can push a second element
  // onto it.
  return json{{"XBBASLDRS", {{"XBBASLDRS", {{{"XBBASLDRS", {{"XBBASLDRS", std::move(rows)}}}}}}}}};
}

// A row for the TWD entry; comp is a number here and comes back as the text branch_no.
json twd(std::int64_t dbor, std::int64_t dbpr) {
  return json{{"comp", 6460}, {"sett", "26"}, {"curr", "TWD"}, {"dbor", dbor}, {"dbpr", dbpr}};
}

// The USD row is skipped although it holds only curr, and the later TWD row with negative amounts
// is ignored, so the first TWD row wins. The smallest i64 balance still decodes unchanged.
TEST(StockBankRemain, FirstTwdRow) {
  auto r = parse_bank_remain_response(bank_reply({{{"curr", "USD"}}, twd(1000000, 250000), twd(-5, -6)}));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->branch_no, "6460");
  EXPECT_EQ(r->account, "26");
  EXPECT_EQ(r->currency, "TWD");
  EXPECT_EQ(r->balance, 1000000);
  EXPECT_EQ(r->available_balance, 250000);
  EXPECT_EQ(text_form(r.value()), R"(BankRemain {
    branch_no: "6460",
    account: "26",
    currency: "TWD",
    balance: 1000000,
    available_balance: 250000,
})");
  auto smallest =
      parse_bank_remain_response(bank_reply(json::array({twd(std::numeric_limits<std::int64_t>::min(), -1)})));
  ASSERT_TRUE(smallest);
  EXPECT_EQ(smallest->balance, std::numeric_limits<std::int64_t>::min());
}

TEST(StockBankRemain, Failures) {
  // A valid TWD row placed in a second element of the outer array is not found, since only the
  // first element is followed.
  json second_outer = bank_reply({{{"curr", "USD"}}});
  second_outer["XBBASLDRS"]["XBBASLDRS"].push_back({{"XBBASLDRS", {{"XBBASLDRS", {twd(1, 1)}}}}});
  // Each of these yields the same no-data text: no path, an empty outer array, empty rows, rows
  // given as an object, or rows whose curr is not exactly TWD, as the lower-case and
  // trailing-space values show.
  for (const json& reply :
       {json::object(), json{{"XBBASLDRS", {{"XBBASLDRS", json::array()}}}}, bank_reply(json::array()),
        bank_reply({{{"curr", "twd"}}, {{"curr", "TWD "}}}), bank_reply(json::object()), second_outer}) {
    auto r = parse_bank_remain_response(reply);
    ASSERT_FALSE(r) << reply.dump();
    EXPECT_EQ(r.error().text(), "查無資料") << reply.dump();
  }
  auto with = [](const char* key, json v) {
    json j = twd(1, 1);
    j[key] = std::move(v);
    return j;
  };
  json no_dbpr = twd(1, 1);
  no_dbpr.erase("dbpr");
  // Every bad row here keeps curr TWD and follows a good TWD row, so these failures show that all
  // TWD rows are decoded, not just the first. 9223372036854775808 is one past the i64 maximum, and
  // comp is read as a floating number before it becomes text.
  const std::pair<json, std::string> cases[] = {
      {no_dbpr, "missing field `dbpr`"},
      {with("dbor", 1000.5), "invalid type: floating point `1000.5`, expected i64"},
      {with("dbor", "1000"), "invalid type: string \"1000\", expected i64"},
      {with("dbor", 9223372036854775808ULL), "invalid value: integer `9223372036854775808`, expected i64"},
      {with("comp", "6460"), "invalid type: string \"6460\", expected f64"},
  };
  for (const auto& [bad, text] : cases) {
    auto r = parse_bank_remain_response(bank_reply({twd(1, 1), bad}));
    ASSERT_FALSE(r) << bad.dump();
    EXPECT_EQ(r.error().text(), text) << bad.dump();
    EXPECT_EQ(r.error().sdk_error()->kind, SdkError::Kind::OtherError);
  }
  // A row that is an array, lacks curr or has a numeric curr fails before the good TWD row is
  // reached, so such rows are not skipped the way the USD row is.
  for (const json& bad : {json::array({6460, "26", "TWD", 1, 1}), json{{"dbor", 1}}, json{{"curr", 1}}}) {
    auto r = parse_bank_remain_response(bank_reply({bad, twd(1, 1)}));
    ASSERT_FALSE(r) << bad.dump();
    EXPECT_EQ(r.error().sdk_error()->kind, SdkError::Kind::OtherError) << bad.dump();
  }
}

// ---- Quotas ----

json quota_reply(json rows) {
  // Same shape as bank_reply, with the rows at /XBIFSINSS/XBIFSINSS/0/XPIGAUGES/XPIGAUGES.
  return json{{"XBIFSINSS", {{"XBIFSINSS", {{{"XPIGAUGES", {{"XPIGAUGES", std::move(rows)}}}}}}}}};
}

// The margin parser takes the first ggno 3 row and the day-trade parser takes the ggno 1 row. The
// second ggno 3 row, which has no symb, still decodes but is not used.
TEST(StockQuota, MarginRowsAndDayTradeRows) {
  const json rows = json::parse(R"([
    {"ggno": 1, "symb": "2330", "ggdd": "2023/10/20", "ggso": 5000, "ggsr": 4000, "ggax": "A"},
    {"ggno": 3, "symb": "2330", "ggdd": "2023/10/20", "ggso": 100, "ggsr": 90, "gglo": 200, "gglr": 150,
     "gglx": 60, "ggsx": 90},
    {"ggno": 3, "ggdd": "2023/10/21"}
  ])");
  auto m = parse_margin_quota_response(quota_reply(rows));
  ASSERT_TRUE(m) << m.error().text();
  EXPECT_EQ(m->stock_no, "2330");
  EXPECT_EQ(m->date, "2023/10/20");
  EXPECT_EQ(m->shortsell_orig_quota, 100);
  EXPECT_EQ(m->shortsell_tradable_quota, 90);
  EXPECT_EQ(m->margin_orig_quota, 200);
  EXPECT_EQ(m->margin_tradable_quota, 150);
  EXPECT_EQ(m->margin_ratio, 60);
  EXPECT_EQ(m->short_ratio, 90);

  auto d = parse_daytrade_stock_info_response(quota_reply(rows));
  ASSERT_TRUE(d) << d.error().text();
  EXPECT_EQ(d->stock_no, "2330");
  EXPECT_EQ(d->daytrade_orig_quota, 5000);
  EXPECT_EQ(d->daytrade_tradable_quota, 4000);
  // precollect_single stays None because the ggno 3 row's gglo of 200 is not taken into day-trade
  // info.
  EXPECT_EQ(d->precollect_single, std::nullopt);
  // disposition_status holds ggax as JSON text, so the string A keeps its quotes and a number 0
  // becomes "0".
  EXPECT_EQ(d->disposition_status, "\"A\"");
  EXPECT_EQ(text_form(d.value()), R"(DayTradeStockInfo {
    stock_no: "2330",
    date: "2023/10/20",
    daytrade_orig_quota: 5000,
    daytrade_tradable_quota: 4000,
    precollect_single: None,
    precollect_accumulate: None,
    status: None,
    disposition_status: "\"A\"",
})");
  // A default MarginShortQuota prints every optional as None; date is the only member set.
  MarginShortQuota bare;
  bare.date = "2023/10/20";
  const std::string text = text_form(bare);
  EXPECT_EQ(text, R"(MarginShortQuota {
    stock_no: None,
    date: "2023/10/20",
    shortsell_orig_quota: None,
    shortsell_tradable_quota: None,
    margin_orig_quota: None,
    margin_tradable_quota: None,
    margin_ratio: None,
    short_ratio: None,
})");
}

// Rows with ggno 0, -1 and 7 are all read as day-trade rows. Stock number, date and both quotas
// come from the first of them, even though its symb is null and the second row has 2330.
// Precollect values, status and disposition come from the second row, so the third row's ggif 99
// is not used.
TEST(StockQuota, DayTradeMerge) {
  const json rows = json::parse(R"([
    {"ggno": 0, "symb": null, "ggdd": "d1", "ggso": 1, "ggsr": 2},
    {"ggno": -1, "symb": "2330", "ggdd": "d2", "ggso": 9, "gglo": 3, "gglr": 4, "ggif": 5, "ggax": 0},
    {"ggno": 7, "ggdd": "d3", "ggif": 99}
  ])");
  auto d = parse_daytrade_stock_info_response(quota_reply(rows));
  ASSERT_TRUE(d) << d.error().text();
  EXPECT_EQ(d->stock_no, std::nullopt);
  EXPECT_EQ(d->date, "d1");
  EXPECT_EQ(d->daytrade_orig_quota, 1);
  EXPECT_EQ(d->daytrade_tradable_quota, 2);
  EXPECT_EQ(d->precollect_single, 3);
  EXPECT_EQ(d->precollect_accumulate, 4);
  EXPECT_EQ(d->status, 5);
  EXPECT_EQ(d->disposition_status, "0");
  // The third day-trade row is read, and can fail the query.
  json bad_third = rows;
  bad_third[2].erase("ggdd");
  auto failed = parse_daytrade_stock_info_response(quota_reply(bad_third));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "missing field `ggdd`");
}

TEST(StockQuota, Failures) {
  // As with the bank reply, a kind-3 row placed in a second outer element is not seen.
  json second_outer = quota_reply(json::array());
  second_outer["XBIFSINSS"]["XBIFSINSS"].push_back({{"XPIGAUGES", {{"XPIGAUGES", {{{"ggno", 3}, {"ggdd", "d"}}}}}}});
  // A missing path, or rows given as an object, give the longer no-data text.
  for (const json& reply :
       {json::object(), json{{"XBIFSINSS", {{"XBIFSINSS", json::array()}}}}, quota_reply(json::object())}) {
    auto m = parse_margin_quota_response(reply);
    ASSERT_FALSE(m) << reply.dump();
    EXPECT_EQ(m.error().text(), "查無資料") << reply.dump();
  }
  // Empty rows, rows with no ggno 3 row, or the row hidden in the second outer element give the
  // shorter text instead. The day-trade query does the same when only a kind-3 row exists.
  for (const json& reply : {quota_reply(json::array()), quota_reply({{{"ggno", 1}, {"ggdd", "d"}}}), second_outer}) {
    auto m = parse_margin_quota_response(reply);
    ASSERT_FALSE(m) << reply.dump();
    EXPECT_EQ(m.error().text(), "無資料") << reply.dump();
  }
  EXPECT_EQ(parse_daytrade_stock_info_response(quota_reply({{{"ggno", 3}, {"ggdd", "d"}}})).error().text(), "無資料");

  // ggdd is a required string, the quotas are i64 and the ratios are i32, so 2147483648, one past
  // the i32 maximum, is rejected.
  const std::pair<json, std::string> rows[] = {
      {json{{"ggno", 3}, {"ggso", 1}}, "missing field `ggdd`"},
      {json{{"ggno", 3}, {"ggdd", nullptr}}, "invalid type: null, expected a string"},
      {json{{"ggno", 3}, {"ggdd", "d"}, {"ggso", 100.5}}, "invalid type: floating point `100.5`, expected i64"},
      {json{{"ggno", 3}, {"ggdd", "d"}, {"gglx", 2147483648LL}}, "invalid value: integer `2147483648`, expected i32"},
  };
  for (const auto& [row, text] : rows) {
    // The bad kind-3 row comes second: every wanted row is decoded, not only the first.
    auto m = parse_margin_quota_response(quota_reply({{{"ggno", 3}, {"ggdd", "d"}}, row}));
    ASSERT_FALSE(m) << row.dump();
    EXPECT_EQ(m.error().text(), text) << row.dump();
    EXPECT_EQ(m.error().sdk_error()->kind, SdkError::Kind::OtherError);
  }
  // Each row must be an object with ggno present as an integer; otherwise the query fails with
  // OtherError rather than skipping the row.
  for (const json& row : {json{{"ggno", "3"}, {"ggdd", "d"}}, json{{"ggdd", "d"}}, json::array({3, "d"})}) {
    auto m = parse_margin_quota_response(quota_reply(json::array({row})));
    ASSERT_FALSE(m) << row.dump();
    EXPECT_EQ(m.error().sdk_error()->kind, SdkError::Kind::OtherError) << row.dump();
  }
  // The i64 maximum for ggso and the i32 minimum for gglx both pass through unchanged.
  auto kept = parse_margin_quota_response(
      quota_reply({{{"ggno", 3}, {"ggdd", "d"}, {"ggso", 9223372036854775807LL}, {"gglx", -2147483648LL}}}));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->shortsell_orig_quota, 9223372036854775807LL);
  EXPECT_EQ(kept->margin_ratio, -2147483648LL);
}

// ---- Symbol quotes ----

const char* kQuote = R"({"mark": "TAI", "symb": "2330", "bord": "3", "lino": 0, "shar": 1, "refe": 780,
  "txun": 1000, "time": "13:30:00", "snul": 858, "snll": 702, "snop": 781, "snhi": 790, "snlo": 777.5,
  "sndp": 144.9, "snvo": 25000, "sntn": 12000, "sntu": 19500000000, "sndv": 5, "sndt": 1, "sndm": 3900000,
  "snbp": 95.45, "snbv": 120, "snap": 95.5, "snav": 80, "xtra": {}})";

// Field order of the positional form: a quote given as an array is read by position against these
// 24 keys.
const char* kQuoteKeys[] = {"mark", "symb", "bord", "lino", "shar", "refe", "txun", "time",
                            "snul", "snll", "snop", "snhi", "snlo", "sndp", "snvo", "sntn",
                            "sntu", "sndv", "sndt", "sndm", "snbp", "snbv", "snap", "snav"};

// Builds that array, putting null for any key the object lacks. The xtra member of kQuote is not
// listed, so the object form shows that unknown members are ignored.
json quote_array(const json& q) {
  json a = json::array();
  for (const char* k : kQuoteKeys) a.push_back(q.contains(k) ? q.at(k) : json(nullptr));
  return a;
}

// Values traced from kQuote: bord "3" sets istib_or_psb, lino 0 gives MarketType::Common, and
// integer prices such as refe 780 are read as doubles.
void expect_quote(const SymbolQuote& q) {
  EXPECT_EQ(q.market, "TAI");
  EXPECT_EQ(q.symbol, "2330");
  EXPECT_TRUE(q.istib_or_psb);
  EXPECT_EQ(q.market_type, MarketType::Common);
  EXPECT_EQ(q.status, 1);
  EXPECT_EQ(q.reference_price, 780.0);
  EXPECT_EQ(q.unit, 1000);
  EXPECT_EQ(q.update_time, "13:30:00");
  EXPECT_EQ(q.limitup_price, 858.0);
  EXPECT_EQ(q.limitdown_price, 702.0);
  EXPECT_EQ(q.open_price, 781.0);
  EXPECT_EQ(q.high_price, 790.0);
  EXPECT_EQ(q.low_price, 777.5);
  EXPECT_EQ(q.last_price, 144.9);
  EXPECT_EQ(q.total_volume, 25000);
  EXPECT_EQ(q.total_transaction, 12000);
  EXPECT_EQ(q.total_value, 19500000000LL);
  EXPECT_EQ(q.last_size, 5);
  EXPECT_EQ(q.last_transaction, 1);
  EXPECT_EQ(q.last_value, 3900000);
  EXPECT_EQ(q.bid_price, 95.45);
  EXPECT_EQ(q.bid_volume, 120);
  EXPECT_EQ(q.ask_price, 95.5);
  EXPECT_EQ(q.ask_volume, 80);
}

// NFSLISTS may hold the quote as an object or as the 24-element array. The snapshot path
// NFSLISTSS/NFSLISTSS holds a list that can mix both forms, and an empty list gives an empty
// result rather than an error.
TEST(StockQuote, DecodesQuoteAndSnapshot) {
  const json quote = json::parse(kQuote);
  auto q = parse_symbol_quote_response(json{{"NFSLISTS", quote}});
  ASSERT_TRUE(q) << q.error().text();
  expect_quote(q.value());
  auto a = parse_symbol_quote_response(json{{"NFSLISTS", quote_array(quote)}});
  ASSERT_TRUE(a) << a.error().text();
  expect_quote(a.value());

  auto s = parse_symbol_snapshot_response(json{{"NFSLISTSS", {{"NFSLISTSS", {quote, quote_array(quote)}}}}});
  ASSERT_TRUE(s) << s.error().text();
  ASSERT_EQ(s->size(), 2u);
  expect_quote((*s)[1]);
  auto empty = parse_symbol_snapshot_response(json{{"NFSLISTSS", {{"NFSLISTSS", json::array()}}}});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(StockQuote, Readers) {
  struct Flag {
    json value;
    bool expected;
  };
  // Only the exact string 3 sets the flag; 03, a trailing space or an empty string clear it. out
  // starts opposite to the expected value, so each case proves the reader writes it.
  for (const auto& [value, expected] : {Flag{"3", true}, Flag{"03", false}, Flag{"3 ", false}, Flag{"", false}}) {
    bool out = !expected;
    ASSERT_TRUE(read_flag_is_three(value, out));
    EXPECT_EQ(out, expected) << value.dump();
  }
  bool flag = false;
  // A number or null is an error, not false.
  auto number = read_flag_is_three(json(3), flag);
  ASSERT_FALSE(number);
  EXPECT_EQ(number.error().text(), "invalid type: integer `3`, expected a string");
  EXPECT_FALSE(read_flag_is_three(json(nullptr), flag));

  struct Code {
    int code;
    MarketType expected;
  };
  // Codes 0, 30 and 20 map to their market types, and any other code, here 10, maps to UnDefined.
  // out starts as Emg so a missed write would show.
  for (const auto& [code, expected] : {Code{0, MarketType::Common}, Code{30, MarketType::Fixing},
                                       Code{20, MarketType::IntradayOdd}, Code{10, MarketType::UnDefined}}) {
    MarketType out = MarketType::Emg;
    ASSERT_TRUE(read_quote_market_type(json(code), out));
    EXPECT_EQ(out, expected) << code;
  }
  MarketType m{};
  auto text = read_quote_market_type(json("0"), m);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().text(), "invalid type: string \"0\", expected i32");

  // stock_type_codes keeps the input order: EtfAndEtn gives 3, Stock 0 and CovertBond 1.
  const StockType types[] = {StockType::EtfAndEtn, StockType::Stock, StockType::CovertBond};
  EXPECT_EQ(stock_type_codes(types), (std::vector<std::string>{"3", "0", "1"}));
}

TEST(StockQuote, Failures) {
  const json quote = json::parse(kQuote);
  auto with = [&](const char* key, json v) {
    json j = quote;
    j[key] = std::move(v);
    return j;
  };
  auto without = [&](const char* key) {
    json j = quote;
    j.erase(key);
    return j;
  };
  // a23 drops the last element and a25 appends one, so an array must hold exactly 24 elements.
  json a23 = quote_array(quote);
  a23.erase(23);
  json a25 = quote_array(quote);
  a25.push_back(0);
  const std::pair<json, std::string> cases[] = {
      {without("txun"), "missing field `txun`"},
      {without("time"), "missing field `time`"},
      {with("snvo", 1.5), "invalid type: floating point `1.5`, expected i64"},
      {with("bord", 3), "invalid type: integer `3`, expected a string"},
      {with("lino", "0"), "invalid type: string \"0\", expected i32"},
      {a23, "invalid length 23, expected struct SymbolQuote with 24 elements"},
      {a25, "invalid length 25, expected fewer elements in array"},
      {json(nullptr), "invalid type: null, expected struct SymbolQuote"},
  };
  for (const auto& [value, text] : cases) {
    auto q = parse_symbol_quote_response(json{{"NFSLISTS", value}});
    ASSERT_FALSE(q) << value.dump();
    EXPECT_EQ(q.error().text(), text) << value.dump();
    EXPECT_EQ(q.error().sdk_error()->kind, SdkError::Kind::OtherError);
  }
  // One bad quote among good ones fails the whole snapshot.
  auto s = parse_symbol_snapshot_response(json{{"NFSLISTSS", {{"NFSLISTSS", {quote, quote, without("mark")}}}}});
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().text(), "missing field `mark`");

  // A top-level array or the key NFSLIST gives the no-data text, just as an empty object does.
  for (const json& reply : {json::object(), json::array({1}), json{{"NFSLIST", quote}}}) {
    auto q = parse_symbol_quote_response(reply);
    ASSERT_FALSE(q);
    EXPECT_EQ(q.error().text(), "查無資料") << reply.dump();
  }
  // For snapshots the inner NFSLISTSS must be an array; a lone quote object there also gives the
  // no-data text.
  for (const json& reply : {json::object(), json{{"NFSLISTSS", json::array({json::array()})}},
                            json{{"NFSLISTSS", {{"NFSLISTSS", quote}}}}}) {
    auto q = parse_symbol_snapshot_response(reply);
    ASSERT_FALSE(q);
    EXPECT_EQ(q.error().text(), "查無資料") << reply.dump();
  }
  // shar is optional, so null leaves status empty, while txun and time are required.
  auto null_shar = parse_symbol_quote_response(json{{"NFSLISTS", with("shar", nullptr)}});
  ASSERT_TRUE(null_shar);
  EXPECT_EQ(null_shar->status, std::nullopt);
  auto biggest = parse_symbol_quote_response(json{{"NFSLISTS", with("snvo", 9223372036854775807LL)}});
  ASSERT_TRUE(biggest);
  EXPECT_EQ(biggest->total_volume, 9223372036854775807LL);
}

TEST(StockQuote, TextForm) {
  // Whole-number prices print without a fractional part, for example 780 rather than 780.0.
  auto q = parse_symbol_quote_response(json{{"NFSLISTS", json::parse(kQuote)}});
  ASSERT_TRUE(q);
  EXPECT_EQ(text_form(q.value()), R"(SymbolQuote {
    market: "TAI",
    symbol: "2330",
    istib_or_psb: true,
    market_type: Common,
    status: 1,
    reference_price: 780,
    unit: 1000,
    update_time: "13:30:00",
    limitup_price: 858,
    limitdown_price: 702,
    open_price: 781,
    high_price: 790,
    low_price: 777.5,
    last_price: 144.9,
    total_volume: 25000,
    total_transaction: 12000,
    total_value: 19500000000,
    last_size: 5,
    last_transaction: 1,
    last_value: 3900000,
    bid_price: 95.45,
    bid_volume: 120,
    ask_price: 95.5,
    ask_volume: 80,
})");
  // Only six members are given: 24 fields minus market, symbol, istib_or_psb, market_type, unit
  // and update_time leaves 18 None lines. bord 0 gives false and lino 99 gives UnDefined.
  auto bare = parse_symbol_quote_response(json{
      {"NFSLISTS", {{"mark", "TAI"}, {"symb", "2330"}, {"bord", "0"}, {"lino", 99}, {"txun", 1000}, {"time", "t"}}}});
  ASSERT_TRUE(bare) << bare.error().text();
  const std::string text = text_form(bare.value());
  std::size_t nones = 0;
  for (std::size_t at = text.find("None,\n"); at != std::string::npos; at = text.find("None,\n", at + 1)) ++nones;
  EXPECT_EQ(nones, 18u);
  EXPECT_NE(text.find("    market_type: UnDefined,\n"), std::string::npos);
}

}  // namespace
