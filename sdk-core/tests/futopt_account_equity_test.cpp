/*
 * Tests parse_equity_response, which decodes each row of a reply into an Equity and fails the
 * whole list on any bad row. A row may be a keyed object or a 42-value array in fixed order, and
 * most amounts are differences of a db and a cr wire member. A missing or unusable list reports
 * EmptyTargetResponseError. equity_row holds the full wire row, equity_array gives its array form,
 * and expect_fixture lists the values both forms must produce. The last two tests compare
 * equity_json_text and equity_repr_text with exact strings.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "vorel/models/futopt/account/equity.hpp"

namespace {

using nlohmann::json;
using namespace vorel;
using namespace vorel::models::futopt;

json equity_row() {
  // Most amounts come as a db/cr pair with a shared suffix. "extra" holds a nested value that is
  // not among the 42 keys, so the object form must skip it.
  return json::parse(R"({"date": "2024/03/05", "comp": 15901, "sett": 1234567, "curr": "TWD",
    "dbor0": 1000000, "cror0": 0, "dbor1": 50000, "cror1": 20000, "dbor10": 10, "cror10": 60,
    "dbor14": 1, "cror14": 3, "dbor20": 5, "cror20": 25, "dbor60": 1500, "cror60": 500,
    "dbor70": 700, "cror70": 300, "dbor90": 1030000, "cror90": 0, "dbor360": 2500.5, "cror360": 500,
    "dbor500": 30, "cror500": 83000, "dbpr500": 0, "crpr500": 64000, "dbvl500": 0, "crvl500": 61000,
    "dbif500": 9, "crif500": 9, "dbor900": 1032500, "cror900": 0, "dbor1000": 949530, "cror1000": 0,
    "dbvl1006": 7, "cror1006": 12, "dbor1060": 800, "cror1060": 200, "dbor1070": 8, "cror1070": 3,
    "dbor60001": 1, "cror60001": 2, "extra": [1, {"x": null}]})");
}

// The same row as the 42 values of the array form, in declaration order.
json equity_array(const json& row) {
  static const char* keys[] = {"date",     "comp",     "sett",     "curr",     "dbor0",    "cror0",     "dbor1",
                               "cror1",    "dbor10",   "cror10",   "dbor14",   "cror14",   "dbor20",    "cror20",
                               "dbor60",   "cror60",   "dbor70",   "cror70",   "dbor90",   "cror90",    "dbor360",
                               "cror360",  "dbor500",  "cror500",  "dbpr500",  "crpr500",  "dbvl500",   "crvl500",
                               "dbif500",  "crif500",  "dbor900",  "cror900",  "dbor1000", "cror1000",  "dbvl1006",
                               "cror1006", "dbor1060", "cror1060", "dbor1070", "cror1070", "dbor60001", "cror60001"};
  json a = json::array();
  for (const char* k : keys) a.push_back(row.contains(k) ? row[k] : json(nullptr));
  return a;
}

json reply(json rows) { return json{{"CAFMAFUNS", {{"CAFMAFUNS", std::move(rows)}}}}; }

// Pairs traced from equity_row: yesterday_balance 1000000 is dbor0 minus cror0, maintenance_margin
// 64000 is crpr500 minus dbpr500, clearing_margin 61000 is crvl500 minus dbvl500, and
// today_trading_tax 20 is cror20 25 minus dbor20 5.
void expect_fixture(const Equity& e) {
  EXPECT_EQ(e.date, "2024/03/05");
  EXPECT_EQ(e.branch_no, "15901");
  EXPECT_EQ(e.account, "1234567");
  EXPECT_EQ(e.currency, "TWD");
  EXPECT_DOUBLE_EQ(e.yesterday_balance, 1000000.0);
  EXPECT_DOUBLE_EQ(e.today_balance, 1030000.0);
  EXPECT_DOUBLE_EQ(e.initial_margin, 82970.0);  // cr minus db
  EXPECT_DOUBLE_EQ(e.maintenance_margin, 64000.0);
  EXPECT_DOUBLE_EQ(e.clearing_margin, 61000.0);
  EXPECT_DOUBLE_EQ(e.today_equity, 1032500.0);  // db minus cr
  EXPECT_DOUBLE_EQ(e.today_deposit, 50000.0);
  EXPECT_DOUBLE_EQ(e.today_withdrawal, 20000.0);
  EXPECT_DOUBLE_EQ(e.today_trading_fee, 52.0);  // (3 - 1) + (60 - 10)
  EXPECT_DOUBLE_EQ(e.today_trading_tax, 20.0);
  EXPECT_DOUBLE_EQ(e.receivable_premium, 700.0);
  EXPECT_DOUBLE_EQ(e.payable_premium, 300.0);
  // excess_margin is today_equity minus initial_margin, 1032500 minus 82970. Here that equals
  // available_margin 949530, which comes from dbor1000 minus cror1000.
  EXPECT_DOUBLE_EQ(e.excess_margin, 1032500.0 - 82970.0);
  EXPECT_DOUBLE_EQ(e.available_margin, 949530.0);
  EXPECT_DOUBLE_EQ(e.disgorgement, 12.0);
  // opt_pnl 600 is dbor1060 800 minus cror1060 200, and opt_value 5 is dbor1070 8 minus cror1070
  // 3. The long and short values are those two members on their own.
  EXPECT_DOUBLE_EQ(e.opt_pnl, 600.0);
  EXPECT_DOUBLE_EQ(e.opt_value, 5.0);
  EXPECT_DOUBLE_EQ(e.opt_long_value, 8.0);
  EXPECT_DOUBLE_EQ(e.opt_short_value, 3.0);
  // fut_realized_pnl 1000 is dbor60 1500 minus cror60 500; fut_unrealized_pnl 2000.5 is dbor360
  // 2500.5 minus cror360 500.
  EXPECT_DOUBLE_EQ(e.fut_realized_pnl, 1000.0);
  EXPECT_DOUBLE_EQ(e.fut_unrealized_pnl, 2000.5);
  // buy_lot takes cror60001 (2) and sell_lot takes dbor60001 (1).
  EXPECT_DOUBLE_EQ(e.buy_lot, 2.0);
  EXPECT_DOUBLE_EQ(e.sell_lot, 1.0);
}

TEST(FutoptEquity, DecodesObjectAndArrayRowsAlike) {
  auto r = parse_equity_response(reply({equity_row(), equity_array(equity_row())}));
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->size(), 2u);
  expect_fixture((*r)[0]);
  expect_fixture((*r)[1]);
}

TEST(FutoptEquity, AbsentAmountsCountAsZeroEach) {
  // Only the four text members are present. comp given as 12.0 still becomes branch_no "12", with
  // no fraction.
  json base = {{"date", "d"}, {"comp", 12.0}, {"sett", 9}, {"curr", "USD"}};
  auto only = parse_equity_response(reply(json::array({base})));
  ASSERT_TRUE(only) << only.error().text();
  EXPECT_EQ((*only)[0].branch_no, "12");
  std::size_t amounts = 0;
  const json members = json::parse(equity_json_text((*only)[0]));
  for (const auto& [name, value] : members.items()) {
    if (!value.is_number()) continue;
    ++amounts;
    EXPECT_EQ(value.get<double>(), 0.0) << name;
  }
  // 23 is the number of numeric members in the JSON text form, so every amount defaulted to 0 when
  // its members were absent.
  EXPECT_EQ(amounts, 23u);

  // Each row changes only a few members. In a, cror500 100 makes initial_margin 100 and
  // excess_margin 0 minus 100, and a null dbor70 reads as 0. In b, today_equity is 250 minus 50
  // and initial_margin 0 minus 30, so excess_margin is 200 minus -30, that is 230.
  json a = base;
  a["cror500"] = 100;
  a["dbor70"] = nullptr;
  json b = base;
  b["dbor900"] = 250;
  b["cror900"] = 50;
  b["dbor500"] = 30;
  auto r = parse_equity_response(reply({a, b}));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_DOUBLE_EQ((*r)[0].initial_margin, 100.0);
  EXPECT_DOUBLE_EQ((*r)[0].excess_margin, -100.0);
  EXPECT_DOUBLE_EQ((*r)[0].receivable_premium, 0.0);
  EXPECT_DOUBLE_EQ((*r)[1].today_equity, 200.0);
  EXPECT_DOUBLE_EQ((*r)[1].initial_margin, -30.0);
  EXPECT_DOUBLE_EQ((*r)[1].excess_margin, 230.0);
}

TEST(FutoptEquity, ListMemberMissingNullOrNoListFindsNothing) {
  // A missing outer key, null at either level, an inner map without the list, or a list member
  // that is a map, string or number all give the same empty-result error. Only an empty array
  // succeeds, with no rows.
  for (const json& body :
       {json::object(), json{{"CAFMAFUNS", nullptr}}, json{{"CAFMAFUNS", {{"CAFMAFUNS", nullptr}}}},
        json{{"CAFMAFUNS", {{"other", json::array()}}}}, reply(json::object()), reply("x"), reply(7)}) {
    auto r = parse_equity_response(body);
    ASSERT_FALSE(r) << body.dump();
    ASSERT_NE(r.error().sdk_error(), nullptr);
    EXPECT_EQ(r.error().sdk_error()->kind, SdkError::Kind::EmptyTargetResponseError);
    EXPECT_EQ(r.error().text(), "查無資料");
  }
  auto empty = parse_equity_response(reply(json::array()));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(FutoptEquity, MalformedRowsFailTheWholeListWithTheDecodingText) {
  auto with = [](const char* key, json value) {
    json row = equity_row();
    row[key] = std::move(value);
    return row;
  };
  auto without = [](const char* key) {
    json row = equity_row();
    row.erase(key);
    return row;
  };
  // 41 values are one short of the 42 slots. 43 fail with a different message, so the array form
  // rejects trailing values as well as missing ones.
  json short_array = equity_array(equity_row());
  short_array.erase(short_array.size() - 1);
  json long_array = equity_array(equity_row());
  long_array.push_back(0);
  // Amounts are strict f64: a numeric string or a boolean fails, even though an absent amount
  // counts as zero. Text members fail on null as well as on absence.
  const std::vector<std::pair<json, std::string>> cases = {
      {with("comp", "646"), "invalid type: string \"646\", expected f64"},
      {with("date", 7), "invalid type: integer `7`, expected a string"},
      {with("curr", nullptr), "invalid type: null, expected a string"},
      {with("dbif500", "9"), "invalid type: string \"9\", expected f64"},
      {with("dbvl1006", true), "invalid type: boolean `true`, expected f64"},
      {without("curr"), "missing field `curr`"},
      {without("sett"), "missing field `sett`"},
      {json(nullptr), "invalid type: null, expected struct EquityInner"},
      {json("row"), "invalid type: string \"row\", expected struct EquityInner"},
      {short_array, "invalid length 41, expected struct EquityInner with 42 elements"},
      {long_array, "invalid length 43, expected fewer elements in array"},
  };
  for (const auto& [bad, text] : cases) {
    // The bad row comes second: the good first row must not survive.
    auto r = parse_equity_response(reply({equity_row(), bad}));
    ASSERT_FALSE(r) << text;
    ASSERT_NE(r.error().sdk_error(), nullptr);
    EXPECT_EQ(r.error().sdk_error()->kind, SdkError::Kind::OtherError);
    EXPECT_EQ(r.error().text(), text);
  }
}

TEST(FutoptEquity, TextFormsOfAWireRowInBothForms) {
  // Keys are the Equity member names rather than the wire codes, and whole amounts are written
  // with .0 (1000000.0).
  const std::string compact =
      R"({"date":"2024/03/05","branch_no":"15901","account":"1234567","currency":"TWD",)"
      R"("yesterday_balance":1000000.0,"today_balance":1030000.0,"initial_margin":82970.0,)"
      R"("maintenance_margin":64000.0,"clearing_margin":61000.0,"today_equity":1032500.0,"today_deposit":50000.0,)"
      R"("today_withdrawal":20000.0,"today_trading_fee":52.0,"today_trading_tax":20.0,"receivable_premium":700.0,)"
      R"("payable_premium":300.0,"excess_margin":949530.0,"available_margin":949530.0,"disgorgement":12.0,)"
      R"("opt_pnl":600.0,"opt_value":5.0,"opt_long_value":8.0,"opt_short_value":3.0,"fut_realized_pnl":1000.0,)"
      R"("fut_unrealized_pnl":2000.5,"buy_lot":2.0,"sell_lot":1.0})";
  const std::string repr =
      "Equity({\n"
      "  \"date\": \"2024/03/05\",\n"
      "  \"branch_no\": \"15901\",\n"
      "  \"account\": \"1234567\",\n"
      "  \"currency\": \"TWD\",\n"
      "  \"yesterday_balance\": 1000000.0,\n"
      "  \"today_balance\": 1030000.0,\n"
      "  \"initial_margin\": 82970.0,\n"
      "  \"maintenance_margin\": 64000.0,\n"
      "  \"clearing_margin\": 61000.0,\n"
      "  \"today_equity\": 1032500.0,\n"
      "  \"today_deposit\": 50000.0,\n"
      "  \"today_withdrawal\": 20000.0,\n"
      "  \"today_trading_fee\": 52.0,\n"
      "  \"today_trading_tax\": 20.0,\n"
      "  \"receivable_premium\": 700.0,\n"
      "  \"payable_premium\": 300.0,\n"
      "  \"excess_margin\": 949530.0,\n"
      "  \"available_margin\": 949530.0,\n"
      "  \"disgorgement\": 12.0,\n"
      "  \"opt_pnl\": 600.0,\n"
      "  \"opt_value\": 5.0,\n"
      "  \"opt_long_value\": 8.0,\n"
      "  \"opt_short_value\": 3.0,\n"
      "  \"fut_realized_pnl\": 1000.0,\n"
      "  \"fut_unrealized_pnl\": 2000.5,\n"
      "  \"buy_lot\": 2.0,\n"
      "  \"sell_lot\": 1.0\n"
      "})";
  // The object row and its array form must produce identical texts.
  auto r = parse_equity_response(reply({equity_row(), equity_array(equity_row())}));
  ASSERT_TRUE(r) << r.error().text();
  for (const Equity& e : *r) {
    EXPECT_EQ(equity_json_text(e), compact);
    EXPECT_EQ(equity_repr_text(e), repr);
  }
}

TEST(FutoptEquity, TextFormsAreJsonObjects) {
  Equity e;
  e.date = "2024/03/05";
  e.branch_no = "15901";
  e.account = "1234567";
  e.currency = "T\"W\\D\n\x01台";
  e.yesterday_balance = 1500;
  // These values pin the number format: 1500 gets .0, 1e16 and 1.5e-7 use exponent form while
  // 0.00001 does not, and members left unset appear as 0.0.
  e.today_balance = 1e16;
  e.initial_margin = 1.5e-7;
  e.maintenance_margin = 0.00001;
  e.clearing_margin = -0.5;
  e.today_equity = 1e308 * 10;  // an overflow to infinity has no JSON number
  e.sell_lot = 1;
  const std::string compact = equity_json_text(e);
  EXPECT_EQ(compact.rfind(R"({"date":"2024/03/05","branch_no":"15901","account":"1234567",)"
                          R"("currency":"T\"W\\D\n\u0001台","yesterday_balance":1500.0,"today_balance":1e16,)"
                          R"("initial_margin":1.5e-7,"maintenance_margin":0.00001,"clearing_margin":-0.5,)"
                          R"("today_equity":null,"today_deposit":0.0,)",
                          0),
            0u)
      << compact;
  EXPECT_NE(compact.find(R"("buy_lot":0.0,"sell_lot":1.0})"), std::string::npos) << compact;
  EXPECT_TRUE(json::accept(compact));

  const std::string repr = equity_repr_text(e);
  EXPECT_EQ(repr.rfind("Equity({\n  \"date\": \"2024/03/05\",\n  \"branch_no\": \"15901\",\n", 0), 0u) << repr;
  EXPECT_NE(repr.find("\n  \"yesterday_balance\": 1500.0,\n"), std::string::npos);
  // 22 is the length of the expected tail, from the comma before sell_lot to the closing
  // parenthesis.
  EXPECT_EQ(repr.substr(repr.size() - 22), ",\n  \"sell_lot\": 1.0\n})") << repr;
  // Dropping the 7-character "Equity(" prefix and the final ")" leaves a pretty-printed object
  // that parses equal to the compact text.
  EXPECT_EQ(json::parse(repr.substr(7, repr.size() - 8)), json::parse(compact));
}

}  // namespace
