/*
 * Tests read_hybrid_position_row, which decodes one row into a HybridPosition, and
 * parse_hybrid_position_response, which does so for each row of a reply and fails the whole list
 * on any bad row. A row may carry legs under OBBPOSIT, each decoded as a SpreadPosition from the
 * same member codes. The 32-value array form has no slot for legs. Fixtures build a spread row
 * with two legs, its array form and the reply wrapper. The tests check field mapping, the spread
 * flag, fallbacks between member pairs, error texts and the nested text form.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "vorel/models/futopt/account/hybrid_position.hpp"

namespace {

using nlohmann::json;
using namespace vorel;
using namespace vorel::models::futopt;

// Fixed key order of the 32-value array form. OBBPOSIT is not among the keys, so legs exist only
// in the object form.
const char* const kKeys[] = {"date",     "comp",     "sett",     "lino",     "coli",     "symb",     "exdt",
                             "stpr",     "capu",     "losh",     "pric",     "lots",     "polt",     "ortr",
                             "curr",     "joco",     "jocd360",  "jocr500",  "jodr500",  "jocv500",  "jodv500",
                             "joci500",  "jodi500",  "jodo1060", "joco1060", "jodo1070", "joco1070", "jocd1060",
                             "jodo1360", "joco1360", "jodo70",   "joco70"};

// Each leg is a single option with ortr 0, capu 2 and stpr 163000, which the expectations read as
// order_type New, Put and strike 16300. Only symb and losh vary between legs.
json leg(const char* symbol, int losh) {
  json l = json::parse(R"({"date": "2024/03/05", "comp": 15901, "sett": 1234567, "lino": 0, "coli": 1,
    "exdt": 202404, "stpr": 163000, "capu": 2, "pric": 80, "lots": 1, "polt": 1, "ortr": 0, "curr": "TWD",
    "joco": 20000, "jocd360": "81.0", "jocr500": 15000, "jodr500": 0, "jocv500": 14000, "jodv500": 0,
    "joci500": 21000, "jodi500": 0, "jodo1070": 300, "joco1070": 120, "jodo1360": 50, "joco1360": 0,
    "jodo70": 0, "joco70": 4000})");
  l["symb"] = symbol;
  l["losh"] = losh;
  return l;
}

// The spread row has no capu, pric or curr and a null stpr, so those fields come out as nullopt.
// It carries both the 1060 and 1360 pairs, and both jocd360 and jocd1060, so later tests can
// remove them one at a time.
json hybrid_row() {
  json row = json::parse(R"({"date": "2024/03/05", "comp": 15901, "sett": 1234567, "lino": 20, "coli": 2,
    "symb": "TXO", "exdt": 202404, "stpr": null, "losh": 1, "lots": 1, "polt": 1, "ortr": 4,
    "joco": 36000, "jocd360": "20500.0", "jocr500": 27000, "jodr500": 500, "jocv500": 26000, "jodv500": 0,
    "joci500": 42000, "jodi500": 1000, "jodo1060": 9, "joco1060": 1, "jodo1070": 300, "joco1070": 120,
    "jocd1060": "20521.0000", "jodo1360": 1000, "joco1360": 400, "jodo70": 150, "joco70": 50})");
  row["OBBPOSIT"] = {leg("TXO16300O4", 1), leg("TXO16400O4", 2)};
  return row;
}

json as_array(const json& row) {
  json a = json::array();
  for (const char* k : kKeys) a.push_back(row.contains(k) ? row[k] : json(nullptr));
  return a;
}

json reply(json rows) { return json{{"OBBPOSITS", {{"OBBPOSITS", std::move(rows)}}}}; }

TEST(FutoptHybridPosition, DecodesRowWithItsLegs) {
  auto r = parse_hybrid_position_response(reply({hybrid_row(), as_array(hybrid_row())}));
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->size(), 2u);
  const HybridPosition& h = (*r)[0];
  EXPECT_EQ(h.date, "2024/03/05");
  EXPECT_EQ(h.branch_no, "15901");
  EXPECT_EQ(h.account, "1234567");
  EXPECT_TRUE(h.is_spread);
  EXPECT_EQ(h.position_kind, 2);
  EXPECT_EQ(h.symbol, "TXO");
  EXPECT_EQ(h.expiry_date, "202404");
  EXPECT_EQ(h.strike_price, std::nullopt);
  EXPECT_EQ(h.call_put, std::nullopt);
  EXPECT_EQ(h.buy_sell, BSAction::Buy);
  EXPECT_EQ(h.price, std::nullopt);
  EXPECT_EQ(h.orig_lots, 1);
  EXPECT_EQ(h.tradable_lot, 1);
  EXPECT_EQ(h.order_type, FutOptOrderType::FdayTrade);
  EXPECT_EQ(h.currency, std::nullopt);
  // market_price is kept as text and taken from jocd1060 when that member is present, ahead of
  // jocd360.
  EXPECT_EQ(h.market_price, "20521.0000");
  // Traced values: maintenance_margin 26500 is jocr500 27000 minus jodr500 500, clearing_margin
  // 26000 is jocv500 minus jodv500, initial_margin_all_single 41000 is joci500 42000 minus jodi500
  // 1000, and premium 100 is jodo70 150 minus joco70 50.
  EXPECT_DOUBLE_EQ(h.initial_margin, 36000.0);
  EXPECT_DOUBLE_EQ(h.maintenance_margin, 26500.0);
  EXPECT_DOUBLE_EQ(h.clearing_margin, 26000.0);
  EXPECT_DOUBLE_EQ(h.initial_margin_all_single, 41000.0);
  // opt_value 180 is jodo1070 300 minus joco1070 120; the long and short values are those two
  // members on their own.
  EXPECT_DOUBLE_EQ(h.opt_value, 180.0);
  EXPECT_DOUBLE_EQ(h.opt_long_value, 300.0);
  EXPECT_DOUBLE_EQ(h.opt_short_value, 120.0);
  // 600 is jodo1360 1000 minus joco1360 400, taken ahead of the 1060 pair's 9 minus 1.
  EXPECT_DOUBLE_EQ(h.profit_or_loss, 600.0);  // the 1360 pair wins
  EXPECT_DOUBLE_EQ(h.premium, 100.0);
  ASSERT_TRUE(h.spreads);
  ASSERT_EQ(h.spreads->size(), 2u);
  const SpreadPosition& l = (*h.spreads)[1];
  EXPECT_EQ(l.symbol, "TXO16400O4");
  EXPECT_EQ(l.buy_sell, BSAction::Sell);
  EXPECT_EQ((*h.spreads)[0].symbol, "TXO16300O4");
  // Both legs share the leg fixture's stpr, so the second leg also has strike 16300.
  EXPECT_EQ(l.strike_price, 16300.0);
  EXPECT_EQ(l.call_put, CallPut::Put);
  EXPECT_EQ(l.price, 80.0);
  EXPECT_EQ(l.order_type, FutOptOrderType::New);
  EXPECT_EQ(l.currency, "TWD");
  EXPECT_EQ(l.market_price, "81.0");
  EXPECT_DOUBLE_EQ(l.initial_margin, 20000.0);
  // The leg has no 1060 pair, so profit_or_loss 50 is jodo1360 50 minus joco1360 0. Its premium
  // -4000 is 0 minus joco70 4000, and its market_price falls back to jocd360.
  EXPECT_DOUBLE_EQ(l.profit_or_loss, 50.0);
  EXPECT_DOUBLE_EQ(l.premium, -4000.0);
  // The array form has no place for the legs.
  EXPECT_EQ((*r)[1].spreads, std::nullopt);
  EXPECT_TRUE((*r)[1].is_spread);
  EXPECT_EQ((*r)[1].market_price, h.market_price);
}

TEST(FutoptHybridPosition, LegListAndSpreadFlag) {
  struct Case {
    json lino;
    json legs;  // the "OBBPOSIT" value; discarded means the member is left out
    bool is_spread;
    std::optional<std::size_t> leg_count;
  };
  // In these cases only lino 20 sets is_spread. spreads is present exactly when OBBPOSIT holds a
  // list, empty or not; a missing or null member leaves it nullopt whatever the flag says.
  const std::vector<Case> cases = {
      {20, json(json::value_t::discarded), true, std::nullopt},
      {0, json::array(), false, 0},
      {21, {leg("A", 1), leg("B", 1)}, false, 2},
      {20, nullptr, true, std::nullopt},  // a null leg list is no leg list
  };
  for (const auto& c : cases) {
    json row = hybrid_row();
    row["lino"] = c.lino;
    if (c.legs.is_discarded())
      row.erase("OBBPOSIT");
    else
      row["OBBPOSIT"] = c.legs;
    auto r = read_hybrid_position_row(row);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->is_spread, c.is_spread);
    ASSERT_EQ(r->spreads.has_value(), c.leg_count.has_value());
    if (c.leg_count) {
      EXPECT_EQ(r->spreads->size(), *c.leg_count);
    }
  }
}

TEST(FutoptHybridPosition, ConversionFallbacks) {
  // Without joco1360 the 1360 pair is incomplete, so profit_or_loss falls back to the 1060 pair, 9
  // minus 1. Other single missing members count as 0: opt_value is 0 minus 120,
  // initial_margin_all_single 0 minus 1000, and premium 0 minus 50. Without jocd1060, market_price
  // comes from jocd360.
  json row = hybrid_row();
  row.erase("joco1360");
  row.erase("jodo1070");
  row.erase("joci500");
  row.erase("joco");
  row.erase("jodo70");
  row.erase("jocd1060");
  auto r = read_hybrid_position_row(row);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_DOUBLE_EQ(r->profit_or_loss, 8.0);  // the 1060 pair, whole
  EXPECT_DOUBLE_EQ(r->opt_value, -120.0);
  EXPECT_DOUBLE_EQ(r->opt_long_value, 0.0);
  EXPECT_DOUBLE_EQ(r->initial_margin_all_single, -1000.0);
  EXPECT_DOUBLE_EQ(r->initial_margin, 0.0);
  EXPECT_DOUBLE_EQ(r->premium, -50.0);
  EXPECT_EQ(r->market_price, "20500.0");
  // With neither pair complete, profit_or_loss is 0 even though jodo1360 and jodo1060 remain. With
  // neither price member, market_price is the text "0.0".
  row.erase("joco1060");
  row.erase("jocd360");
  r = read_hybrid_position_row(row);
  ASSERT_TRUE(r);
  EXPECT_DOUBLE_EQ(r->profit_or_loss, 0.0);
  EXPECT_EQ(r->market_price, "0.0");
}

TEST(FutoptHybridPosition, MalformedRowsAndLegsFailTheWholeList) {
  auto with = [](const char* key, json value) {
    json row = hybrid_row();
    row[key] = std::move(value);
    return row;
  };
  auto with_leg = [](std::size_t i, const char* key, json value) {
    json row = hybrid_row();
    if (value.is_discarded())
      row["OBBPOSIT"][i].erase(key);
    else
      row["OBBPOSIT"][i][key] = std::move(value);
    return row;
  };
  const json gone(json::value_t::discarded);
  json short_row = as_array(hybrid_row());
  short_row.erase(short_row.begin() + 7, short_row.end());
  json lacks_date_and_legs_fine = hybrid_row();
  lacks_date_and_legs_fine.erase("date");
  // Legs are decoded strictly: a leg without lino or losh fails. A leg capu of 3 fails with its
  // own message, whereas close records map the same code to UnDefined.
  const std::vector<std::pair<json, std::string>> cases = {
      {with_leg(1, "losh", gone), "missing field `losh`"},
      {with_leg(0, "lino", gone), "missing field `lino`"},
      {with_leg(0, "capu", 3), "3 parse CallPut to Enum error"},
      {lacks_date_and_legs_fine, "missing field `date`"},
      // A bad leg fails its row before the row itself is read.
      {[&] {
         json row = with_leg(0, "comp", "15901");
         row.erase("date");
         return row;
       }(),
       "invalid type: string \"15901\", expected f64"},
      {with("comp", "15901"), "invalid type: string \"15901\", expected f64"},
      {with("lino", nullptr), "invalid type: null, expected i32"},
      {with("polt", 1.5), "invalid type: floating point `1.5`, expected i64"},
      {with("OBBPOSIT", json::object()), "invalid type: map, expected a sequence"},
      {with("OBBPOSIT", json::array({1})), "invalid type: integer `1`, expected struct PositionInner"},
      {short_row, "invalid length 9, expected struct PositionInner with 32 elements"},
      {json(nullptr), "invalid type: null, expected struct PositionInner"},
  };
  // The bad row sits between two good rows. The list fails with OtherError, and its text is the
  // first failure found.
  for (const auto& [bad, text] : cases) {
    auto r = parse_hybrid_position_response(reply({hybrid_row(), bad, hybrid_row()}));
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().sdk_error()->kind, SdkError::Kind::OtherError);
    EXPECT_EQ(r.error().text(), text);
  }
}

TEST(FutoptHybridPosition, ListMemberMissingNullNoListOrEmpty) {
  // Each body without a usable row list reports EmptyTargetResponseError with the fixed
  // empty-result text. Only an empty array succeeds, with no rows.
  for (const json& body : {json::object(), json{{"OBBPOSITS", nullptr}}, reply(nullptr), reply(json::object()),
                           reply("rows"), reply(2.5)}) {
    auto r = parse_hybrid_position_response(body);
    ASSERT_FALSE(r) << body.dump();
    EXPECT_EQ(r.error().sdk_error()->kind, SdkError::Kind::EmptyTargetResponseError);
    EXPECT_EQ(r.error().text(), "查無資料");
  }
  auto empty = parse_hybrid_position_response(reply(json::array()));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

// A spread row with its two legs, as the gateway sends it, in its one text form.
const char* const kHybridText = R"(HybridPosition {
    date: "2024/03/05",
    branch_no: "15901",
    account: "1234567",
    is_spread: true,
    position_kind: 2,
    symbol: "TXO",
    expiry_date: "202404",
    strike_price: None,
    call_put: None,
    buy_sell: Buy,
    price: None,
    orig_lots: 1,
    tradable_lot: 1,
    order_type: FdayTrade,
    currency: None,
    market_price: "20521.0000",
    initial_margin: 36000.0,
    maintenance_margin: 26500.0,
    clearing_margin: 26000.0,
    initial_margin_all_single: 41000.0,
    opt_value: 180.0,
    opt_long_value: 300.0,
    opt_short_value: 120.0,
    profit_or_loss: 600.0,
    premium: 100.0,
    spreads: [
        SpreadPosition {
            date: "2024/03/05",
            branch_no: "15901",
            account: "1234567",
            position_kind: 1,
            symbol: "TXO16300O4",
            expiry_date: "202404",
            strike_price: 16300,
            call_put: Put,
            buy_sell: Buy,
            price: 80,
            orig_lots: 1,
            tradable_lot: 1,
            order_type: New,
            currency: "TWD",
            market_price: "81.0",
            initial_margin: 20000.0,
            maintenance_margin: 15000.0,
            clearing_margin: 14000.0,
            initial_margin_all_single: 21000.0,
            opt_value: 180.0,
            opt_long_value: 300.0,
            opt_short_value: 120.0,
            profit_or_loss: 50.0,
            premium: -4000.0,
        },
        SpreadPosition {
            date: "2024/03/05",
            branch_no: "15901",
            account: "1234567",
            position_kind: 1,
            symbol: "TXO16400O4",
            expiry_date: "202404",
            strike_price: 16300,
            call_put: Put,
            buy_sell: Sell,
            price: 80,
            orig_lots: 1,
            tradable_lot: 1,
            order_type: New,
            currency: "TWD",
            market_price: "81.0",
            initial_margin: 20000.0,
            maintenance_margin: 15000.0,
            clearing_margin: 14000.0,
            initial_margin_all_single: 21000.0,
            opt_value: 180.0,
            opt_long_value: 300.0,
            opt_short_value: 120.0,
            profit_or_loss: 50.0,
            premium: -4000.0,
        },
    ],
})";

// The object row prints its legs nested one level deeper. Row amounts print with .0 (36000.0),
// while the legs' strike and price print as 16300 and 80.
TEST(FutoptHybridPosition, TextFormOfAWireRowInBothForms) {
  auto r = parse_hybrid_position_response(reply({hybrid_row(), as_array(hybrid_row())}));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(text_form((*r)[0]), kHybridText);
  // The array form has no leg list: the same text up to "spreads", which is None.
  const std::string head(kHybridText, std::string_view(kHybridText).find("    spreads: ["));
  EXPECT_EQ(text_form((*r)[1]), head + "    spreads: None,\n}");
}

TEST(FutoptHybridPosition, TextFormNestsTheLegs) {
  // resize(1) keeps only the first leg. Setting profit_or_loss to 16300.0 checks that the row
  // prints .0 where a leg's strike of the same value prints 16300.
  HybridPosition h = read_hybrid_position_row(hybrid_row()).value();
  h.spreads->resize(1);
  h.profit_or_loss = 16300.0;
  const std::string text = text_form(h);
  EXPECT_EQ(text.rfind("HybridPosition {\n    date: \"2024/03/05\",\n    branch_no: \"15901\",\n"
                       "    account: \"1234567\",\n    is_spread: true,\n    position_kind: 2,\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("\n    strike_price: None,\n    call_put: None,\n"), std::string::npos);
  EXPECT_NE(text.find("\n    currency: None,\n    market_price: \"20521.0000\",\n"), std::string::npos);
  EXPECT_NE(text.find("\n    profit_or_loss: 16300.0,\n    premium: 100.0,\n    spreads: [\n"
                      "        SpreadPosition {\n            date: \"2024/03/05\",\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n            strike_price: 16300,\n            call_put: Put,\n"), std::string::npos);
  EXPECT_NE(text.find("\n            currency: \"TWD\",\n"), std::string::npos);
  // is_spread belongs to the row only; no leg's text prints it.
  EXPECT_EQ(text.find("is_spread", text.find("SpreadPosition")), std::string::npos);
  const std::string tail = "            premium: -4000.0,\n        },\n    ],\n}";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;

  // An empty leg list prints as [] and an absent one as None. is_spread prints on its own,
  // independent of either.
  h.spreads->clear();
  EXPECT_NE(text_form(h).find("\n    spreads: [],\n}"), std::string::npos);
  h.spreads.reset();
  h.is_spread = false;
  EXPECT_NE(text_form(h).find("\n    spreads: None,\n}"), std::string::npos);
  EXPECT_NE(text_form(h).find("\n    is_spread: false,\n"), std::string::npos);
}

}  // namespace
