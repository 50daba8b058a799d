// Golden texts of every non-futopt record: one realistic wire object (and its array form where the record
// takes one) read through the record's public reader and printed in its text forms.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "stock_order_maker.hpp"
#include "vorel/methods/stock_modify_price.hpp"
#include "vorel/methods/stock_modify_quantity.hpp"
#include "vorel/methods/stock_order.hpp"
#include "vorel/methods/stock_order_bodies.hpp"
#include "vorel/models/account.hpp"
#include "vorel/models/auth/accounts.hpp"
#include "vorel/models/auth/login_reply.hpp"
#include "vorel/models/recover.hpp"
#include "vorel/models/stock/bank_remain.hpp"
#include "vorel/models/stock/batch.hpp"
#include "vorel/models/stock/filled.hpp"
#include "vorel/models/stock/inventory.hpp"
#include "vorel/models/stock/maintenance.hpp"
#include "vorel/models/stock/margin_loan_quota.hpp"
#include "vorel/models/stock/order_result.hpp"
#include "vorel/models/stock/realized.hpp"
#include "vorel/models/stock/settlement.hpp"
#include "vorel/models/stock/stock_quote.hpp"
#include "vorel/models/stock/unrealized.hpp"
#include "vorel/vorel_sdk/stock/order_requests.hpp"

namespace {

using nlohmann::json;
using namespace vorel;
using namespace vorel::models;
using namespace vorel::models::stock;
using namespace vorel::methods::stock;

// texts turns a read result into one comparable string. A failure becomes "error: " plus the
// error's debug form, and success becomes form applied to the value. A failed read thus shows as a
// mismatch against the golden instead of stopping the case.
template <class T>
std::string texts(const Result<T>& r, std::function<std::string(const T&)> form) {
  if (!r) return "error: " + r.error().debug();
  return form(r.value());
}

// list_texts works like texts for list readers. It writes each row followed by a newline, so row
// order is part of the pinned text and an empty list gives the empty string.
template <class T>
std::string list_texts(const Result<std::vector<T>>& r, std::function<std::string(const T&)> form) {
  if (!r) return "error: " + r.error().debug();
  std::string out;
  for (const auto& row : r.value()) out += form(row) + "\n";
  return out;
}

// The order result has a quote inside clor, a null txec and a nested XBFTXSTTS list of two
// entries. The second entry leaves out ttec and has a null ttra. The pinned text therefore covers
// escaping, nulls and an absent key in one record.
const char* kOrderResult = R"({"_oxtp": 15, "domn": 1, "date": "2024/03/05", "lino": 0, "sess": 0,
  "txse": "00000000317", "comp": 6460, "sett": "9809789", "comm": "x0012", "asty": 0, "mark": "TAISDAQ",
  "symb": "2881", "losh": 1, "txpt": 0, "txpr": 66.5, "txsh": 2000, "txcn": 0, "txst": 0, "ttst": 24,
  "txtr": 0, "ttpt": 2, "txvp": 65.25, "txun": 1000, "txvs": 1000, "txex": 1000, "txem": 65250.4,
  "ttov": 2000, "ttor": 66.5, "clor": "ud\"1", "tttm": "10:01:02.345", "txtm": "09:00:00.000",
  "ttec": "ttec text", "txec": null,
  "XBFTXSTTS": {"XBFTXSTTS": [{"tttp": 50, "tttm": "10:00:00.000", "ttov": 2000, "ttva": 1000,
     "ttor": 133000, "ttra": 65250, "ttst": 30, "ttec": null},
    {"tttp": 20, "tttm": "10:01:00.000", "ttov": 1000, "ttva": 0, "ttor": 66.5, "ttra": null, "ttst": 4}]}})";

// A single fill row with a null clor, used both in object form and through array_of.
const char* kFill = R"({"date": "2024/03/05", "comp": 6460, "sett": "9809789", "comm": "x0012", "symb": "2330",
  "losh": 2, "txtr": 3, "txse": "000317", "fxse": "00000042", "agpr": 500, "agsh": 1000, "fxpr": 500.25,
  "fxtm": "10:01:02.345", "clor": null})";

// array_of builds an object's array form by taking the keys in the order given, with null for any
// key the object lacks. The list must follow the record's array positions, so reordering it
// changes what the reader is fed.
json array_of(const json& object, std::initializer_list<const char*> keys) {
  json a = json::array();
  for (const char* k : keys) a.push_back(object.contains(k) ? object.at(k) : json(nullptr));
  return a;
}

// A Case's name must equal kGolden's name at the same index, and run produces the text that is
// compared.
struct Case {
  const char* name;
  std::function<std::string()> run;
};

// The two fixtures are parsed once and captured by value into the lambdas that use them. The order
// of entries here must match kGolden, because the test pairs them by index.
std::vector<Case> cases() {
  const json order = json::parse(kOrderResult);
  const json fill = json::parse(kFill);
  return {
      {"order result object",
       [=] {
         // The object form is wrapped under XBFTXORD before parse_order_result. Both text_form and
         // debug_text of the result are pinned.
         auto r = parse_order_result(json{{"XBFTXORD", order}});
         return texts<OrderResult>(
             r, [](const OrderResult& o) { return text_form(o) + "\n" + vorel::stock::debug_text(o); });
       }},
      {"order result array",
       [=] {
         // The key list holds the 33 top-level keys and leaves out XBFTXSTTS. The array form
         // therefore carries no status list.
         json a =
             array_of(order, {"_oxtp", "domn", "date", "lino", "sess", "txse", "comp", "sett", "comm", "asty", "mark",
                              "symb",  "losh", "txpt", "txpr", "txsh", "txcn", "txst", "ttst", "txtr", "ttpt", "txvp",
                              "txun",  "txvs", "txex", "txem", "ttov", "ttor", "clor", "tttm", "txtm", "ttec", "txec"});
         return texts<OrderResult>(order_result_from_value(a), [](const OrderResult& o) { return text_form(o); });
       }},
      {"batch order results",
       [=] {
         // The two rows are copies of the order. The second has its status list set to null and
         // domn changed to 2, so one list pins a row with and a row without the nested list.
         json rows = json::array({order, order});
         rows[1]["XBFTXSTTS"] = nullptr;
         rows[1]["domn"] = 2;
         return list_texts<OrderResult>(parse_batch_order_results(json{{"XBFTXORDS", {{"XBFTXORDS", rows}}}}),
                                        [](const OrderResult& o) { return vorel::stock::debug_text(o); });
       }},
      {"fill object",
       [=] {
         // The fill is the only element of the inner XBFTXFILS list.
         return list_texts<FilledData>(parse_filled_response(json{{"XBFTXFILS", {{"XBFTXFILS", {fill}}}}}),
                                       [](const FilledData& f) { return text_form(f); });
       }},
      {"fill array",
       [=] {
         // The array form follows the fill's keys in their object order.
         json a = array_of(fill, {"date", "comp", "sett", "comm", "symb", "losh", "txtr", "txse", "fxse", "agpr",
                                  "agsh", "fxpr", "fxtm", "clor"});
         return texts<FilledData>(filled_from_value(a), [](const FilledData& f) { return text_form(f); });
       }},
      {"batch list",
       [] {
         // One list mixes an object row and a five-value array row, so the batch reader must take
         // both forms within one reply.
         json row = {{"_oxtp", 1}, {"date", "20240305"}, {"comp", 6460}, {"sett", "9809789"}, {"txse", "B0001"}};
         json arr = json::array({2, "20240306", 6461, "26", "B0002"});
         return list_texts<BatchResult>(parse_batch_list_response(json{{"XBFTXORDS", {{"XBFTXORDS", {row, arr}}}}}),
                                        [](const BatchResult& b) { return text_form(b) + "\n" + debug_text(b); });
       }},
      {"bank remain",
       [] {
         // The two rows differ in curr and amounts. They are read through texts, not list_texts,
         // because the reader returns a single BankRemain.
         json rows =
             json::array({{{"comp", 6460}, {"sett", "26"}, {"curr", "USD"}, {"dbor", 1}, {"dbpr", 2}},
                          {{"comp", 6460}, {"sett", "26"}, {"curr", "TWD"}, {"dbor", 150000}, {"dbpr", 120000}}});
         // The XBBASLDRS key nests four deep, alternating object and single-element list, before
         // the rows.
         json reply = {{"XBBASLDRS", {{"XBBASLDRS", {{{"XBBASLDRS", {{"XBBASLDRS", rows}}}}}}}}};
         return texts<BankRemain>(parse_bank_remain_response(reply), [](const BankRemain& b) { return text_form(b); });
       }},
      {"inventory",
       [] {
         // Each numeric field gets its own value, 0 to 19 with 10 skipped, so a field read from
         // the wrong key shows up in the pinned text.
         json row = {{"date", "20240305"}, {"ptid", "26"}, {"comp", 6460}, {"symb", "2330"}, {"fsno", 0},  {"fsda", 1},
                     {"fsdo", 2},          {"fsdr", 3},    {"fsdm", 4},    {"fsdz", 5},      {"fsca", 6},  {"fsco", 7},
                     {"fscr", 8},          {"fscm", 9},    {"fsde", 11},   {"fsdb", 12},     {"fsdv", 13}, {"fsdn", 14},
                     {"fsdw", 15},         {"fsce", 16},   {"fscb", 17},   {"fscv", 18},     {"fscn", 19}};
         // The second row differs from the first only in fsno, 3 against 0.
         json margin = row;
         margin["fsno"] = 3;
         json reply = {{"XBFTXACC", {{"XBBACCFSS", {{"XBBACCFSS", {row, margin}}}}}}};
         return list_texts<Inventory>(parse_inventory_response(reply), [](const Inventory& i) { return text_form(i); });
       }},
      {"unrealized",
       [] {
         // The object row has 11 keys, and the array row gives 11 values in the same order. This
         // pins both forms through one list.
         json row = {{"date", "20240305"}, {"sett", "26"},      {"comp", 6460},  {"symb", "2330"},
                     {"losh", 1},          {"astr", 4},         {"aspr", 512.5}, {"asvs", 3000},
                     {"assh", 1000},       {"jodo30060", 1200}, {"joco30060", 0}};
         json arr = json::array({"20240306", "27", 6461, "0050", 2, 0, 100, 1, 2, 3, 4});
         json reply = {{"XBBASLDRS", {{"XBBASLDRS", {{{"XBBASSETS", {{"XBBASSETS", {row, arr}}}}}}}}}};
         return list_texts<UnrealizedData>(parse_unrealized_response(reply),
                                           [](const UnrealizedData& u) { return text_form(u); });
       }},
      {"realized and summary",
       [] {
         // Two rows on the same symbol. The first's XBBOPAST part has jodo10060 3000 and joco10060
         // 0, and the second has 0 and 700.
         json rows = json::array({{{"date", "20240301"},
                                   {"comp", 6460},
                                   {"sett", "26"},
                                   {"symb", "2330"},
                                   {"losh", 2},
                                   {"opsh", 1000},
                                   {"oppr", 500.5},
                                   {"astr", 0},
                                   {"XBBOPAST", {{{"jodo10060", 3000}, {"joco10060", 0}}}}},
                                  {{"date", "20240302"},
                                   {"comp", 6460},
                                   {"sett", "26"},
                                   {"symb", "2330"},
                                   {"losh", 2},
                                   {"opsh", 2000},
                                   {"oppr", 499},
                                   {"astr", 0},
                                   {"XBBOPAST", {{{"jodo10060", 0}, {"joco10060", 700}}}}}});
         json accs = {{"XBBOPACCS", {{{"XBBOPRNSS", {{"XBBOPRNSS", rows}}}}}}};
         // parse_realized_response takes the list wrapped once more under XBBOPACCS.
         // build_realized_summary takes accs directly with the range 20240301 to 20240305, so one
         // pinned text holds the rows and then the summaries.
         std::string out = list_texts<Realized>(parse_realized_response(json{{"XBBOPACCS", accs}}),
                                                [](const Realized& r) { return text_form(r); });
         return out + list_texts<RealizedSummary>(build_realized_summary(accs, "20240301", "20240305"),
                                                  [](const RealizedSummary& s) { return text_form(s); });
       }},
      {"margin quota and day trade",
       [] {
         // The first row has no ggif or ggax. The second has null ggsr, gglo and ggif and an
         // object ggax. The third has a string ggax. Both readers below get this same reply.
         json rows = json::array({{{"ggno", 3},
                                   {"symb", "2330"},
                                   {"ggdd", "20240305"},
                                   {"ggso", 100},
                                   {"ggsr", 50},
                                   {"gglo", 200},
                                   {"gglr", 150},
                                   {"gglx", 60},
                                   {"ggsx", 90}},
                                  {{"ggno", 1},
                                   {"symb", "2330"},
                                   {"ggdd", "20240305"},
                                   {"ggso", 10},
                                   {"ggsr", nullptr},
                                   {"gglo", nullptr},
                                   {"gglr", 4},
                                   {"ggif", nullptr},
                                   {"ggax", {{"a", 1}}}},
                                  {{"ggno", 2},
                                   {"symb", "2331"},
                                   {"ggdd", "20240306"},
                                   {"ggso", 11},
                                   {"ggsr", 7},
                                   {"gglo", 5},
                                   {"gglr", 6},
                                   {"ggif", 1},
                                   {"ggax", "N"}}});
         json reply = {{"XBIFSINSS", {{"XBIFSINSS", {{{"XPIGAUGES", {{"XPIGAUGES", rows}}}}}}}}};
         // The two texts are joined by a newline, so either reader's error text lands in its own
         // place in the golden.
         return texts<MarginShortQuota>(parse_margin_quota_response(reply),
                                        [](const MarginShortQuota& q) { return text_form(q); }) +
                "\n" +
                texts<DayTradeStockInfo>(parse_daytrade_stock_info_response(reply),
                                         [](const DayTradeStockInfo& d) { return text_form(d); });
       }},
      {"symbol quote and snapshot",
       [] {
         // The quote object has 24 keys, including a null snav and an sntu value beyond 32 bits.
         json q = {{"mark", "TAISDAQ"},
                   {"symb", "2330"},
                   {"bord", "3"},
                   {"lino", 20},
                   {"shar", 1},
                   {"refe", 580.5},
                   {"txun", 1000},
                   {"time", "13:30:00"},
                   {"snul", 638.0},
                   {"snll", 523},
                   {"snop", 581},
                   {"snhi", 590},
                   {"snlo", 575.5},
                   {"sndp", 588},
                   {"snvo", 30000},
                   {"sntn", 1200},
                   {"sntu", 17640000000LL},
                   {"sndv", 5},
                   {"sndt", 3},
                   {"sndm", 2940},
                   {"snbp", 587},
                   {"snbv", 12},
                   {"snap", 588},
                   {"snav", nullptr}};
         // The array row has 24 slots. Only the first eight carry values and the last 16 are null.
         json a = json::array({"TAIEMG", "1234",  "0",     0,       nullptr, nullptr, 1,       "09:00:00",
                               nullptr,  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr,  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
         // The quote reader takes a single object under NFSLISTS. The snapshot reader takes a list
         // under a nested NFSLISTSS holding both the object and the array row.
         return texts<SymbolQuote>(parse_symbol_quote_response(json{{"NFSLISTS", q}}),
                                   [](const SymbolQuote& s) { return text_form(s); }) +
                "\n" +
                list_texts<SymbolQuote>(parse_symbol_snapshot_response(json{{"NFSLISTSS", {{"NFSLISTSS", {q, a}}}}}),
                                        [](const SymbolQuote& s) { return text_form(s); });
       }},
      {"maintenance",
       [] {
         // The first per-symbol row is a 13-key object with nulls and a 1e-5 dbtx, which pins how
         // a small double prints. The second is a 13-slot array with only symb and cixx set.
         json body = {{"scvd", "20240305"},
                      {"ptid", "26"},
                      {"comp", 6460},
                      {"dbor", 100000},
                      {"cror", 20000},
                      {"dbpr", nullptr},
                      {"dbba", 5000},
                      {"crpr", 60000},
                      {"scrn", 166.67},
                      {"XPXFSINSS",
                       {{"XPXFSINSS",
                         {{{"symb", "2330"},
                           {"cixx", "c1"},
                           {"txtr", 3},
                           {"txsh", 1000},
                           {"m2mp", 580.5},
                           {"txpr", 500},
                           {"dbpr", nullptr},
                           {"dbba", 0.5},
                           {"crpr", 300000},
                           {"m2tp", 193.5},
                           {"dbtx", 1e-5},
                           {"crif", 12},
                           {"dbif", nullptr}},
                          json::array({"0050", "c2", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr})}}}}};
         return texts<MaintenanceData>(parse_maintenance_response(body, "x", "y"),
                                       [](const MaintenanceData& m) { return text_form(m); });
       }},
      {"settlement",
       [] {
         // One settlement day holds one XBBOPLDRS row, with a null crtx20 and a negative cror1000.
         json day = {{"date", "20240305"},
                     {"XBBOPLDRS",
                      {{"XBBOPLDRS",
                        {{{"setd", "20240307"},
                          {"cror1", 100000},
                          {"crtx10", 142},
                          {"cror1000", -100142},
                          {"crtx20", nullptr},
                          {"dbor1", 5000},
                          {"crmx10", 7},
                          {"dbor1000", 4978},
                          {"crmx20", 15},
                          {"curr", "TWD"}}}}}}};
         // A day given as a one-element array holds only its date and has no rows.
         json empty_day = json::array({"20240306"});
         // The settlement body goes straight into SettlementResponse, with no read step before the
         // parse.
         SettlementResponse response{json{{"ptid", "26"}, {"comp", 6460}, {"XBBOPACCS", {day, empty_day}}}};
         return texts<SettlementData>(parse_settlement_response(response),
                                      [](const SettlementData& s) { return text_form(s); });
       }},
      {"recover",
       [] {
         // Three recover rows: an object, an array in the same field order, and an object with
         // domn 3, mode 1 and subj "OTHER".
         json recs = {
             {"RECs",
              {{"RECs",
                {{{"ptid", "26"}, {"comp", 6460}, {"domn", 1}, {"mode", 0}, {"subj", "XBFTXORD"}, {"count", 3}},
                 json::array({"27", 6461, 2, 0, "XBFTXFIL", 4}),
                 {{"ptid", "28"}, {"comp", 6460}, {"domn", 3}, {"mode", 1}, {"subj", "OTHER"}, {"count", 0}}}}}}};
         // The wrapper is read first. A failure there returns its debug text as the case's result.
         auto response = read_recover_response(recs);
         if (!response) return "error: " + response.error().debug();
         return list_texts<Recover>(parse_recover_response(response.value()),
                                    [](const Recover& r) { return text_form(r); });
       }},
      {"accounts",
       [] {
         // Three party rows and an XPSAUTHN part. The array row's eight values follow the first
         // object's key order. The third row has mode 10000 and lacks the chmm keys.
         json body = {
             {"XPPPARTYS",
              {{"XPPPARTYS",
                {{{"comp", 6460},
                  {"ptid", "26"},
                  {"domn", 1},
                  {"mode", 0},
                  {"chmm_21", "1.2.3.4"},
                  {"chmm_30", nullptr},
                  {"chst_25", 0},
                  {"name", "王小明"}},
                 json::array({6461, "27", 2, 0, nullptr, "1.2.3.4", 0, "Lee \"A\""}),
                 {{"comp", 6460}, {"ptid", "28"}, {"domn", 1}, {"mode", 10000}, {"chst_25", 0}, {"name", "x"}}}}}},
             {"XPSAUTHN", {{"ptid", "A1"}, {"aupt", "k1"}, {"auec", "0"}, {"auea", ""}, {"lmor", "ws://1.2.3.4"}}}};
         // Both account lists come from the same read reply. They are concatenated with no
         // separator, so the golden's line count shows how many rows each keeps.
         auto reply = read_account_response(body);
         if (!reply) return "error: " + reply.error().debug();
         return list_texts<Account>(accounts_from_reply(reply.value()), [](const Account& a) { return text_form(a); }) +
                list_texts<Account>(dma_accounts_from_reply(reply.value()),
                                    [](const Account& a) { return text_form(a); });
       }},
      {"request records",
       [] {
         // The first order sets every option and a user def containing a quote. The second is
         // bare, with no price and no user def.
         auto order = build_order(BSAction::Sell, "2330", "580.5", 2000, MarketType::IntradayOdd, PriceType::Limit,
                                  TimeInForce::IOC, OrderType::DayTrade, "ud\"1");
         auto bare = build_order(BSAction::Buy, "0050", std::nullopt, 1, MarketType::Common, PriceType::Market,
                                 TimeInForce::ROD, OrderType::Stock, std::nullopt);
         ModifyPrice price{"00000000317", "x0012",      "2024/03/05",   "1", PriceType::Limit, "2881",
                           "66.5",        std::nullopt, MarketType::Odd};
         // price_type copies price, drops the new price and sets LimitUp instead, so the pair pins
         // both kinds of price change.
         ModifyPrice price_type = price;
         price_type.new_price.reset();
         price_type.new_price_type = PriceType::LimitUp;
         // The quantity change has an empty second field. The cancel request is printed with
         // text_form, and every other request with debug_text.
         ModifyQuantity quantity{"00000000317", "", "2024/03/05", "1", MarketType::Fixing, "2881", 1000};
         CancelOrderRequest cancel{"00000000317", "x0012", "2024/03/05", "1", "2881", MarketType::Emg};
         return debug_text(order) + "\n" + debug_text(bare) + "\n" + debug_text(price) + "\n" + debug_text(price_type) +
                "\n" + debug_text(quantity) + "\n" + text_form(cancel);
       }},
  };
}

// kGolden, from the included file, holds one Golden per case in the same order as cases().
struct Golden {
  const char* name;
  const char* text;
};

#include "record_golden_texts.inc"

// The size check and ASSERT_STREQ on each name ensure no text is compared against another case's
// golden. A misplaced entry stops the test at that point.
TEST(RecordGolden, EveryRecordReadsAndPrintsAsPinned) {
  auto all = cases();
  ASSERT_EQ(all.size(), std::size(kGolden));
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(all[i].name);
    ASSERT_STREQ(all[i].name, kGolden[i].name);
    std::string got = all[i].run();
    // When VOREL_PRINT_GOLDEN is set, each produced text is also printed between "@@@name" and
    // "@@@END" lines, so the pinned texts can be taken from a run.
    if (std::getenv("VOREL_PRINT_GOLDEN")) std::printf("@@@%s\n%s@@@END\n", all[i].name, got.c_str());
    EXPECT_EQ(got, kGolden[i].text);
  }
}

}  // namespace
