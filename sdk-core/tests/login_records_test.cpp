// Login request bodies, the login reply reader, and what a login takes from the reply: accounts,
// the DMA address check and the API key's permissions.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "util/json_compact.hpp"
#include "vorel/method_call.hpp"
#include "vorel/methods/login_requests.hpp"
#include "vorel/models/auth/accounts.hpp"
#include "vorel/models/auth/login_reply.hpp"

using namespace vorel;
using namespace vorel::models;
using namespace vorel::methods;
using nlohmann::json;

namespace {

// Turns a body into the compact text the cases compare byte for byte. The expected texts have no
// spaces and keys in byte order, so "_clid" comes before "auca" because '_' (0x5F) sorts below 'a'
// (0x61).
std::string body_text(const json& v) { return compact_json_text(v); }

}  // namespace

// Each case builds a request record, converts it with request_json and pins both its fields and
// their order. The expected texts show that phase2 and encrypt carry no "_clid", that the two DMA
// bodies use clerk "32801" while the others use "32800", and that only "apikey dma" has an
// "_addr", which is empty.
TEST(LoginRequest, BodiesAreWrittenWithTheirKeysInByteOrder) {
  struct Case {
    const char* name;
    json body;
    const char* text;
  };
  // The version argument appears in "_clid" after a fixed prefix and a comma, so "2.2.8" becomes
  // the whole "_clid" value shown.
  const Case cases[] = {
      {"phase1", request_json(new_authenticate_phase1("A123456789", "pw", "2.2.8")),
       R"({"_clid":"Tindo_Py_API,2.2.8","_json":1,"auca":0,"auin":"pw","auno":0,"clerk":"32800","domn":0,)"
       R"("mode":0,"ptid":"A123456789"})"},
      {"phase2", request_json(new_authenticate_phase2("A1", "A1", "c2lnbg==", "256")),
       R"({"_json":1,"auca":100,"auin":"A1","auno":0,"ause":"256","auth":"c2lnbg==","clerk":"32800","domn":0,)"
       R"("mode":0,"ptid":"A1"})"},
      {"dma", request_json(new_dma_authenticate("A1", "pw", "2.2.8")),
       R"({"_clid":"Tindo_Py_API,2.2.8","_json":1,"auin":"pw","auno":0,"clerk":"32801","ptid":"A1"})"},
      {"encrypt", request_json(AuthEncrypt{}), R"({"_json":1,"auau":"TINDO"})"},
      {"apikey", request_json(new_authenticate_api_key("A1", "key", "32800", "2.2.8")),
       R"({"_clid":"Tindo_Py_API,2.2.8","_json":1,"auca":300,"auin":"key","auno":0,"clerk":"32800","domn":0,)"
       R"("mode":0,"ptid":"A1"})"},
      {"apikey dma", request_json(new_authenticate_api_key_dma("A1", "key", "2.2.8")),
       R"({"_addr":"","_clid":"Tindo_Py_API,2.2.8","_json":1,"auin":"key","auno":0,"clerk":"32801","domn":0,)"
       R"("mode":0,"ptid":"A1"})"},
      // Nothing is checked: empty texts go out as empty strings, special characters escaped, UTF-8 as is.
      {"escapes", request_json(new_authenticate_phase1("", "a\"b\\c\n密", "2.2.8")),
       "{\"_clid\":\"Tindo_Py_API,2.2.8\",\"_json\":1,\"auca\":0,\"auin\":\"a\\\"b\\\\c\\n密\",\"auno\":0,"
       "\"clerk\":\"32800\",\"domn\":0,\"mode\":0,\"ptid\":\"\"}"},
  };
  // The case name is streamed so that a failure shows which body differed.
  for (const auto& c : cases) EXPECT_EQ(body_text(c.body), c.text) << c.name;
}

// text_form shows each field with its value but writes "***" for the password and the signature.
// The personal id, plaintext, serial and prefixed version stay readable.
TEST(LoginRequest, TextFormsNeverShowSecrets) {
  EXPECT_EQ(text_form(new_authenticate_phase1("A1", "hunter2", "2.2.8")),
            "AuthenticatePhase1 { domn: 0, mode: 0, auca: 0, personal_id: \"A1\", auno: 0, password: \"***\", "
            "version: \"Tindo_Py_API,2.2.8\", clerk: \"32800\", is_json: 1 }");
  EXPECT_EQ(text_form(new_authenticate_phase2("A1", "A1", "SIG", "7")),
            "AuthenticatePhase2 { domn: 0, mode: 0, auca: 100, personal_id: \"A1\", auno: 0, plaintext: \"A1\", "
            "signature: \"***\", clerk: \"32800\", serial: \"7\", is_json: 1 }");
  // For the other three records, the full text is not pinned: the secret must be absent and a
  // masked "***" value present.
  for (const std::string& t : {text_form(new_dma_authenticate("A1", "hunter2", "2.2.8")),
                               text_form(new_authenticate_api_key("A1", "hunter2", "32800", "2.2.8")),
                               text_form(new_authenticate_api_key_dma("A1", "hunter2", "2.2.8"))}) {
    EXPECT_EQ(t.find("hunter2"), std::string::npos) << t;
    EXPECT_NE(t.find("\"***\""), std::string::npos) << t;
  }
}

// read_account_response accepts a keyed object or a positional array. Each failing case must
// produce exactly the given error text.
TEST(LoginReply, ReadsOrRefusesTheBody) {
  struct Case {
    const char* body;
    const char* error;  // nullptr: reads
  };
  // An "XPSAZBIZS" of null reads, but an empty object there is refused because its inner list is
  // missing. "ausq" must fit an i32, so null, 1.5 and 4294967296 (2^32) are all refused. In the
  // array form the top level needs 3 elements and the person needs 6.
  const Case cases[] = {
      {R"({"XPSAUTHN":{"ptid":"A1"}})", nullptr},
      {R"({"XPSAUTHN":{"ptid":"A1"},"XPSAZBIZS":null,"other":5})", nullptr},
      {R"({"XPSAUTHN":{"ptid":"A1","ausq":null}})", "invalid type: null, expected i32"},
      {R"({"XPSAUTHN":{"ptid":"A1","ausq":1.5}})", "invalid type: floating point `1.5`, expected i32"},
      {R"({"XPSAUTHN":{"ptid":"A1","ausq":4294967296}})", "invalid value: integer `4294967296`, expected i32"},
      {R"({"XPSAUTHN":{"ptid":5}})", "invalid type: integer `5`, expected a string"},
      {R"({"XPSAUTHN":{}})", "missing field `ptid`"},
      {R"({"XPPPARTYS":{}})", "missing field `XPSAUTHN`"},
      {R"({"XPSAUTHN":{"ptid":"A1"},"XPSAZBIZS":{}})", "missing field `XPSAZBIZS`"},
      {R"({"XPSAUTHN":{"ptid":"A1"},"XPSAZBIZS":{"XPSAZBIZS":[{"bzdm":1,"bzsd":1,"bzkd":2,"bzsk":0}]}})",
       "missing field `bzaz`"},
      {R"({"XPSAUTHN":{"ptid":"A1"},"XPSAZBIZS":[[[1,1,2,0,null,0]]]})", nullptr},
      {R"([null,["A1",null,null,null,"x//1.2.3.4"],null])", nullptr},
      {R"([null,["A1",null,null,null,null]])", "invalid length 2, expected struct AccountResponse with 3 elements"},
      {R"([null,["A1"],null])", "invalid length 1, expected struct PersonalInfo with 6 elements"},
      {R"("text")", "invalid type: string \"text\", expected struct AccountResponse"},
  };
  // On success the error text is streamed only if the assertion fails, so error() is asked only of
  // a result that did not read.
  for (const auto& c : cases) {
    auto r = read_account_response(json::parse(c.body));
    if (c.error) {
      ASSERT_FALSE(r.ok()) << c.body;
      EXPECT_EQ(r.error().text(), c.error) << c.body;
    } else {
      EXPECT_TRUE(r.ok()) << c.body << ": " << r.error().text();
    }
  }
}

// Fields absent from the body come out as std::nullopt and 0 in the compared record. An empty
// inner list still leaves XPSAZBIZS present, while the absent XPPPARTYS stays empty.
TEST(LoginReply, KeepsThePersonAndThePermissionEntries) {
  auto r = read_account_response(json::parse(
      R"({"XPSAUTHN":{"ptid":"A1","aupt":"key-1","auec":"W1","lmor":"abc//10.0.0.1"},"XPSAZBIZS":{"XPSAZBIZS":[]}})"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->XPSAUTHN, (PersonalInfo{"A1", "key-1", "W1", std::nullopt, "abc//10.0.0.1", 0}));
  ASSERT_TRUE(r->XPSAZBIZS.has_value());
  EXPECT_TRUE(r->XPSAZBIZS->XPSAZBIZS.empty());
  EXPECT_FALSE(r->XPPPARTYS.has_value());
}

namespace {

// Builds one account row as a keyed object. chst goes to "chst_25", and chmm21 and chmm30 are the
// two addresses the DMA cases compare with the login IP; both default to null.
json row(json comp, std::string ptid, int domn, int mode, json chst, json chmm21 = nullptr, json chmm30 = nullptr) {
  return {{"comp", comp}, {"ptid", ptid},    {"domn", domn},      {"mode", mode},
          {"name", "王"}, {"chst_25", chst}, {"chmm_21", chmm21}, {"chmm_30", chmm30}};
}

// Wraps the rows with a person whose "lmor" is given. value() assumes the body reads, which every
// caller relies on.
AccountResponse reply_with(json rows, std::string lmor = "abc//10.0.0.1") {
  json body = {{"XPSAUTHN", {{"ptid", "A1"}, {"lmor", lmor}}}, {"XPPPARTYS", {{"XPPPARTYS", rows}}}};
  return read_account_response(body).value();
}

// Flattens each account to "branch-account-type", for example comp 6460, ptid "1234567" and domn 1
// give "6460-1234567-stock".
std::vector<std::string> keys(const std::vector<Account>& accounts) {
  std::vector<std::string> out;
  for (const auto& a : accounts) out.push_back(a.branch_no + "-" + a.account + "-" + a.account_type);
  return out;
}

}  // namespace

// A row is kept only with mode 0, domn 1 or 2 and chst_25 equal to 0. The four "skip" rows each
// break one of these, with a null chst_25 counting as unusable. domn 1 maps to "stock" and 2 to
// "futopt", and reply order is kept.
TEST(Accounts, UsableRowsInReplyOrder) {
  auto reply = reply_with(json::array({
      row(6460, "1234567", 1, 0, 0),
      row(6460, "skip-mode", 1, 10000, 0),
      row(6460, "skip-domn", 3, 0, 0),
      row(6460, "skip-state", 1, 0, 1),
      row(6460, "skip-null", 1, 0, nullptr),
      row(154, "7654321", 2, 0, 0),
  }));
  auto accounts = accounts_from_reply(reply);
  ASSERT_TRUE(accounts.ok());
  EXPECT_EQ(keys(*accounts), (std::vector<std::string>{"6460-1234567-stock", "154-7654321-futopt"}));
  EXPECT_EQ((*accounts)[0].name, "王");
}

// An absent, null, listless or non-list XPPPARTYS all give the same no-data text. A row that
// cannot be parsed fails the whole derivation, and its parse reason is wrapped in a fixed prefix
// and suffix.
TEST(Accounts, FailuresOfTheDerivation) {
  struct Case {
    const char* name;
    json body;
    const char* error;
  };
  // The person has a valid "lmor", so every failure here comes from the rows.
  const json person = {{"ptid", "A1"}, {"lmor", "x//1.1.1.1"}};
  const Case cases[] = {
      {"absent", {{"XPSAUTHN", person}}, "查無資料"},
      {"null", {{"XPSAUTHN", person}, {"XPPPARTYS", nullptr}}, "查無資料"},
      {"no inner list", {{"XPSAUTHN", person}, {"XPPPARTYS", json::object()}}, "查無資料"},
      {"inner not a list", {{"XPSAUTHN", person}, {"XPPPARTYS", {{"XPPPARTYS", "x"}}}}, "查無資料"},
      // One bad row fails everything, even one that would have been skipped.
      {"string comp",
       {{"XPSAUTHN", person}, {"XPPPARTYS", {{"XPPPARTYS", {row(1, "a", 1, 0, 0), row("6460", "b", 1, 10000, 0)}}}}},
       "回傳格式解析失敗: 原因 invalid type: string \"6460\", expected f64 請洽所屬營業員"},
      {"short row",
       {{"XPSAUTHN", person}, {"XPPPARTYS", {{"XPPPARTYS", {{1, "a"}}}}}},
       "回傳格式解析失敗: 原因 invalid length 2, expected struct AccountInner with 8 elements 請洽所屬營業員"},
  };
  for (const auto& c : cases) {
    auto reply = read_account_response(c.body);
    ASSERT_TRUE(reply.ok()) << c.name;
    auto accounts = accounts_from_reply(*reply);
    ASSERT_FALSE(accounts.ok()) << c.name;
    EXPECT_EQ(accounts.error().text(), c.error) << c.name;
  }
}

TEST(Accounts, LoginIpIsTheTextAfterTheLastDoubleSlash) {
  struct Case {
    std::optional<std::string> lmor;
    const char* ip;  // nullptr: fails
  };
  const Case cases[] = {
      {"abc//10.0.0.1", "10.0.0.1"}, {"a//b//10.0.0.2", "10.0.0.2"}, {"abc//", ""},
      {"10.0.0.3", nullptr},         {std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    // A default PersonalInfo with only lmor set is enough for login_ip.
    PersonalInfo p;
    p.lmor = c.lmor;
    auto ip = login_ip(p);
    if (c.ip) {
      ASSERT_TRUE(ip.ok());
      EXPECT_EQ(*ip, c.ip);
    } else {
      ASSERT_FALSE(ip.ok());
      EXPECT_EQ(ip.error().text(), "Login Error, 您的登入IP不符，請聯絡營業員");
    }
  }
}

// A usable row is kept when either chmm_21 or chmm_30 equals the login IP exactly. Usable rows
// that all mismatch give the DMA-permission error, while no usable row at all gives the
// unsigned-statement error. A login IP that cannot be read fails before any row is parsed.
TEST(Accounts, DmaKeepsOnlyRowsRegisteredForTheLoginIp) {
  struct Case {
    const char* name;
    json rows;
    std::string lmor;
    std::vector<std::string> keys;  // empty: the error below
    const char* error;
  };
  const Case cases[] = {
      {"either address matches",
       {row(1, "a", 1, 0, 0, "10.0.0.1"), row(1, "b", 2, 0, 0, "9.9.9.9", "10.0.0.1"), row(1, "c", 1, 0, 0, "9.9.9.9")},
       "abc//10.0.0.1",
       {"1-a-stock", "1-b-futopt"},
       nullptr},
      {"exact comparison",
       json::array({row(1, "a", 1, 0, 0, " 10.0.0.1")}),
       "abc//10.0.0.1",
       {},
       "您無申請DMA權限或與申請IP不符，請與營業員聯絡"},
      {"no usable row",
       json::array({row(1, "a", 1, 10000, 0, "10.0.0.1")}),
       "abc//10.0.0.1",
       {},
       "無簽署完成API使用風險暨聲明書帳號，請與營業員聯絡；若正進行簽署流程並測試連線中，此訊息表連線測試成功，使用權限"
       "將應於次日開通"},
      {"empty ip",
       json::array({row(1, "a", 1, 0, 0, "10.0.0.1")}),
       "abc//",
       {},
       "您無申請DMA權限或與申請IP不符，請與營業員聯絡"},
      {"empty ip registered", json::array({row(1, "a", 1, 0, 0, nullptr, "")}), "abc//", {"1-a-stock"}, nullptr},
      // The address is tested before the rows are even looked at.
      {"no address", json::array({json::array({1})}), "10.0.0.3", {}, "Login Error, 您的登入IP不符，請聯絡營業員"},
  };
  // Each case builds its reply with reply_with and either expects the given error text or expects
  // the kept keys in reply order.
  for (const auto& c : cases) {
    auto accounts = dma_accounts_from_reply(reply_with(c.rows, c.lmor));
    if (c.error) {
      ASSERT_FALSE(accounts.ok()) << c.name;
      EXPECT_EQ(accounts.error().text(), c.error) << c.name;
    } else {
      ASSERT_TRUE(accounts.ok()) << c.name << ": " << accounts.error().text();
      EXPECT_EQ(keys(*accounts), c.keys) << c.name;
    }
  }
}

// From the cases: (1,1,2,0) grants StockTrading, (1,0,0,0) StockAccounting, (2,1,2,0)
// FutoptTrading, (2,0,0,0) FutoptAccounting, and (14,1,x,1) MarketData for x of 1 or 2. (1,1,2,1)
// and (3,0,0,0) grant nothing, duplicates grant once, and no entries give an empty set.
TEST(Permissions, EntriesGrantByTheirFourCodes) {
  // Only the first four codes vary. The last two fields are fixed at std::nullopt and 0.
  auto entry = [](int dm, int sd, int kd, int sk) { return XpsazbizsEntry{dm, sd, kd, sk, std::nullopt, 0}; };
  struct Case {
    std::vector<XpsazbizsEntry> entries;
    PermissionSet granted;
  };
  const Case cases[] = {
      {{entry(1, 1, 2, 0), entry(1, 1, 2, 0), entry(14, 1, 1, 1)}, {Permission::StockTrading, Permission::MarketData}},
      {{entry(1, 0, 0, 0), entry(2, 1, 2, 0), entry(2, 0, 0, 0), entry(14, 1, 2, 1)},
       {Permission::StockAccounting, Permission::FutoptTrading, Permission::FutoptAccounting, Permission::MarketData}},
      {{entry(1, 1, 2, 1), entry(3, 0, 0, 0)}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(permissions_from_entries(c.entries), c.granted);
  // A set prints as its permission names inside braces, and an empty set prints as "{}".
  EXPECT_EQ(permission_set_text({Permission::StockTrading}), "{StockTrading}");
  EXPECT_EQ(permission_set_text({}), "{}");
}
