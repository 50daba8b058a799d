// The reply of the condition-order look-ups, from the forms the gateway may send, and the market
// selector of the look-ups.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "vorel/models/condition/detail_result.hpp"
#include "vorel/vorel_sdk/condition/condition_call.hpp"

namespace vorel {
namespace {

using nlohmann::json;
namespace mc = models::condition;

// A complete detail row with every field the reader expects. Each value is a string except the two
// record lists, and the rows case uses it twice to get a count of 2.
const json kRow = json::parse(R"({"guid":"g1","batchNo":"","sOrderLevel":"0","statusTime":"","ticketID":"2330",
  "amount":"1","childBatchNo":"","acno":"1234567","contentConvert":"","notifyConvert":"","buySellConvert":"",
  "productConvert":"","priceConvert":"","stockNosConvert":"","matchNosConvert":"","subscribeTime":"","stDate":"",
  "statusCodeConvert":"","detailRecordsCount":"0","detailRecords":[],"parentChildRecordsCount":"0",
  "parentChildRecords":[]})");

// One reply body and its expected outcome. The loop reduces each body to a single string, so
// success and both kinds of failure compare the same way.
struct Case {
  const char* name;
  json reply;
  const char* outcome;  // "rows:N", or the failure text
};

TEST(ConditionQueryReply, ReadsAndUnwrapsEveryForm) {
  // A reply that lets rows through. Only a replyCode of exactly "0" succeeds, so the "0 " case
  // below fails and reports its advisory.
  const json ok = {{"replyCode", "0"}, {"advisory", ""}};
  // Extra members are ignored, and an absent or null responses counts as no rows. The array form
  // is [responses, reply] with exactly two elements, so an array holding only the reply fails: its
  // first element is a map where a sequence was expected.
  const Case cases[] = {
      {"rows", {{"reply", ok}, {"responses", json::array({kRow, kRow})}, {"extra", 1}}, "rows:2"},
      {"empty rows", {{"reply", ok}, {"responses", json::array()}}, "rows:0"},
      {"no rows", {{"reply", ok}}, "rows:0"},
      {"null rows", {{"reply", ok}, {"responses", nullptr}}, "rows:0"},
      {"refused with rows",
       {{"reply", {{"replyCode", "1"}, {"advisory", "查無資料"}}}, {"responses", json::array({kRow})}},
       "查無資料"},
      {"code with a blank", {{"reply", {{"replyCode", "0 "}, {"advisory", "x"}}}}, "x"},
      {"missing reply", {{"responses", json::array()}}, "missing field `reply`"},
      {"null", nullptr, "invalid type: null, expected struct ConditionDetailResult"},
      {"array form", json::array({nullptr, ok}), "rows:0"},
      {"short array", json::array({nullptr}),
       "invalid length 1, expected struct ConditionDetailResult with 2 elements"},
      {"long array", json::array({nullptr, ok, 1}), "invalid length 3, expected fewer elements in array"},
      {"reply first", json::array({ok}), "invalid type: map, expected a sequence"},
  };
  // Reading checks the shape and reports parse errors. Only a successful read reaches unwrapping,
  // which checks the reply code and yields either the rows or the advisory text.
  for (const auto& c : cases) {
    auto read = mc::read_condition_detail_result(c.reply);
    std::string outcome;
    if (!read) {
      outcome = read.error().text();
    } else {
      auto rows = mc::unwrap_condition_detail_result(std::move(read).value());
      outcome = rows ? "rows:" + std::to_string(rows->size()) : rows.error().text();
    }
    EXPECT_EQ(outcome, c.outcome) << c.name;
  }
}

// Each market maps to a one-letter code, a lino that only the two night markets carry, and the
// permission the look-up needs. Having no market at all selects the stock look-up.
TEST(ConditionQueryReply, MarketSelector) {
  using M = FutOptConditionMarketType;
  struct Row {
    condition::FutOptMarket market;
    const char* code;
    std::optional<std::string> lino;
    Permission permission;
  };
  const Row rows[] = {{std::nullopt, "T", std::nullopt, Permission::StockTrading},
                      {M::Future, "F", std::nullopt, Permission::FutoptTrading},
                      {M::Option, "O", std::nullopt, Permission::FutoptTrading},
                      {M::FutureNight, "G", "31", Permission::FutoptTrading},
                      {M::OptionNight, "P", "32", Permission::FutoptTrading}};
  for (const auto& r : rows) {
    EXPECT_EQ(condition::market_code(r.market), r.code);
    EXPECT_EQ(condition::lino_of_market(r.market), r.lino);
    EXPECT_EQ(condition::market_permission(r.market), r.permission);
  }
}

// response_member yields the RESPONSE member of an object, and null for a non-object or when that
// key is absent.
TEST(ConditionQueryReply, ResponseMemberIsNullWhenAbsent) {
  EXPECT_TRUE(condition::response_member(json::array()).is_null());
  EXPECT_TRUE(condition::response_member(json{{"TAStatus", 1}}).is_null());
  EXPECT_EQ(condition::response_member(json{{"RESPONSE", 3}}), json(3));
}

}  // namespace
}  // namespace vorel
