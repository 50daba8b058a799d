/*
 * Tests parse_close_record_response, which turns a reply holding a list of close-record rows into
 * CloseRecord values, or into one error for the whole list. Helpers build a full row as a JSON
 * object (close_row), the same row as a 15-value array in fixed key order (as_array), and journal
 * entries (cell). reply supplies the doubly nested wrapper, and one() parses a single-row reply.
 * The tests cover field mapping, fee and tax taken from the journal, lenient codes, decoding
 * errors with their exact texts, empty or absent lists, and the text form.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "vorel/models/futopt/account/close_record.hpp"

namespace {

using nlohmann::json;
using namespace vorel;
using namespace vorel::models::futopt;

// jono selects what an entry feeds: in these tests 10 feeds the fee, 20 the tax, and 30 neither.
// The amount read is joco minus jodo.
json cell(std::int64_t jono, double joco, double jodo) {
  return json{{"jono", jono}, {"curr", "TWD"}, {"acco", "A1"}, {"joco", joco}, {"jocr", 0}, {"jocv", 0},
              {"joci", 0},    {"jodo", jodo},  {"jodr", 0},    {"jodv", 0},    {"jodi", 0}};
}

// The expectations map comp to branch_no, sett to account, stpr 215 to strike_price 21.5, capu 1
// to Call and losh 2 to Sell. The extra "note" member is not among the 15 keys, and the object
// form still decodes, so unknown members are skipped.
json close_row(json entries) {
  json row = json::parse(R"({"date": "2024/03/05", "comp": 15000, "sett": 1234567, "coli": 1, "comm": "x0001",
    "ortr": 1, "mark": "TAIMEX", "symb": "TXF", "exdt": 202404, "stpr": 215, "capu": 1, "losh": 2,
    "pric": 20847, "lots": 2, "note": {"x": [1]}})");
  // The journal is nested twice under the same key: the outer map must hold the entry list under
  // CAFJOURNS again.
  row["CAFJOURNS"] = {{"CAFJOURNS", std::move(entries)}};
  return row;
}

// Absent keys become null, so an array built from an incomplete row keeps all 15 slots and differs
// only in content.
json as_array(const json& row) {
  static const char* keys[] = {"date", "comp", "sett", "coli", "comm", "ortr", "mark",     "symb",
                               "exdt", "stpr", "capu", "losh", "pric", "lots", "CAFJOURNS"};
  json a = json::array();
  for (const char* k : keys) a.push_back(row.contains(k) ? row[k] : json(nullptr));
  return a;
}

json reply(json rows) { return json{{"OBBINVOIS", {{"OBBINVOIS", std::move(rows)}}}}; }

// Returns the first decoded row, or passes the list's error on unchanged.
Result<CloseRecord> one(const json& row) {
  auto r = parse_close_record_response(reply(json::array({row})));
  if (!r) return std::move(r).error();
  return (*r)[0];
}

TEST(FutoptCloseRecord, DecodesObjectAndArrayRowsAlike) {
  // The array form of a journal entry reads like its object form.
  json entries = {cell(10, 40, 0), json::array({20, "TWD", "A1", 83, 0, 0, 0, 0, 0, 0, 0}), cell(30, 9, 0)};
  auto r = parse_close_record_response(reply({close_row(entries), as_array(close_row(entries))}));
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->size(), 2u);
  for (const CloseRecord& c : *r) {
    EXPECT_EQ(c.date, "2024/03/05");
    EXPECT_EQ(c.branch_no, "15000");
    EXPECT_EQ(c.account, "1234567");
    EXPECT_EQ(c.position_kind, 1);
    EXPECT_EQ(c.order_no, "x0001");
    EXPECT_EQ(c.order_type, FutOptOrderType::Close);
    EXPECT_EQ(c.market, "TAIMEX");
    EXPECT_EQ(c.symbol, "TXF");
    EXPECT_EQ(c.expiry_date, "202404");
    EXPECT_EQ(c.strike_price, 21.5);
    EXPECT_EQ(c.call_put, CallPut::Call);
    EXPECT_EQ(c.buy_sell, BSAction::Sell);
    EXPECT_EQ(c.price, 20847.0);
    EXPECT_EQ(c.orig_lots, 2);
    EXPECT_EQ(c.transaction_fee, 40.0);
    EXPECT_EQ(c.tax, 83.0);
  }
}

TEST(FutoptCloseRecord, FeeAndTaxFromTheJournal) {
  struct Case {
    json row;
    std::optional<double> fee;
    std::optional<double> tax;
  };
  json no_journal = close_row(json::array());
  no_journal.erase("CAFJOURNS");
  json null_journal = close_row(json::array());
  null_journal["CAFJOURNS"] = nullptr;
  json journal_without_list = close_row(json::array());
  journal_without_list["CAFJOURNS"] = json::object();
  // Absence at any level gives nullopt rather than 0: no CAFJOURNS, a null one, a map without the
  // list, a null or empty list, or only jono 30 entries. A real zero such as 7 minus 7 stays
  // present, and 10 minus 50 gives -40.
  const std::vector<Case> cases = {
      {close_row({cell(10, 40, 0), cell(10, 55, 0)}), 55.0, std::nullopt},  // the later entry wins
      {close_row(json::array({cell(10, 7, 7)})), 0.0, std::nullopt},        // a zero is still present
      {close_row({cell(10, 10, 50), cell(20, 1.5, 0.5)}), -40.0, 1.0},      // joco minus jodo
      {close_row(json::array({cell(30, 9, 0)})), std::nullopt, std::nullopt},
      {close_row(json::array()), std::nullopt, std::nullopt},
      {close_row(nullptr), std::nullopt, std::nullopt},
      {no_journal, std::nullopt, std::nullopt},
      {null_journal, std::nullopt, std::nullopt},
      {journal_without_list, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = one(c.row);
    ASSERT_TRUE(r) << r.error().text() << c.row.dump();
    EXPECT_EQ(r->transaction_fee, c.fee) << c.row.dump();
    EXPECT_EQ(r->tax, c.tax) << c.row.dump();
  }
}

TEST(FutoptCloseRecord, LenientCodesAndDefaults) {
  // Replaces one member of a valid row, or removes it for a discarded value. The result is
  // dereferenced unchecked, so every use below expects the row to still decode.
  auto with = [](const char* key, json v) {
    json row = close_row(json::array());
    if (v.is_discarded())
      row.erase(key);
    else
      row[key] = std::move(v);
    return one(row);
  };
  const json gone(json::value_t::discarded);
  // Unknown codes map to UnDefined or UnSupported instead of failing: capu 0 and 3 give UnDefined,
  // ortr 6 UnDefined but ortr 9 UnSupported, losh 101 UnSupported. Only a missing capu or a null
  // stpr gives nullopt.
  EXPECT_EQ(with("capu", 0)->call_put, CallPut::UnDefined);
  EXPECT_EQ(with("capu", 3)->call_put, CallPut::UnDefined);
  EXPECT_EQ(with("capu", 2)->call_put, CallPut::Put);
  EXPECT_EQ(with("capu", gone)->call_put, std::nullopt);
  EXPECT_EQ(with("stpr", nullptr)->strike_price, std::nullopt);
  EXPECT_EQ(with("ortr", 6)->order_type, FutOptOrderType::UnDefined);
  EXPECT_EQ(with("ortr", 9)->order_type, FutOptOrderType::UnSupported);
  EXPECT_EQ(with("losh", 101)->buy_sell, BSAction::UnSupported);
  EXPECT_EQ(with("pric", 20847.5)->price, 20847.5);
}

TEST(FutoptCloseRecord, MalformedRowsAndEntriesFailTheWholeList) {
  auto with = [](const char* key, json value) {
    json row = close_row(json::array({cell(10, 40, 0)}));
    if (value.is_discarded())
      row.erase(key);
    else
      row[key] = std::move(value);
    return row;
  };
  const json gone(json::value_t::discarded);
  json nine = as_array(close_row(json::array()));
  nine.erase(nine.begin() + 9, nine.end());
  json fourteen = as_array(close_row(json::array()));
  fourteen.erase(fourteen.begin() + 14, fourteen.end());
  json no_acco = cell(10, 40, 0);
  no_acco.erase("acco");
  // Required members reject null as well as absence (ortr, pric). Numbers are strictly typed, so a
  // string comp, a 2.0 lots and an integer date fail. A journal entry missing acco fails the row
  // even when it follows a good entry.
  const std::vector<std::pair<json, std::string>> cases = {
      {with("ortr", gone), "missing field `ortr`"},
      {with("ortr", nullptr), "invalid type: null, expected i64"},
      {with("pric", gone), "missing field `pric`"},
      {with("pric", nullptr), "invalid type: null, expected f64"},
      {with("comp", "15000"), "invalid type: string \"15000\", expected f64"},
      {with("lots", 2.0), "invalid type: floating point `2.0`, expected i32"},
      {with("date", 7), "invalid type: integer `7`, expected a string"},
      {nine, "invalid length 11, expected struct InventoryInner with 15 elements"},
      {fourteen, "invalid length 14, expected struct InventoryInner with 15 elements"},
      {close_row({cell(20, 1, 0), no_acco}), "missing field `acco`"},
      {close_row(json::array({json::array({10, "TWD"})})),
       "invalid length 2, expected struct InventoryCell with 11 elements"},
      {json(nullptr), "invalid type: null, expected struct InventoryInner"},
      // A journal that holds something other than a list is refused, not read as "no fee".
      {with("CAFJOURNS", json::array()), "invalid type: sequence, expected a map"},
      {close_row("none"), "invalid type: string \"none\", expected a sequence"},
  };
  for (const auto& [bad, text] : cases) {
    // The bad row follows a valid one. The whole list fails with OtherError and the decoder's own
    // message as its text, so no partial list is returned.
    auto r = parse_close_record_response(reply({close_row(json::array()), bad}));
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().sdk_error()->kind, SdkError::Kind::OtherError);
    EXPECT_EQ(r.error().text(), text);
  }
}

TEST(FutoptCloseRecord, ListMemberMissingNullNoListOrEmpty) {
  // Every body without a usable row list reports EmptyTargetResponseError with the fixed
  // empty-result text: no outer key, an inner null, a map, a string or a number. Only an actual
  // empty array succeeds, with no rows.
  for (const json& body : {json::object(), reply(nullptr), reply(json::object()), reply("rows"), reply(3)}) {
    auto r = parse_close_record_response(body);
    ASSERT_FALSE(r) << body.dump();
    EXPECT_EQ(r.error().sdk_error()->kind, SdkError::Kind::EmptyTargetResponseError);
    EXPECT_EQ(r.error().text(), "查無資料");
  }
  auto empty = parse_close_record_response(reply(json::array()));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(FutoptCloseRecord, TextForm) {
  CloseRecord c = one(close_row({cell(10, 40, 0), cell(20, 83, 0)})).value();
  // Fee and tax come from the jono 10 and 20 entries. In this text form the optional amounts print
  // without a trailing .0 (40, 83), while price keeps one (20847.0).
  EXPECT_EQ(text_form(c),
            "CloseRecord {\n"
            "    date: \"2024/03/05\",\n"
            "    branch_no: \"15000\",\n"
            "    account: \"1234567\",\n"
            "    position_kind: 1,\n"
            "    order_no: \"x0001\",\n"
            "    order_type: Close,\n"
            "    market: \"TAIMEX\",\n"
            "    symbol: \"TXF\",\n"
            "    expiry_date: \"202404\",\n"
            "    strike_price: 21.5,\n"
            "    call_put: Call,\n"
            "    buy_sell: Sell,\n"
            "    price: 20847.0,\n"
            "    orig_lots: 2,\n"
            "    transaction_fee: 40,\n"
            "    tax: 83,\n"
            "}");
  c.strike_price.reset();
  c.call_put.reset();
  c.transaction_fee.reset();
  // A small price checks that exponent form is used (1.5e-5), and the reset optionals print as
  // None.
  c.price = 1.5e-5;
  const std::string t = text_form(c);
  EXPECT_NE(t.find("    strike_price: None,\n    call_put: None,\n"), std::string::npos) << t;
  EXPECT_NE(t.find("    price: 1.5e-5,\n"), std::string::npos) << t;
  EXPECT_NE(t.find("    transaction_fee: None,\n    tax: 83,\n}"), std::string::npos) << t;
}

}  // namespace
