/*
 * Checks how settlement and maintenance replies are decoded from JSON into SettlementData and
 * MaintenanceData, and how text_form prints them. Settlement bodies go through wire::read_record
 * into a SettlementResponse and then parse_settlement_response; the small helpers below nest value
 * rows inside days and days inside the account envelope. Maintenance bodies go straight to
 * parse_maintenance_response along with a fallback account and branch. The tests fix which
 * malformed inputs give the no-data text and which give parse_error's fixed wording with the
 * decoder's own reason. They also fix which inputs still succeed with absent or zero fields.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "vorel/models/stock/maintenance.hpp"
#include "vorel/models/stock/settlement.hpp"

namespace {

using nlohmann::json;
using namespace vorel;
using namespace vorel::models::stock;

// Builds the full text of a reply that fails because a part that was sent cannot be decoded.
// reason is the decoder's own message, and the tests compare it word for word.
std::string parse_error(const std::string& reason) { return "回傳格式解析失敗: 原因 " + reason + " 請洽所屬營業員"; }

// ---- Settlement ----

const char* kValueRow = R"({"setd": "2023/10/18", "cror1": 735500, "crtx10": 313, "cror1000": 1429513, "crtx20": 0,
  "dbor1": 770500, "crmx10": 320, "dbor1000": 0, "crmx20": 2309, "curr": "TWD"})";

// Wraps the days in the account envelope. ptid becomes account, and the integer comp becomes
// branch_no as text, so every reply built here has account "26" and branch "6460".
json settlement_reply(json days) {
  return json{{"XBBOPACCS", {{"ptid", "26"}, {"comp", 6460}, {"XBBOPACCS", std::move(days)}}}};
}

// Object form of a day dated 2023/10/16. Its value rows sit under a second XBBOPLDRS key inside
// the first.
json day(json values) { return json{{"date", "2023/10/16"}, {"XBBOPLDRS", {{"XBBOPLDRS", std::move(values)}}}}; }

// read_record is expected to accept every body passed here, even those that
// parse_settlement_response then rejects. The no-data and parse errors these tests look for come
// from the second step.
Result<SettlementData> parse(const json& body) {
  auto response = wire::read_record<SettlementResponse>(body);
  EXPECT_TRUE(response) << body.dump();
  return parse_settlement_response(response.value());
}

// The same amounts, in object and in positional form, must decode alike. cror1000 of 1429513
// becomes buy_settlement -1429513. Totals add both sides: 735500 + 770500 = 1506000, fees 313 +
// 320 = 633, taxes 0 + 2309 = 2309, settlement -1429513 + 0 = -1429513.
TEST(StockSettlement, DecodesDays) {
  const json value = json::parse(kValueRow);
  // Positional row in the order setd, cror1, crtx10, cror1000, crtx20, dbor1, crmx10, dbor1000,
  // crmx20, curr, matching the object row field by field.
  const json as_array = json::parse(R"(["2023/10/18", 735500, 313, 1429513, 0, 770500, 320, 0, 2309, "TWD"])");
  // Four day forms: an object, a positional [date, wrapper], an object with only a date, and a
  // one-element array with only a date.
  auto r = parse(settlement_reply({day(json::array({value})), json::array({"2023/10/17", {{"XBBOPLDRS", {as_array}}}}),
                                   json{{"date", "2023/10/15"}}, json::array({"2023/10/14"})}));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->account.branch_no, "6460");
  EXPECT_EQ(r->account.account, "26");
  ASSERT_TRUE(r->details);
  ASSERT_EQ(r->details->size(), 4u);
  for (int i = 0; i < 2; ++i) {
    const Settlement& s = (*r->details)[i];
    EXPECT_EQ(s.settlement_date, "2023/10/18");
    EXPECT_EQ(s.buy_value, 735500);
    EXPECT_EQ(s.buy_fee, 313);
    EXPECT_EQ(s.buy_settlement, -1429513);
    EXPECT_EQ(s.buy_tax, 0);
    EXPECT_EQ(s.sell_value, 770500);
    EXPECT_EQ(s.sell_fee, 320);
    EXPECT_EQ(s.sell_settlement, 0);
    EXPECT_EQ(s.sell_tax, 2309);
    EXPECT_EQ(s.total_bs_value, 1506000);
    EXPECT_EQ(s.total_fee, 633);
    EXPECT_EQ(s.total_tax, 2309);
    EXPECT_EQ(s.total_settlement_amount, -1429513);
    EXPECT_EQ(s.currency, "TWD");
  }
  EXPECT_EQ((*r->details)[0].date, "2023/10/16");
  EXPECT_EQ((*r->details)[1].date, "2023/10/17");
  // A day without value rows has no amounts at all, totals included.
  EXPECT_EQ((*r->details)[2].settlement_date, std::nullopt);
  EXPECT_EQ((*r->details)[3].total_fee, std::nullopt);
}

TEST(StockSettlement, ValueRows) {
  const json value = json::parse(kValueRow);
  // Not sent, or sent empty: the day carries only its date.
  for (const json& d :
       {json{{"date", "2023/10/16"}}, json{{"date", "2023/10/16"}, {"XBBOPLDRS", nullptr}},
        json{{"date", "2023/10/16"}, {"XBBOPLDRS", json::object()}}, day(json::array()), json::array({"2023/10/16"})}) {
    auto r = parse(settlement_reply(json::array({d})));
    ASSERT_TRUE(r) << d.dump() << ": " << r.error().text();
    const Settlement& s = r->details->front();
    EXPECT_EQ(s.date, "2023/10/16");
    EXPECT_EQ(s.settlement_date, std::nullopt) << d.dump();
    EXPECT_EQ(s.total_bs_value, std::nullopt) << d.dump();
  }
  // Sent but unreadable: the query fails instead of showing a day without its amounts.
  json no_setd = value;
  // A row without setd fails: setd is required in a row, while the amounts are not.
  no_setd.erase("setd");
  json text_amount = value;
  text_amount["cror1"] = "735500";
  json fraction = value;
  fraction["dbor1"] = 1.5;
  // The first case shows that every row is decoded even though only the first is used, so a bad
  // second row still fails the query. Amounts must be JSON integers; a string or a fraction is
  // refused, not converted.
  const std::pair<json, std::string> cases[] = {
      {day({value, no_setd}), "missing field `setd`"},
      {day(json::array({text_amount})), "invalid type: string \"735500\", expected i64"},
      {day(json::array({fraction})), "invalid type: floating point `1.5`, expected i64"},
      {json{{"date", "d"}, {"XBBOPLDRS", "x"}}, "invalid type: string \"x\", expected struct Wrapper"},
      {json{{"date", "d"}, {"XBBOPLDRS", {value}}}, "invalid type: map, expected a sequence"},
  };
  for (const auto& [d, reason] : cases) {
    auto r = parse(settlement_reply(json::array({d})));
    ASSERT_FALSE(r) << d.dump();
    EXPECT_EQ(r.error().text(), parse_error(reason)) << d.dump();
  }
  // Keys are matched exactly; the second value row is not used.
  auto exact = parse(settlement_reply(json::array({day({{{"setd", "d"}, {"Cror1", 5}, {"cror10", 6}}, value})})));
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->details->front().buy_value, std::nullopt);
  EXPECT_EQ(exact->details->front().settlement_date, "d");
  // Only setd: the totals are there and 0.
  auto only = parse(settlement_reply(json::array({day({{{"setd", "d"}}})})));
  ASSERT_TRUE(only);
  const Settlement& s = only->details->front();
  EXPECT_EQ(s.total_bs_value, 0);
  EXPECT_EQ(s.total_settlement_amount, 0);
  EXPECT_EQ(s.buy_settlement, std::nullopt);
  EXPECT_EQ(s.currency, std::nullopt);
}

// buy_settlement negates cror1000, and negating the minimum wraps back to the minimum.
// total_bs_value is kMax + 1, which wraps to kMin. total_settlement_amount adds the unsent
// sell_settlement as 0, giving kMin.
TEST(StockSettlement, WrapsAtTheEdgesOf64Bits) {
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  auto r =
      parse(settlement_reply(json::array({day({{{"setd", "d"}, {"cror1000", kMin}, {"cror1", kMax}, {"dbor1", 1}}})})));
  ASSERT_TRUE(r);
  const Settlement& s = r->details->front();
  EXPECT_EQ(s.buy_settlement, kMin);
  EXPECT_EQ(s.total_bs_value, kMin);
  EXPECT_EQ(s.total_settlement_amount, kMin);
}

TEST(StockSettlement, EmptyTargetsAndFailures) {
  // A reply without a usable account envelope gives the no-data text, not a parse error. That
  // covers no envelope, a null one, a missing or numeric ptid, a fractional comp, days not held in
  // an array, and a string.
  const json cases[] = {
      json::object(),
      json{{"XBBOPACCS", nullptr}},
      json{{"XBBOPACCS", {{"comp", 6460}, {"XBBOPACCS", json::array()}}}},
      json{{"XBBOPACCS", {{"ptid", 26}, {"comp", 6460}, {"XBBOPACCS", json::array()}}}},
      json{{"XBBOPACCS", {{"ptid", "26"}, {"comp", 6460.0}, {"XBBOPACCS", json::array()}}}},
      json{{"XBBOPACCS", {{"ptid", "26"}, {"comp", 6460}, {"XBBOPACCS", json::object()}}}},
      json{{"XBBOPACCS", "block"}},
  };
  for (const auto& body : cases) {
    auto r = parse(body);
    ASSERT_FALSE(r) << body.dump();
    EXPECT_EQ(r.error().text(), "查無資料") << body.dump();
  }
  // A negative comp is still accepted and shown with its sign. An empty day list gives details
  // that are present but empty.
  auto empty = parse(json{{"XBBOPACCS", {{"ptid", "26"}, {"comp", -12}, {"XBBOPACCS", json::array()}}}});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->account.branch_no, "-12");
  ASSERT_TRUE(empty->details);
  EXPECT_TRUE(empty->details->empty());

  // A bad day after a good one fails the whole reply with the decoder's reason. A positional day
  // holds at most two elements.
  const std::pair<json, std::string> bad_days[] = {
      {json{{"XBBOPLDRS", json::object()}}, "missing field `date`"},
      {json{{"date", 20231016}}, "invalid type: integer `20231016`, expected a string"},
      {json::array({"d", nullptr, 1}), "invalid length 3, expected fewer elements in array"},
      {json(5), "invalid type: integer `5`, expected struct SettlementHidden"},
  };
  for (const auto& [bad, reason] : bad_days) {
    auto r = parse(settlement_reply({day(json::array({json::parse(kValueRow)})), bad}));
    ASSERT_FALSE(r) << bad.dump();
    EXPECT_EQ(r.error().text(), parse_error(reason)) << bad.dump();
  }
  // The envelope itself must be an object or a one-element array; an empty array is refused with
  // the expected length named.
  auto not_envelope = wire::read_record<SettlementResponse>(json::array());
  ASSERT_FALSE(not_envelope);
  EXPECT_EQ(not_envelope.error().text(), "invalid length 0, expected struct SettlementResponse with 1 element");
}

TEST(StockSettlement, TextForm) {
  auto r = parse(settlement_reply(json::array({day({{{"setd", "2023/10/18"}, {"cror1", 5}}})})));
  ASSERT_TRUE(r);
  // Only cror1 is sent, so total_bs_value is 5 and the other totals are 0, while each unsent
  // amount prints as None.
  EXPECT_EQ(text_form(r.value()), R"(SettlementData {
    account: AccountRes {
        branch_no: "6460",
        account: "26",
    },
    details: [
        Settlement {
            date: "2023/10/16",
            settlement_date: "2023/10/18",
            buy_value: 5,
            buy_fee: None,
            buy_settlement: None,
            buy_tax: None,
            sell_value: None,
            sell_fee: None,
            sell_settlement: None,
            sell_tax: None,
            total_bs_value: 5,
            total_fee: 0,
            total_tax: 0,
            total_settlement_amount: 0,
            currency: None,
        },
    ],
})");
  // details that are absent, rather than empty, print as None.
  SettlementData none{{"1", "2"}, std::nullopt};
  EXPECT_NE(text_form(none).find("\n    details: None,\n"), std::string::npos);
}

// ---- Maintenance ----

const char* kBody = R"({"scvd": "2023/10/18", "ptid": "26", "comp": 6460, "dbor": 1000000, "cror": 500000,
  "dbpr": 450000, "dbba": null, "crpr": 600000, "scrn": 165.6067,
  "XPXFSINSS": {"XPXFSINSS": [
    {"symb": "2330", "cixx": "A0001", "txtr": 3, "txsh": 1000, "m2mp": 580, "txpr": 50.0, "dbpr": null,
     "dbba": 12.5, "crpr": 348000, "m2tp": 166.66, "dbtx": 0, "crif": 48.8, "dbif": null},
    ["2303", "A0002", null, null, null, null, null, null, null, null, null, null, null]
  ]}})";

// Local date as eight digits, year, month and day. A body without scvd is expected to default to
// this form.
std::string today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[16];
  return std::string(buf, std::strftime(buf, sizeof buf, "%Y%m%d", &local));
}

TEST(StockMaintenance, DecodesBody) {
  // The body's own ptid and comp take precedence over the fallback account and branch passed in.
  // In the summary, dbor is margin_value, cror shortsell_value, dbpr shortsell_margin, dbba
  // collateral, crpr margin_loan_amt and scrn maintenance_ratio.
  auto r = parse_maintenance_response(json::parse(kBody), "default", "0000");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->date, "2023/10/18");
  EXPECT_EQ(r->account, "26");
  EXPECT_EQ(r->branch_no, "6460");
  const MaintenanceSummary& s = r->maintenance_summary;
  EXPECT_EQ(s.margin_value, 1000000);
  EXPECT_EQ(s.shortsell_value, 500000);
  EXPECT_EQ(s.shortsell_margin, 450000);
  EXPECT_EQ(s.collateral, std::nullopt);
  EXPECT_EQ(s.margin_loan_amt, 600000);
  EXPECT_EQ(s.maintenance_ratio, 165.6067);
  ASSERT_EQ(r->maintenance_detail.size(), 2u);
  // txtr 3 reads as OrderType::Margin. m2mp is price and txpr is cost_price. dbtx 0 gives a
  // present 0.0, unlike a null, which stays absent.
  const MaintenanceDetail& d = r->maintenance_detail[0];
  EXPECT_EQ(d.stock_no, "2330");
  EXPECT_EQ(d.order_no, "A0001");
  EXPECT_EQ(d.order_type, OrderType::Margin);
  EXPECT_EQ(d.quantity, 1000);
  EXPECT_EQ(d.price, 580.0);
  EXPECT_EQ(d.cost_price, 50.0);
  EXPECT_EQ(d.shortsell_margin, std::nullopt);
  EXPECT_EQ(d.collateral, 12.5);
  EXPECT_EQ(d.margin_loan_amt, 348000);
  EXPECT_EQ(d.maintenance_ratio, 166.66);
  EXPECT_EQ(d.collateral_interest, 0.0);
  EXPECT_EQ(d.margin_interest, 48.8);
  EXPECT_EQ(d.shortsell_interest, std::nullopt);
  EXPECT_EQ(r->maintenance_detail[1].stock_no, "2303");
  EXPECT_EQ(r->maintenance_detail[1].order_type, std::nullopt);

  // Drops the first detail row and the summary's dbpr, and gives scrn as an integer to check the
  // printed form.
  json fewer = json::parse(kBody);
  fewer["XPXFSINSS"]["XPXFSINSS"].erase(0);
  fewer["dbpr"] = nullptr;
  fewer["scrn"] = 165;
  auto t = parse_maintenance_response(fewer, "default", "0000");
  ASSERT_TRUE(t);
  // An integer ratio of 165 prints as 165.0 in the summary.
  EXPECT_EQ(text_form(t.value()), R"(MaintenanceData {
    date: "2023/10/18",
    branch_no: "6460",
    account: "26",
    maintenance_summary: MaintenanceSummary {
        margin_value: 1000000,
        shortsell_value: 500000,
        shortsell_margin: None,
        collateral: None,
        margin_loan_amt: 600000,
        maintenance_ratio: 165.0,
    },
    maintenance_detail: [
        MaintenanceDetail {
            stock_no: "2303",
            order_no: "A0002",
            order_type: None,
            quantity: None,
            price: None,
            cost_price: None,
            shortsell_margin: None,
            collateral: None,
            margin_loan_amt: None,
            maintenance_ratio: None,
            collateral_interest: None,
            margin_interest: None,
            shortsell_interest: None,
        },
    ],
})");
  // The detail's cost_price of 50.0 prints with no decimal part, unlike the summary ratio.
  EXPECT_NE(text_form(r.value()).find("            cost_price: 50,\n"), std::string::npos);
}

TEST(StockMaintenance, DefaultsAndZeroSummary) {
  // An empty object, an empty array and an empty XPXFSINSS all succeed. The date falls back to
  // today, account and branch to the arguments, summary amounts to 0, and details to empty.
  for (const json& body : {json::object(), json::array(), json{{"XPXFSINSS", json::object()}}}) {
    const std::string before = today();
    auto r = parse_maintenance_response(body, "26", "6460");
    ASSERT_TRUE(r) << body.dump();
    // Reading the date both before and after the call lets a run that crosses midnight pass.
    EXPECT_TRUE(r->date == before || r->date == today()) << r->date;
    EXPECT_EQ(r->account, "26");
    EXPECT_EQ(r->branch_no, "6460");
    EXPECT_EQ(r->maintenance_summary.margin_value, 0);
    EXPECT_EQ(r->maintenance_summary.maintenance_ratio, 0.0);
    EXPECT_EQ(r->maintenance_summary.shortsell_margin, std::nullopt);
    EXPECT_TRUE(r->maintenance_detail.empty());
    EXPECT_NE(text_form(r.value()).find("    maintenance_detail: [],\n"), std::string::npos);
    EXPECT_NE(text_form(r.value()).find("        maintenance_ratio: 0.0,\n"), std::string::npos);
  }
  // An XPXFSINSS without its inner list yields no details, while the summary still decodes from
  // the rest of the body.
  json no_inner = json::parse(kBody);
  no_inner["XPXFSINSS"] = json::object();
  auto r = parse_maintenance_response(no_inner, "x", "y");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->maintenance_detail.empty());
  json negative = json::parse(kBody);
  // A negative comp is kept with its sign, as in settlement.
  negative["comp"] = -12;
  r = parse_maintenance_response(negative, "x", "y");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->branch_no, "-12");
}

TEST(StockMaintenance, Failures) {
  // No body at all is the no-data case.
  auto absent = parse_maintenance_response(std::nullopt, "26", "6460");
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().text(), "查無資料");

  // Copies the full good body and replaces one key, so each case differs from a good body by one
  // field.
  auto with = [](const char* key, json v) {
    json j = json::parse(kBody);
    j[key] = std::move(v);
    return j;
  };
  // Header fields of the wrong type fail with the fixed format text, not with parse_error. scvd
  // must be a string, ptid a string, and comp an integer within 64 bits; 9223372036854775808 is
  // one above the signed maximum.
  for (const json& body : {with("scvd", nullptr), with("ptid", 26), with("comp", "6460"), with("comp", 6460.0),
                           with("comp", 9223372036854775808ULL)}) {
    auto r = parse_maintenance_response(body, "26", "6460");
    ASSERT_FALSE(r) << body.dump();
    EXPECT_EQ(r.error().text(), "Maintenance Data Format Error") << body.dump();
  }
  // Replaces the detail list with a single row.
  auto row = [&](json r) { return with("XPXFSINSS", {{"XPXFSINSS", {std::move(r)}}}); };
  // A detail row needs txtr present, though null is allowed, and holds 13 elements in positional
  // form. Summary fields must be present, and scrn must be a number.
  const std::pair<json, std::string> cases[] = {
      {row({{"symb", "2330"}, {"cixx", "A"}}), "missing field `txtr`"},
      {row({{"symb", "2330"}, {"cixx", "A"}, {"txtr", nullptr}, {"txsh", 1000.5}}),
       "invalid type: floating point `1000.5`, expected i64"},
      {row(json::array({"2330", "A", 0})), "invalid length 3, expected struct MaintenanceDetail with 13 elements"},
      {row(json("2330")), "invalid type: string \"2330\", expected struct MaintenanceDetail"},
      {with("XPXFSINSS", {{"XPXFSINSS", json::object()}}), "invalid type: map, expected a sequence"},
      // A summary that was sent but cannot be read is never shown as zeros.
      {[] {
         json j = json::parse(kBody);
         j.erase("dbor");
         return j;
       }(),
       "missing field `dbor`"},
      {with("scrn", nullptr), "invalid type: null, expected f64"},
      {json("x"), "invalid type: string \"x\", expected struct MaintenanceSummary"},
      {json(true), "invalid type: boolean `true`, expected struct MaintenanceSummary"},
  };
  for (const auto& [body, reason] : cases) {
    auto r = parse_maintenance_response(body, "26", "6460");
    ASSERT_FALSE(r) << body.dump();
    EXPECT_EQ(r.error().text(), parse_error(reason)) << body.dump();
  }
  // An unknown txtr number maps to OrderType::UnSupported instead of failing.
  auto codes = parse_maintenance_response(row({{"symb", "2330"}, {"cixx", "A"}, {"txtr", 5}}), "26", "6460");
  ASSERT_TRUE(codes);
  EXPECT_EQ(codes->maintenance_detail[0].order_type, OrderType::UnSupported);
  // Unknown keys are ignored, and a null XPXFIAST decodes as absent.
  auto envelope = wire::read_record<MaintenanceNewResponse>(json::parse(R"({"XPXFIAST": null, "x": 1})"));
  ASSERT_TRUE(envelope);
  EXPECT_EQ(envelope->xpxfiast, std::nullopt);
}

}  // namespace
