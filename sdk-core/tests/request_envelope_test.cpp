/*
 * Checks the layer that wraps each request body. serialize_command merges an optional account, an
 * optional stock-style common header and the body into one flat JSON object, with body members
 * replacing header ones and "_json" kept as the flag 1. text_form renders a Command for logs,
 * build_request_header writes the gateway header from a request id, an operation and an interface,
 * and method_call_text joins header and body. compact_json_text and append_compact_json_text are
 * checked for escaping, key order and byte-for-byte agreement with nlohmann's dump.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "json_values.hpp"
#include "vorel/command.hpp"
#include "util/json_compact.hpp"
#include "vorel/method_call.hpp"

using namespace vorel;

namespace {

// A body with no members of its own, like the recovery query.
struct EmptyBody {};
// Writing nothing leaves only the envelope fields in the object, which is what the envelope cases
// compare.
void write_members(const EmptyBody&, nlohmann::json&) {}
// The Command text form prints this as data: EmptyBody.
std::string text_form(const EmptyBody&) { return "EmptyBody"; }

// A body that writes members the header also writes: the body's must win.
struct OverridingBody {
  // Written as "_oxtp", so the override case can show the body's "30" replacing the header's code
  // "15".
  std::string oxtp;
};
// Writes keys the header also writes. In the expected object "domn" becomes "9", but "_json" stays
// the number 1 despite this text.
void write_members(const OverridingBody& b, nlohmann::json& o) {
  o["_oxtp"] = b.oxtp;
  o["domn"] = "9";
  o["_json"] = "not the flag";
}

// The goldens show this header writing "domn":"1" and "sbdm":"0", and "clerk" only because it is
// set here.
StockCommon session_common(const char* clerk) {
  StockCommon c = stock_domain_common();
  c.clerk = clerk;
  return c;
}

// Only the branch and account number reach the envelope, as "comp" and "sett". The account type
// and name are not written.
const Account kAccount{"6460", "1234567", "stock", "Someone"};

}  // namespace

TEST(Command, EnvelopeFormsAreFlatAndKeySorted) {
  struct Case {
    const char* name;
    nlohmann::json object;
    const char* text;
  };
  StockCommon unblock = session_common("32800");
  // The async flag is written under "_asyn" as a number only when set. Every other case leaves it
  // out.
  unblock.async_flag = 2;
  StockCommon modify = session_common("32800");
  modify.oxtp = Oxtp::ModifyPrice;
  // Command initializers run account, common header, body, flag, the same order as its text form,
  // and every case passes 1 as the flag.
  const Case cases[] = {
      {"recovery after a certificate login",
       serialize_command(Command<EmptyBody>{std::nullopt, session_common("32800"), {}, 1}),
       R"({"_json":1,"clerk":"32800","domn":"1","sbdm":"0"})"},
      {"recovery after a DMA login",
       serialize_command(Command<EmptyBody>{std::nullopt, session_common("32801"), {}, 1}),
       R"({"_json":1,"clerk":"32801","domn":"1","sbdm":"0"})"},
      {"condition request: fresh header, no clerk, no account",
       serialize_command(Command<EmptyBody>{std::nullopt, futopt_domain_common(), {}, 1}),
       R"({"_json":1,"domn":"2","sbdm":"0"})"},
      {"neither account nor header", serialize_command(Command<EmptyBody>{std::nullopt, std::nullopt, {}, 1}),
       R"({"_json":1})"},
      {"account writes comp and sett only",
       serialize_command(Command<EmptyBody>{kAccount, session_common("32800"), {}, 1}),
       R"({"_json":1,"clerk":"32800","comp":"6460","domn":"1","sbdm":"0","sett":"1234567"})"},
      {"unblock mode is the number 2", serialize_command(Command<EmptyBody>{kAccount, unblock, {}, 1}),
       R"({"_asyn":2,"_json":1,"clerk":"32800","comp":"6460","domn":"1","sbdm":"0","sett":"1234567"})"},
      {"header oxtp is written as its code", serialize_command(Command<EmptyBody>{std::nullopt, modify, {}, 1}),
       R"({"_json":1,"_oxtp":"15","clerk":"32800","domn":"1","sbdm":"0"})"},
      {"body members replace header members; _json is always the flag",
       serialize_command(Command<OverridingBody>{std::nullopt, modify, {"30"}, 1}),
       R"({"_json":1,"_oxtp":"30","clerk":"32800","domn":"9","sbdm":"0"})"},
  };
  // Compacting sorts the keys, so each expected text lists them in byte order.
  for (const auto& c : cases) EXPECT_EQ(compact_json_text(c.object), c.text) << c.name;
}

// An oxtp without a code is written under "_oxtp" as its enumerator name instead of a numeric
// code.
TEST(Command, SentinelOxtpWritesItsName) {
  StockCommon c = stock_domain_common();
  c.oxtp = Oxtp::UnSupported;
  nlohmann::json o = nlohmann::json::object();
  serialize_stock_common(c, o);
  EXPECT_EQ(o["_oxtp"], "UnSupported");
}

// Absent optionals print as None and set ones as Some(...), with strings quoted.
TEST(Command, TextForm) {
  Command<EmptyBody> recover{std::nullopt, session_common("32800"), {}, 1};
  EXPECT_EQ(text_form(recover),
            "Command { account: None, stock_common: Some(StockCommon { oxtp: None, clerk: Some(\"32800\"), "
            "domain: \"1\", sub_domain: \"0\", async_flag: None }), data: EmptyBody, is_json: 1 }");

  StockCommon unblock = stock_domain_common();
  unblock.async_flag = 2;
  unblock.oxtp = Oxtp::NewOrder;
  // The branch holds a backslash and the name holds quotes, so the expected text shows the
  // backslash doubled and the quotes escaped.
  Account quoting{"64\\60", "1", "stock", "A \"B\""};
  EXPECT_EQ(text_form(Command<EmptyBody>{quoting, unblock, {}, 1}),
            "Command { account: Some(Account { branch_no: \"64\\\\60\", account: \"1\", account_type: \"stock\", "
            "name: \"A \\\"B\\\"\" }), stock_common: Some(StockCommon { oxtp: Some(NewOrder), clerk: None, "
            "domain: \"1\", sub_domain: \"0\", async_flag: Some(2) }), data: EmptyBody, is_json: 1 }");
}

// The header keys come out sorted, and an empty interface leaves "_intf" out. request_id_text
// prints the largest 32-bit unsigned value in full.
TEST(MethodCall, HeaderText) {
  struct Case {
    std::string id;
    GatewayFunction fn;
    const char* header;
  };
  const Case cases[] = {
      {request_id_text(12), gateway::kOrder, R"({"_intf":"ICPXBF","_oprn":"SetXBFTXOrd","_requestID":"12"})"},
      {request_id_text(0), gateway::kAuthenticate, R"({"_oprn":"AthMFAAUTHN","_requestID":"0"})"},
      {request_id_text(4294967295u), gateway::kRecoverEvent, R"({"_oprn":"XCPRecover","_requestID":"4294967295"})"},
      {request_id_text(7), gateway::kConditionSet, R"({"_intf":"LTWMORVAT","_oprn":"AtxXBFTXORD","_requestID":"7"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(build_request_header(c.id, c.fn.oprn, c.fn.intf), c.header) << c.fn.oprn;

  // The overload taking a call reads its id, operation and interface, and gives the same text as
  // the three-argument form.
  MethodCall<EmptyBody> call{"3", {}, "GetXBFTXFIL", "ICPXBF", false};
  EXPECT_EQ(build_request_header(call), R"({"_intf":"ICPXBF","_oprn":"GetXBFTXFIL","_requestID":"3"})");
}

TEST(MethodCall, TextIsHeaderThenBodyWithNothingBetween) {
  nlohmann::json body =
      nlohmann::json::parse(R"({"sett":"1","_sign":"x/y+z==","nest":{"b":[2,1],"a":null},"_json":1})");
  // The expected text puts the body directly after the header with no separator. Nested keys are
  // sorted, array order and null are kept, and "/" is not escaped.
  std::string text = method_call_text(build_request_header("5", "XCPRecover", ""), body);
  EXPECT_EQ(
      text,
      R"({"_oprn":"XCPRecover","_requestID":"5"}{"_json":1,"_sign":"x/y+z==","nest":{"a":null,"b":[2,1]},"sett":"1"})");
}

TEST(MethodCall, CompactTextEscapesOnlyWhatItMust) {
  nlohmann::json v = {{"k", std::string("a\"b\\c/\b\f\n\r\t\x01\x1f\x7f 中")}};
  EXPECT_EQ(compact_json_text(v), "{\"k\":\"a\\\"b\\\\c/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f 中\"}");
  // Byte order of keys: digits, capitals, "_", small letters.
  nlohmann::json keys = {{"clerk", 1}, {"_sigs", 1}, {"Z", 1},     {"_asyn", 1},
                         {"9", 1},     {"_sigf", 1}, {"_sign", 1}, {"_oxtp", 1}};
  EXPECT_EQ(compact_json_text(keys), R"({"9":1,"Z":1,"_asyn":1,"_oxtp":1,"_sigf":1,"_sign":1,"_sigs":1,"clerk":1})");
}

TEST(MethodCall, InvalidUtf8IsReplacedNotThrown) {
  // A lone 0xff byte is not valid UTF-8. It must not make the writer throw, as the library's
  // replace handler shows.
  nlohmann::json v = {{"k", std::string("a\xff")}};
  EXPECT_NO_THROW(compact_json_text(v));
}

// The compact writer against the library's own dump(), over values of every kind: texts that need
// escapes, replacement or nothing, integers at their limits, floats, and nesting.
TEST(MethodCall, CompactTextIsTheLibrarysDumpByteForByte) {
  using json = nlohmann::json;
  // A fixed seed gives the same 3000 values on each run. ASSERT_EQ stops at the first mismatch
  // instead of flooding the log.
  vorel::testing::RandomJson make(20261214);
  for (int i = 0; i < 3000; ++i) {
    json v = make();
    // No indentation, no ASCII-only escaping, and invalid UTF-8 replaced rather than thrown: the
    // settings the compact writer must match.
    const std::string want = v.dump(-1, ' ', false, json::error_handler_t::replace);
    ASSERT_EQ(compact_json_text(v), want);
    std::string appended = "prefix";
    // The appending form must add the same text after existing content and leave that content
    // unchanged.
    append_compact_json_text(appended, v);
    ASSERT_EQ(appended, "prefix" + want);
  }

  // The header's own fields take the same path: a text to escape or to repair comes out as the library's.
  const std::string odd[] = {"A\"B", "x\\y", "\x01", "中", "\xff"};
  for (const auto& s : odd) {
    json header = {{"_oprn", s}, {"_requestID", s}, {"_intf", s}};
    // The library's object keeps its keys sorted, so its dump gives the header's key order as well
    // as its escaping and repair.
    EXPECT_EQ(build_request_header(s, s, s), header.dump(-1, ' ', false, json::error_handler_t::replace));
  }
}
