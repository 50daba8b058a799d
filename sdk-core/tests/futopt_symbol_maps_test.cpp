/*
 * Tests the reader for the futures and options mapping reply, the builders that turn its rows into
 * lookup maps, and the reload that fetches the four product lists through a scripted gateway. Rows
 * come from the array at NFOMACOMS.NFOMACOMS, each as an object or as a five-element array. One
 * bad row fails the whole list with OtherError, while a reply with no list there gives
 * EmptyTargetResponseError. future_map_entries and option_map_entries keep the first row seen for
 * each key. LoadSession wires a ListsGateway handler into a TestGateway and creates an SdkCore
 * against it, so reload_symbol_maps sends real requests and a failing list empties that market's
 * maps.
 */
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "connector_fixture.hpp"
#include "gateway_test_server.hpp"
#include "vorel/models/futopt/symbol_maps.hpp"
#include "vorel/models/futopt/symbol_meta.hpp"
#include "vorel/vorel_sdk/futopt/symbol_mapping.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"

namespace vorel {
namespace {

using models::futopt::FutOptSymbolMeta;
using models::futopt::parse_future_option_mapping_response;
using nlohmann::json;

// Wraps rows in the nested {"NFOMACOMS":{"NFOMACOMS": rows}} shape, which is the only place the
// reader looks for the list.
json lists(json rows) { return json{{"NFOMACOMS", {{"NFOMACOMS", std::move(rows)}}}}; }

// ---- the rows ----

TEST(FutOptSymbolMeta, ObjectAndArrayForms) {
  // Object rows are read by key, and unknown keys such as "zzz" are ignored. Array rows are read
  // by position as txsy, symb, sptp, orsy, type. For example, {"A","B",3,nullptr,1} gives sptp 3,
  // no orsy and type "1".
  auto r = parse_future_option_mapping_response(lists({
      {{"txsy", "A"}, {"symb", "B"}, {"type", 1}},
      {{"txsy", "A"}, {"symb", "B"}, {"type", nullptr}, {"sptp", nullptr}, {"orsy", nullptr}},
      {{"txsy", "TXO"}, {"symb", "TXO"}, {"type", 2.5}, {"sptp", -2147483648LL}, {"orsy", ""}, {"zzz", {1, 2}}},
      {"A", "B", 3, nullptr, 1},
      {"C", "D", nullptr, "X", 12},
  }));
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->size(), 5u);
  const auto& v = r.value();
  EXPECT_EQ(v[0].txsy, "A");
  EXPECT_EQ(v[0].symb, "B");
  EXPECT_EQ(v[0].sptp, std::nullopt);
  EXPECT_EQ(v[0].orsy, std::nullopt);
  // type is read as a number but kept as its text: 1 becomes "1" and 2.5 becomes "2.5", while a
  // null type becomes the empty string.
  EXPECT_EQ(v[0].type, "1");
  EXPECT_EQ(v[1].type, "");
  EXPECT_EQ(v[1].sptp, std::nullopt);
  EXPECT_EQ(v[1].orsy, std::nullopt);
  EXPECT_EQ(v[2].type, "2.5");
  // The smallest i32 still reads; one past either end of the range fails in the next test.
  EXPECT_EQ(v[2].sptp, -2147483648);
  EXPECT_EQ(v[2].orsy, "");
  EXPECT_EQ(v[3].sptp, 3);
  EXPECT_EQ(v[3].orsy, std::nullopt);
  EXPECT_EQ(v[3].type, "1");
  EXPECT_EQ(v[4].orsy, "X");
  EXPECT_EQ(v[4].type, "12");

  // An empty array is a success with no rows, not the empty-target error.
  auto none = parse_future_option_mapping_response(lists(json::array()));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(FutOptSymbolMeta, NothingAtTheListIsEmptyTarget) {
  // A null list is reported as empty target here. A string or an object at the inner key is
  // refused with OtherError further down, so only a missing or null list counts as no data.
  for (const json& reply : {json::object(), json{{"NFOMACOMS", json::object()}}, json{{"NFOMACOMS", {{"X", 1}}}},
                            json{{"NFOMACOMS", json::array({1})}}, json{{"NFOMACOMS", {{"NFOMACOMS", nullptr}}}},
                            json::array(), json(nullptr)}) {
    auto r = parse_future_option_mapping_response(reply);
    ASSERT_FALSE(r) << reply.dump();
    ASSERT_NE(r.error().sdk_error(), nullptr);
    EXPECT_EQ(r.error().sdk_error()->kind, SdkError::Kind::EmptyTargetResponseError) << reply.dump();
    // The text is fixed whatever the shape of the reply.
    EXPECT_EQ(r.error().text(), "查無資料");
  }
}

TEST(FutOptSymbolMeta, ARowThatDoesNotReadFailsTheWholeList) {
  const json good = {{"txsy", "A"}, {"symb", "B"}, {"type", 1}};
  auto with = [&](const char* key, json value) {
    json row = good;
    row[key] = std::move(value);
    return row;
  };
  auto without = [&](const char* key) {
    json row = good;
    row.erase(key);
    return row;
  };
  // These rows show the rules: txsy, symb and type are required; sptp and orsy may be absent or
  // null but must have the right type when given. type must be a JSON number (the string "1" is
  // refused), and sptp must be an integer within i32. The array form needs exactly five elements,
  // and any other value is refused as a whole row.
  const std::pair<json, std::string> cases[] = {
      {without("txsy"), "missing field `txsy`"},
      {without("symb"), "missing field `symb`"},
      {without("type"), "missing field `type`"},
      {with("txsy", nullptr), "invalid type: null, expected a string"},
      {with("symb", 5), "invalid type: integer `5`, expected a string"},
      {with("type", "1"), "invalid type: string \"1\", expected f64"},
      {with("sptp", 1.5), "invalid type: floating point `1.5`, expected i32"},
      {with("sptp", 2147483648LL), "invalid value: integer `2147483648`, expected i32"},
      {with("sptp", -2147483649LL), "invalid value: integer `-2147483649`, expected i32"},
      {with("orsy", 0), "invalid type: integer `0`, expected a string"},
      {json::array({"A", "B", 3, nullptr}), "invalid length 4, expected struct FutOptSymbolMeta with 5 elements"},
      {json::array({"A", "B", 3, nullptr, 1, 2}), "invalid length 6, expected fewer elements in array"},
      {json("A"), "invalid type: string \"A\", expected struct FutOptSymbolMeta"},
      {json(nullptr), "invalid type: null, expected struct FutOptSymbolMeta"},
  };
  for (const auto& [bad, text] : cases) {
    // Two good rows first: the bad third one still fails the parse.
    auto r = parse_future_option_mapping_response(lists({good, good, bad}));
    ASSERT_FALSE(r) << bad.dump();
    ASSERT_NE(r.error().sdk_error(), nullptr);
    // A bad row is OtherError carrying the reader's text, never the empty-target kind.
    EXPECT_EQ(r.error().sdk_error()->kind, SdkError::Kind::OtherError) << bad.dump();
    EXPECT_EQ(r.error().text(), text) << bad.dump();
  }
  // A list that is not a list is refused with the reader's text rather than read as empty.
  for (const auto& [value, text] :
       std::vector<std::pair<json, std::string>>{{json("rows"), "invalid type: string \"rows\", expected a sequence"},
                                                 {json{{"txsy", "A"}}, "invalid type: map, expected a sequence"}}) {
    auto r = parse_future_option_mapping_response(lists(value));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().sdk_error()->kind, SdkError::Kind::OtherError);
    EXPECT_EQ(r.error().text(), text);
  }
}

// ---- the maps ----

FutOptSymbolMeta row(std::string txsy, std::string symb, std::string type = "",
                     std::optional<std::int32_t> sptp = std::nullopt, std::optional<std::string> orsy = std::nullopt) {
  // The aggregate's field order is txsy, symb, sptp, orsy, type, which differs from the parameter
  // order, so type is passed last here.
  return {std::move(txsy), std::move(symb), sptp, std::move(orsy), std::move(type)};
}

template <class M>
std::map<std::string, typename M::mapped_type> sorted(const M& m) {
  // Copies whatever map type M is into a std::map, so equality checks do not depend on iteration
  // order.
  return {m.begin(), m.end()};
}

TEST(FutOptSymbolMaps, FuturesEntries) {
  const std::vector<FutOptSymbolMeta> rows = {
      row("TXF", "TX", "2"),  row("MXF", "MTX", "2"), row("", "FITX", "1"),  // keyed by the symbol less "FI"
      row("", "F", "1"),                                                     // too short to lose "FI": keyed as it is
      row("", "FI", "1"),                                                    // "FI" itself gives the empty key
      row("", "ZZ", "2"),      // any other type: the empty key, which "FI" already took
      row("TXF", "TX2", "2"),  // a later row with a known key changes nothing
      row("XXF", "TX", "2"),
  };
  // symb_by_txsy is keyed by txsy. A row with an empty txsy and type "1" is keyed by its symb less
  // a leading "FI": "FITX" becomes "TX", "F" stays "F" and "FI" becomes "". Any other type gets
  // the empty key. The first row per key wins, so key "TX" keeps "FITX" and "TXF" keeps "TX".
  // txsy_by_symb takes every symb once, which is why "TX" stays mapped to "TXF" rather than "XXF".
  auto e = future_map_entries(rows);
  EXPECT_EQ(sorted(e.txsy_by_symb),
            (std::map<std::string, std::string>{
                {"TX", "TXF"}, {"MTX", "MXF"}, {"FITX", ""}, {"F", ""}, {"FI", ""}, {"ZZ", ""}, {"TX2", "TXF"}}));
  EXPECT_EQ(sorted(e.symb_by_txsy),
            (std::map<std::string, std::string>{
                {"TXF", "TX"}, {"MXF", "MTX"}, {"TX", "FITX"}, {"F", "F"}, {"", "FI"}, {"XXF", "TX"}}));
}

TEST(FutOptSymbolMaps, OptionsEntries) {
  const std::vector<FutOptSymbolMeta> rows = {
      row("TXO", "TXO", "", 1, ""),     row("CAO", "2330", "", std::nullopt, ""),  // no sptp: 10 in both maps
      row("CBO", "2317", "", 100, "X"),                                            // orsy not empty: first map only
      row("CCO", "2454", "", 5),                                                   // orsy absent: first map only
      row("TXO2", "TXO", "", 7, ""),                                               // known symbol: ignored in both
  };
  // txsy_by_symb pairs each symb with its txsy and sptp, using 10 when sptp is absent.
  // sptp_by_symb only takes rows whose orsy is present and empty. For both maps, the first row for
  // a symb wins.
  auto e = option_map_entries(rows);
  EXPECT_EQ(sorted(e.txsy_by_symb),
            (std::map<std::string, OptionProduct>{
                {"TXO", {"TXO", 1}}, {"2330", {"CAO", 10}}, {"2317", {"CBO", 100}}, {"2454", {"CCO", 5}}}));
  EXPECT_EQ(sorted(e.sptp_by_symb), (std::map<std::string, std::int32_t>{{"TXO", 1}, {"2330", 10}}));
}

// ---- loading through the gateway ----

// Answers the product lists by their "lino"; a code without an entry gets a refusal.
struct ListsGateway {
  // Guards by_lino, because answer runs on the gateway's I/O thread while the test body calls set.
  std::mutex mutex;
  std::map<std::string, json> by_lino;

  void set(std::string lino, json reply) {
    std::lock_guard lock(mutex);
    by_lino[std::move(lino)] = std::move(reply);
  }
  void answer(testing::Peer& peer, const std::string& text) {
    auto [header, body] = testing::split_method_call(text);
    std::lock_guard lock(mutex);
    // A body without "lino", or with a code that has no entry, gets the refusal below.
    auto it = by_lino.find(body.value("lino", ""));
    json reply =
        it != by_lino.end() ? it->second : json{{"TAStatus", {{"code", 1}, {"cause", "no list"}, {"erro", "1"}}}};
    // Echoes the call's _requestID so the client matches the reply to its request.
    peer.send(testing::reply_text(header["_requestID"], reply));
  }
};

struct LoadSession {
  // lists_gw is declared before gateway, so it exists before the handler can run and is destroyed
  // after the gateway. If creation fails, core stays null and each test stops at
  // ASSERT_TRUE(s.core).
  LoadSession() : gateway([this](testing::Peer& p, const std::string& t) { lists_gw.answer(p, t); }) {
    auto made = SdkCore::create("2.2.8", gateway.url(), sink, std::nullopt, std::nullopt);
    EXPECT_TRUE(made.ok()) << made.error().text();
    if (made.ok()) core = std::move(made).value();
  }
  ListsGateway lists_gw;
  std::shared_ptr<testing::RecordingSink> sink = std::make_shared<testing::RecordingSink>();
  testing::TestGateway gateway;
  std::shared_ptr<SdkCore> core;
};

TEST(FutOptSymbolMapping, NotLoggedInSendsNothing) {
  LoadSession s;
  ASSERT_TRUE(s.core);
  // Without a login the call fails with NotLoginError before anything is sent; the received list
  // of peer 0 stays empty.
  auto r = futopt::future_option_mapping(*s.core, FutOptMarketType::Future);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().sdk_error()->kind, SdkError::Kind::NotLoginError);
  EXPECT_TRUE(s.gateway.peer(0)->received().empty());
}

TEST(FutOptSymbolMapping, ReloadFillsReplacesAndEmptiesAFailedRefresh) {
  LoadSession s;
  ASSERT_TRUE(s.core);
  auto& core = *s.core;
  // Marks the session logged in, which the loads require.
  core.set_logged_in(json::object(), std::nullopt);
  // Product list codes used here: 1 and 31 are the futures day and night lists, 2 and 32 the
  // options day and night lists.
  s.lists_gw.set("1", lists({{{"txsy", "TXF"}, {"symb", "TX"}, {"type", 2}}}));
  s.lists_gw.set(
      "31", lists({{{"txsy", "TXF"}, {"symb", "TXN"}, {"type", 2}}, {{"txsy", "MXF"}, {"symb", "MTX"}, {"type", 2}}}));
  s.lists_gw.set("2", lists({{{"txsy", "TXO"}, {"symb", "TXO"}, {"type", 2}, {"sptp", 1}, {"orsy", ""}}}));
  s.lists_gw.set("32", lists(json::array()));

  futopt::reload_symbol_maps(core);
  auto sent = s.gateway.peer(0)->received();
  // One request per list, so exactly four.
  ASSERT_EQ(sent.size(), 4u);
  std::vector<std::string> bodies;
  for (const auto& text : sent) {
    auto [header, body] = testing::split_method_call(text);
    EXPECT_EQ(header["_oprn"], "GetNFOMacomExt");
    EXPECT_EQ(header["_intf"], "TAOBOConMgmt");
    bodies.push_back(body.dump());
  }
  // Options first, day before night; no account and no session header.
  EXPECT_EQ(bodies, (std::vector<std::string>{
                        R"({"_json":1,"lino":"2","mark":"TAIMEX"})", R"({"_json":1,"lino":"32","mark":"TAIMEX"})",
                        R"({"_json":1,"lino":"1","mark":"TAIMEX"})", R"({"_json":1,"lino":"31","mark":"TAIMEX"})"}));
  {
    auto lock = core.lock();
    // The futures day list (1) is read before the night list (31), and the first row per key wins.
    // TXF therefore keeps "TX" from the day row, and the night row's "TXN" is dropped for that
    // key.
    EXPECT_EQ(core.future_txsy_by_symb("TX"), "TXF");
    EXPECT_EQ(core.future_txsy_by_symb("MTX"), "MXF");
    EXPECT_EQ(core.future_symb_by_txsy("TXF"), "TX");  // the day row wins over the night row
    EXPECT_EQ(core.future_symb_by_txsy("MXF"), "MTX");
    EXPECT_EQ(core.option_txsy_by_symb("TXO"), (OptionProduct{"TXO", 1}));
    EXPECT_EQ(core.option_sptp_by_symb("TXO"), 1);
    // An options symbol never appears in the futures maps.
    EXPECT_EQ(core.future_txsy_by_symb("TXO"), std::nullopt);
  }

  // The next login replaces the maps: new values win and dropped products go.
  s.lists_gw.set("1", lists({{{"txsy", "TXF2"}, {"symb", "TX"}, {"type", 2}}}));
  s.lists_gw.set("31", lists(json::array()));
  s.lists_gw.set("2", lists({{{"txsy", "TXO"}, {"symb", "TXO"}, {"type", 2}, {"sptp", 5}, {"orsy", ""}}}));
  futopt::reload_symbol_maps(core);
  {
    auto lock = core.lock();
    // TX now maps to TXF2 from the new day list, and MTX is gone because the night list is now
    // empty.
    EXPECT_EQ(core.future_txsy_by_symb("TX"), "TXF2");
    EXPECT_EQ(core.future_txsy_by_symb("MTX"), std::nullopt);
    // TXF is gone because no row now has that txsy.
    EXPECT_EQ(core.future_symb_by_txsy("TXF"), std::nullopt);
    EXPECT_EQ(core.option_sptp_by_symb("TXO"), 5);
  }

  // A night list that fails after the day list passed empties both futures maps; the options load.
  s.lists_gw.set("31", lists({{{"symb", "TX"}}}));
  s.lists_gw.set("2", lists({{{"txsy", "TXO"}, {"symb", "TXO"}, {"type", 2}, {"sptp", 3}, {"orsy", ""}}}));
  futopt::reload_symbol_maps(core);
  // Both futures maps are empty even though the day list still reads, while the options lists load
  // independently.
  EXPECT_EQ(core.symbol_maps()->future_txsy_by_symb.size(), 0u);
  EXPECT_EQ(core.symbol_maps()->future_symb_by_txsy.size(), 0u);
  EXPECT_EQ(core.option_sptp_by_symb("TXO"), 3);

  // A refused options list leaves the futures refresh to run.
  {
    // Erasing "32" under the gateway's mutex makes the options night list get the refusal.
    std::lock_guard lock(s.lists_gw.mutex);
    s.lists_gw.by_lino.erase("32");
  }
  s.lists_gw.set("31", lists(json::array()));
  // The refresh fails on the refused list and, as the message says, leaves the options maps
  // untouched.
  EXPECT_FALSE(futopt::refresh_symbol_mapping_secondary(core));
  EXPECT_EQ(core.option_sptp_by_symb("TXO"), 3) << "a failed refresh itself leaves its maps as they were";
  futopt::reload_symbol_maps(core);
  // A full reload with the refused list empties both options maps.
  EXPECT_EQ(core.symbol_maps()->option_txsy_by_symb.size(), 0u);
  EXPECT_EQ(core.symbol_maps()->option_sptp_by_symb.size(), 0u);
  // Futures still load from day list "1", since night list "31" is now an empty array.
  EXPECT_EQ(core.future_txsy_by_symb("TX"), "TXF2");
}

}  // namespace
}  // namespace vorel
