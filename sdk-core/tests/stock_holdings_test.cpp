/*
 * Tests the inventory, unrealized and realized decoders and the realized summary. Each parse
 * function unwraps its own nested envelope and decodes every row, and one bad row fails the whole
 * reply with the wrapped text that parse_error rebuilds. A malformed envelope gives wrapped text
 * for inventory but bare decoding text for unrealized and realized. build_realized_summary takes
 * the value under the outer realized key and groups and totals its rows. Its tests check the
 * quantity-weighted price, NaN for zero quantity and totals beyond 32 bits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "vorel/models/stock/inventory.hpp"
#include "vorel/models/stock/realized.hpp"
#include "vorel/models/stock/unrealized.hpp"

namespace {

using nlohmann::json;
using namespace vorel;
using namespace vorel::models::stock;

// Rebuilds the prefix and suffix the parsers put around row failures, so each case can list only
// the bare reason.
std::string parse_error(const std::string& reason) { return "回傳格式解析失敗: 原因 " + reason + " 請洽所屬營業員"; }

// ---- Inventory ----

json inventory_row(int fsno) {
  // Every cell holds a distinct value, so each field's source key can be told apart. The nine
  // cells fsde, fsdb, fsdv, fsdn, fsdw, fsce, fscb, fscv and fscn hold 10 to 90 and surface as the
  // odd-lot block.
  json row = json::parse(R"({"date": "2024/03/05", "ptid": "9809789", "comp": 6460, "symb": "2330", "note": "x",
    "fsda": 2000, "fsdo": 1000, "fsdr": 1000, "fsdm": 580000, "fsdz": 3000, "fsca": 3000, "fsco": 0, "fscr": 0,
    "fscm": 0, "fsde": 10, "fsdb": 20, "fsdv": 30, "fsdn": 40, "fsdw": 50, "fsce": 60, "fscb": 70, "fscv": 80,
    "fscn": 90})");
  // fsno selects the order type and, as the tests show, whether the odd-lot cells are read.
  row["fsno"] = fsno;
  return row;
}

// Inventory rows sit under XBFTXACC and then under XBBACCFSS twice.
json inventory_reply(json rows) { return json{{"XBFTXACC", {{"XBBACCFSS", {{"XBBACCFSS", std::move(rows)}}}}}}; }

// Two rows differ only in fsno. fsno 0 gives Stock with the odd-lot cells copied, while fsno 3
// gives Margin, keeps the board-lot values and leaves the odd block all zero.
TEST(StockInventory, DecodesRowsWithOddLots) {
  auto r = parse_inventory_response(inventory_reply({inventory_row(0), inventory_row(3)}));
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->size(), 2u);
  const Inventory& cash = (*r)[0];
  EXPECT_EQ(cash.date, "2024/03/05");
  EXPECT_EQ(cash.account, "9809789");
  EXPECT_EQ(cash.branch_no, "6460");
  EXPECT_EQ(cash.stock_no, "2330");
  EXPECT_EQ(cash.order_type, OrderType::Stock);
  EXPECT_EQ(cash.lastday_qty, 2000);
  EXPECT_EQ(cash.buy_qty, 1000);
  EXPECT_EQ(cash.buy_filled_qty, 1000);
  EXPECT_EQ(cash.buy_value, 580000);
  EXPECT_EQ(cash.today_qty, 3000);
  EXPECT_EQ(cash.tradable_qty, 3000);
  EXPECT_EQ(cash.sell_qty, 0);
  EXPECT_EQ(cash.sell_filled_qty, 0);
  EXPECT_EQ(cash.sell_value, 0);
  EXPECT_EQ(cash.odd.lastday_qty, 10);
  EXPECT_EQ(cash.odd.buy_qty, 20);
  EXPECT_EQ(cash.odd.buy_filled_qty, 30);
  EXPECT_EQ(cash.odd.buy_value, 40);
  EXPECT_EQ(cash.odd.today_qty, 50);
  EXPECT_EQ(cash.odd.tradable_qty, 60);
  EXPECT_EQ(cash.odd.sell_qty, 70);
  EXPECT_EQ(cash.odd.sell_filled_qty, 80);
  EXPECT_EQ(cash.odd.sell_value, 90);
  const Inventory& margin = (*r)[1];
  EXPECT_EQ(margin.order_type, OrderType::Margin);
  EXPECT_EQ(margin.lastday_qty, 2000);
  EXPECT_EQ(margin.odd.lastday_qty, 0);
  EXPECT_EQ(margin.odd.sell_value, 0);

  // fsno 5 and 99 still decode without error, and their odd block also stays zero.
  for (int code : {5, 99}) {
    auto other = parse_inventory_response(inventory_reply(json::array({inventory_row(code)})));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->front().odd.buy_qty, 0) << code;
  }

  EXPECT_EQ(text_form(margin), R"(Inventory {
    date: "2024/03/05",
    account: "9809789",
    branch_no: "6460",
    stock_no: "2330",
    order_type: Margin,
    lastday_qty: 2000,
    buy_qty: 1000,
    buy_filled_qty: 1000,
    buy_value: 580000,
    today_qty: 3000,
    tradable_qty: 3000,
    sell_qty: 0,
    sell_filled_qty: 0,
    sell_value: 0,
    odd: InventoryOdd {
        lastday_qty: 0,
        buy_qty: 0,
        buy_filled_qty: 0,
        buy_value: 0,
        today_qty: 0,
        tradable_qty: 0,
        sell_qty: 0,
        sell_filled_qty: 0,
        sell_value: 0,
    },
})");
}

// A missing, null or empty outer key, an empty row list, and the one-element positional envelope
// holding null all give an empty list here rather than an error.
TEST(StockInventory, EmptyAndFailingReplies) {
  for (const json& body : {json::object(), json{{"XBFTXACC", nullptr}}, json{{"XBFTXACC", json::object()}},
                           inventory_reply(json::array()), json::array({nullptr})}) {
    auto r = parse_inventory_response(body);
    ASSERT_TRUE(r) << body.dump();
    EXPECT_TRUE(r->empty()) << body.dump();
  }
  auto with = [](const char* key, json v) {
    json row = inventory_row(0);
    row[key] = std::move(v);
    return row;
  };
  json no_cell = inventory_row(0);
  no_cell.erase("fscv");
  json no_named = inventory_row(0);
  no_named.erase("fsno");
  no_named.erase("fsda");
  // fsno is read as i64 and the cells as i32, so 2^31 overflows a cell, and 5.0 is rejected as a
  // float though it is whole. Inventory rows must be objects, as the last case shows.
  const std::pair<json, std::string> cases[] = {
      {with("fsda", 2147483648LL), "invalid value: integer `2147483648`, expected i32"},
      {with("fsde", 5.0), "invalid type: floating point `5.0`, expected i32"},
      {with("fsdo", nullptr), "invalid type: null, expected i32"},
      {with("fsno", "0"), "invalid type: string \"0\", expected i64"},
      {with("fsno", 3.5), "invalid type: floating point `3.5`, expected i64"},
      {with("comp", "6460"), "invalid type: string \"6460\", expected f64"},
      {no_cell, "missing field `fscv`"},
      {no_named, "missing field `fsno`"},
      {json::array({"2024/03/05"}), "invalid type: sequence, expected struct InventoryInner"},
  };
  for (const auto& [row, reason] : cases) {
    auto r = parse_inventory_response(inventory_reply({inventory_row(0), row}));
    ASSERT_FALSE(r) << row.dump();
    EXPECT_EQ(r.error().text(), parse_error(reason)) << row.dump();
  }
  // Several faults in one row: the named keys first, then the board-lot cells, then the odd-lot cells,
  // whatever the byte order of their keys.
  auto faults = [&](std::initializer_list<std::pair<const char*, json>> changes) {
    json row = inventory_row(0);
    for (const auto& [key, value] : changes) {
      if (value.is_discarded())
        row.erase(key);
      else
        row[key] = value;
    }
    return parse_inventory_response(inventory_reply(json::array({row}))).error().text();
  };
  const json gone(json::value_t::discarded);
  // fsdb is an odd-lot cell and fsdo a board-lot cell, so fsdo's fault is reported. Likewise ptid
  // wins over fsda, and missing fscm wins over fscn. Between the named keys date and comp, comp is
  // the one reported.
  EXPECT_EQ(faults({{"fsdb", "x"}, {"fsdo", "y"}}), parse_error("invalid type: string \"y\", expected i32"));
  EXPECT_EQ(faults({{"fsda", "x"}, {"ptid", 5}}), parse_error("invalid type: integer `5`, expected a string"));
  EXPECT_EQ(faults({{"fsca", "x"}, {"ptid", gone}}), parse_error("missing field `ptid`"));
  EXPECT_EQ(faults({{"fscn", "x"}, {"fscm", gone}}), parse_error("missing field `fscm`"));
  EXPECT_EQ(faults({{"date", 1}, {"comp", "x"}}), parse_error("invalid type: string \"x\", expected f64"));

  // The i32 bounds 2147483647 and -2147483648 themselves decode unchanged.
  auto kept = parse_inventory_response(inventory_reply({with("fsda", 2147483647), with("fsda", -2147483648LL)}));
  ASSERT_TRUE(kept);
  EXPECT_EQ((*kept)[1].lastday_qty, -2147483648LL);

  // A map where the row list belongs is a wrapped type error. A string instead of the envelope is
  // wrapped too, unlike the unrealized and realized parsers, which return bare text.
  auto not_list = parse_inventory_response(inventory_reply(json::object()));
  ASSERT_FALSE(not_list);
  EXPECT_EQ(not_list.error().text(), parse_error("invalid type: map, expected a sequence"));
  auto not_envelope = parse_inventory_response(json("x"));
  ASSERT_FALSE(not_envelope);
  EXPECT_EQ(not_envelope.error().text(), parse_error("invalid type: string \"x\", expected struct InventoryResponse"));
}

// ---- Unrealized ----

const char* kUnrealizedRow = R"({"date": "2021/08/09", "sett": "26", "comp": 6460, "symb": "2303", "losh": 1,
  "astr": 3, "aspr": 50, "asvs": 1000, "assh": 1000, "jodo30060": 48650, "joco30060": 0})";

// Unrealized rows are nested under XBBASLDRS and XBBASSETS, each key appearing twice.
json unrealized_reply(json rows) {
  return json{{"XBBASLDRS", {{"XBBASLDRS", {{{"XBBASSETS", {{"XBBASSETS", std::move(rows)}}}}}}}}};
}

// The object and the 11-element array must decode alike. losh 1 reads as Buy and astr 3 as Margin,
// aspr gives cost_price 50.0, and jodo30060 and joco30060 give the profit and loss.
TEST(StockUnrealized, DecodesRows) {
  const json row = json::parse(kUnrealizedRow);
  const json as_array = json::parse(R"(["2021/08/09", "26", 6460, "2303", 1, 3, 50, 1000, 1000, 48650, 0])");
  auto r = parse_unrealized_response(unrealized_reply({row, as_array}));
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->size(), 2u);
  for (const auto& u : *r) {
    EXPECT_EQ(u.date, "2021/08/09");
    EXPECT_EQ(u.branch_no, "6460");
    EXPECT_EQ(u.account, "26");
    EXPECT_EQ(u.stock_no, "2303");
    EXPECT_EQ(u.buy_sell, BSAction::Buy);
    EXPECT_EQ(u.order_type, OrderType::Margin);
    EXPECT_EQ(u.cost_price, 50.0);
    EXPECT_EQ(u.tradable_qty, 1000);
    EXPECT_EQ(u.today_qty, 1000);
    EXPECT_EQ(u.unrealized_profit, 48650);
    EXPECT_EQ(u.unrealized_loss, 0);
  }
  EXPECT_EQ(text_form(r->front()), R"(UnrealizedData {
    date: "2021/08/09",
    branch_no: "6460",
    account: "26",
    stock_no: "2303",
    buy_sell: Buy,
    order_type: Margin,
    cost_price: 50.0,
    tradable_qty: 1000,
    today_qty: 1000,
    unrealized_profit: 48650,
    unrealized_loss: 0,
})");
}

// A missing, null or empty envelope and an empty row list all succeed with no rows.
TEST(StockUnrealized, EmptyAndFailingReplies) {
  for (const json& body : {json::object(), json{{"XBBASLDRS", nullptr}}, json{{"XBBASLDRS", json::object()}},
                           json{{"XBBASLDRS", {{"XBBASLDRS", json::array()}}}}}) {
    auto r = parse_unrealized_response(body);
    ASSERT_TRUE(r) << body.dump();
    EXPECT_TRUE(r->empty());
  }
  const json row = json::parse(kUnrealizedRow);
  auto with = [&](const char* key, json v) {
    json j = row;
    j[key] = std::move(v);
    return j;
  };
  json no_loss = row;
  no_loss.erase("joco30060");
  // The profit and loss cells are i32 and may not be null. asvs is i64, so 1000.0 fails as a float
  // but 3000000000 is kept below.
  const std::pair<json, std::string> cases[] = {
      {with("jodo30060", nullptr), "invalid type: null, expected i32"},
      {no_loss, "missing field `joco30060`"},
      {with("asvs", 1000.0), "invalid type: floating point `1000.0`, expected i64"},
      {with("jodo30060", 2147483648LL), "invalid value: integer `2147483648`, expected i32"},
      {with("comp", "6460"), "invalid type: string \"6460\", expected f64"},
      {json::parse(R"(["2021/08/09", "26", 6460, "2303", 1, 3, 50, 1000, 1000, 48650])"),
       "invalid length 10, expected struct Unrealized with 11 elements"},
  };
  for (const auto& [bad, reason] : cases) {
    auto r = parse_unrealized_response(unrealized_reply({row, bad}));
    ASSERT_FALSE(r) << bad.dump();
    EXPECT_EQ(r.error().text(), parse_error(reason)) << bad.dump();
  }
  auto wide = parse_unrealized_response(unrealized_reply(json::array({with("asvs", 3000000000LL)})));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->front().tradable_qty, 3000000000LL);
  // Not the envelope: the decoding text alone.
  auto not_envelope = parse_unrealized_response(json::array());
  ASSERT_FALSE(not_envelope);
  // An empty array is too short for the one-element positional envelope.
  EXPECT_EQ(not_envelope.error().text(), "invalid length 0, expected struct UnrealizedResponse with 1 element");
}

// ---- Realized ----

json realized_reply(json rows) {
  // Rows sit under XBBOPACCS and XBBOPRNSS, each twice. The inner XBBOPACCS value is a list whose
  // first element holds XBBOPRNSS, as the indexing in the Summary test shows.
  return json{{"XBBOPACCS", {{"XBBOPACCS", {{{"XBBOPRNSS", {{"XBBOPRNSS", std::move(rows)}}}}}}}}};
}

// XBBOPAST carries the profit and loss detail list of one row.
json realized_row(const char* symb, int losh, int astr, int qty, double price, json detail) {
  return json{{"date", "2023/10/17"}, {"comp", 6460}, {"sett", "26"},
              {"symb", symb},         {"losh", losh}, {"opsh", qty},
              {"oppr", price},        {"astr", astr}, {"XBBOPAST", std::move(detail)}};
}

// Only the first detail entry counts. In the first row, its null jodo10060 reads as 0 and
// joco10060 gives loss 203, and the second entry's 9 is not added. The array row's [[1500, null]]
// gives profit 1500 and loss 0, and an empty detail list gives zeros.
TEST(StockRealized, DecodesRows) {
  const json rows = {
      realized_row("1101", 2, 0, 1000, 35, json::parse(R"([{"jodo10060": null, "joco10060": 203}, {"jodo10060": 9}])")),
      json::parse(R"(["2023/10/17", 6460, "26", "1101", 2, 3000, 36.0, 0, [[1500, null]]])"),
      realized_row("1101", 2, 0, 1000, 35, json::array()),
  };
  auto r = parse_realized_response(realized_reply(rows));
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->size(), 3u);
  const Realized& first = (*r)[0];
  EXPECT_EQ(first.date, "2023/10/17");
  EXPECT_EQ(first.branch_no, "6460");
  EXPECT_EQ(first.account, "26");
  EXPECT_EQ(first.stock_no, "1101");
  EXPECT_EQ(first.buy_sell, BSAction::Sell);
  EXPECT_EQ(first.filled_qty, 1000);
  EXPECT_EQ(first.filled_price, 35.0);
  EXPECT_EQ(first.order_type, OrderType::Stock);
  EXPECT_EQ(first.realized_profit, 0);
  EXPECT_EQ(first.realized_loss, 203);
  EXPECT_EQ((*r)[1].realized_profit, 1500);
  EXPECT_EQ((*r)[1].realized_loss, 0);
  EXPECT_EQ((*r)[2].realized_profit, 0);
  EXPECT_EQ(text_form(first), R"(Realized {
    date: "2023/10/17",
    branch_no: "6460",
    account: "26",
    stock_no: "1101",
    buy_sell: Sell,
    filled_qty: 1000,
    filled_price: 35.0,
    order_type: Stock,
    realized_profit: 0,
    realized_loss: 203,
})");
}

TEST(StockRealized, EmptyAndFailingReplies) {
  for (const json& body : {json::object(), json{{"XBBOPACCS", nullptr}}, json{{"XBBOPACCS", json::object()}},
                           json{{"XBBOPACCS", {{"XBBOPACCS", json::array()}}}}}) {
    auto r = parse_realized_response(body);
    ASSERT_TRUE(r) << body.dump();
    EXPECT_TRUE(r->empty());
    // Where the parser returns an empty list, the summary reports no-data instead. A missing or
    // null envelope is passed as nullopt.
    json envelope = body.contains("XBBOPACCS") && !body["XBBOPACCS"].is_null() ? body["XBBOPACCS"] : json();
    auto s = build_realized_summary(envelope.is_null() ? std::nullopt : std::optional<json>(envelope), "a", "b");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().text(), "查無資料");
  }
  const json good = realized_row("1101", 2, 0, 1000, 35, json::array());
  auto with = [&](const char* key, json v) {
    json j = good;
    j[key] = std::move(v);
    return j;
  };
  // Each bad row is checked through both the parser and the summary, which must report the same
  // wrapped reason.
  const std::pair<json, std::string> cases[] = {
      {with("comp", "6460"), "invalid type: string \"6460\", expected f64"},
      {with("opsh", 1000.5), "invalid type: floating point `1000.5`, expected i32"},
      {with("opsh", 3000000000LL), "invalid value: integer `3000000000`, expected i32"},
      {with("XBBOPAST", json::object()), "invalid type: map, expected a sequence"},
      {with("XBBOPAST", json::parse(R"([{"jodo10060": "5"}])")), "invalid type: string \"5\", expected i32"},
      {json::parse(R"(["2023/10/17", 6460, "26", "1101", 2, 3000, 36.0, 0])"),
       "invalid length 8, expected struct RealizedInner with 9 elements"},
  };
  for (const auto& [bad, reason] : cases) {
    auto r = parse_realized_response(realized_reply({good, bad}));
    ASSERT_FALSE(r) << bad.dump();
    EXPECT_EQ(r.error().text(), parse_error(reason)) << bad.dump();
    auto s = build_realized_summary(realized_reply({good, bad})["XBBOPACCS"], "a", "b");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().text(), parse_error(reason));
  }
  // A value that is not an envelope gives the bare decoding text, without the wrapper.
  auto not_envelope = parse_realized_response(json(3));
  ASSERT_FALSE(not_envelope);
  EXPECT_EQ(not_envelope.error().text(), "invalid type: integer `3`, expected struct RealizedResponse");
}

TEST(StockRealized, Summary) {
  // Four rows form three groups: 1101 with astr 0, 2330, and 1101 with astr 10. A row with a
  // different comp still joins its group, as the next step shows.
  const json rows = {
      realized_row("1101", 2, 0, 1000, 35.0, json::parse(R"([{"jodo10060": 0, "joco10060": 203}])")),
      realized_row("2330", 2, 10, 0, 500.0, json::array()),
      realized_row("1101", 2, 10, 1000, 35.0, json::array()),
      realized_row("1101", 2, 0, 3000, 36.0, json::parse(R"([{"jodo10060": 1500, "joco10060": 0}])")),
  };
  json reply = realized_reply(rows);
  // Row 3 gets comp 9999 yet still joins the first 1101 group. That group's branch_no stays
  // "6460", taken from its first row.
  reply["XBBOPACCS"]["XBBOPACCS"][0]["XBBOPRNSS"]["XBBOPRNSS"][3]["comp"] = 9999;
  auto s = build_realized_summary(reply["XBBOPACCS"], "20231001", "20231017");
  ASSERT_TRUE(s) << s.error().text();
  ASSERT_EQ(s->size(), 3u);
  const RealizedSummary* cash = nullptr;
  const RealizedSummary* zero = nullptr;
  for (const auto& g : *s) {
    if (g.stock_no == "1101" && g.order_type == OrderType::Stock) cash = &g;
    if (g.stock_no == "2330") zero = &g;
  }
  ASSERT_NE(cash, nullptr);
  EXPECT_EQ(cash->start_date, "20231001");
  EXPECT_EQ(cash->end_date, "20231017");
  EXPECT_EQ(cash->branch_no, "6460");  // from the first row of the group
  EXPECT_EQ(cash->account, "26");
  EXPECT_EQ(cash->buy_sell, BSAction::Sell);
  // The quantity is 1000 + 3000 = 4000, and the weighted average is (1000*35 + 3000*36) / 4000 =
  // 35.75. Profit minus loss is 1500 - 203 = 1297.
  EXPECT_EQ(cash->filled_qty, 4000);
  EXPECT_EQ(cash->filled_avg_price, 35.75);
  EXPECT_EQ(cash->realized_profit_and_loss, 1297);
  ASSERT_NE(zero, nullptr);
  // The 2330 group has zero quantity, so its average is NaN, which text_form prints as NaN.
  EXPECT_TRUE(std::isnan(zero->filled_avg_price));
  EXPECT_NE(text_form(*zero).find("    filled_avg_price: NaN,\n"), std::string::npos);
  EXPECT_EQ(text_form(*cash), R"(RealizedSummary {
    start_date: "20231001",
    end_date: "20231017",
    branch_no: "6460",
    account: "26",
    stock_no: "1101",
    buy_sell: Sell,
    order_type: Stock,
    filled_qty: 4000,
    filled_avg_price: 35.75,
    realized_profit_and_loss: 1297,
})");
}

TEST(StockRealized, SummaryDoesNotOverflow) {
  // Three rows of 2e9 shares and losses of the largest 32-bit size each.
  json rows = json::array();
  // The totals exceed 32 bits: 3 × 2000000000 = 6000000000 shares, and the net result is -3 ×
  // 2147483647 = -6442450941. The summary must therefore accumulate in 64 bits, and the average
  // stays 1.0.
  for (int i = 0; i < 3; ++i)
    rows.push_back(
        realized_row("2330", 1, 0, 2000000000, 1.0, json::array({{{"jodo10060", 0}, {"joco10060", 2147483647}}})));
  auto s = build_realized_summary(realized_reply(rows)["XBBOPACCS"], "a", "b");
  ASSERT_TRUE(s);
  ASSERT_EQ(s->size(), 1u);
  EXPECT_EQ(s->front().filled_qty, 6000000000LL);
  EXPECT_EQ(s->front().filled_avg_price, 1.0);
  EXPECT_EQ(s->front().realized_profit_and_loss, -3LL * 2147483647LL);
}

}  // namespace
