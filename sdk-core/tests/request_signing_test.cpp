/*
 * Checks how a request body becomes a signing input and how that input is signed. signing_input
 * sorts the top-level keys by byte order and joins them with commas; it joins the values the same
 * way, with strings written bare and every other value as compact JSON. sign_request hands the
 * values text to the RequestSigner and adds _sigs, _sigf and _sign to the body, while a null
 * signer leaves the body untouched.
 */
#include "vorel/request_signing.hpp"

#include <gtest/gtest.h>

namespace vorel {
namespace {

using nlohmann::json;

class FakeSigner : public RequestSigner {
 public:
  std::string serial_text() const override { return "258"; }
  // Keeps the exact text it was given, so a test can see what was signed, and wraps it so the
  // stored signature shows its source.
  std::string sign_text(std::string_view text) const override {
    last = std::string(text);
    return "SIG(" + std::string(text) + ")";
  }
  // Mutable because sign_text is a const override.
  mutable std::string last;
};

TEST(RequestSigning, SigningInputTable) {
  // Each row pairs a body with its expected keys and values text. For example,
  // {"txsh":1000,"txpr":null} sorts txpr first, so it gives keys "txpr,txsh" and values
  // "null,1000". A value that itself holds a comma, such as "1,2", is not escaped.
  struct Case {
    const char* body;
    const char* keys;
    const char* values;
  } cases[] = {
      {R"({})", "", ""},
      {R"({"clerk":"32800"})", "clerk", "32800"},
      {R"({"txsh":1000,"txpr":null})", "txpr,txsh", "null,1000"},
      {R"({"a":"","b":"x"})", "a,b", ",x"},
      {R"({"q":"say \"hi\" \\ now"})", "q", R"(say "hi" \ now)"},
      {R"({"c":"1,2"})", "c", "1,2"},
      {R"({"b":true,"l":[1,"x"],"o":{"z":1,"a":2}})", "b,l,o", R"(true,[1,"x"],{"a":2,"z":1})"},
      // Numbers exactly as the JSON writer puts them on the wire.
      {R"({"f":580.0,"g":0.5,"n":-9223372036854775808,"u":18446744073709551615,"z":0})", "f,g,n,u,z",
       "580.0,0.5,-9223372036854775808,18446744073709551615,0"},
      // Byte order: "_" sorts before small letters.
      {R"({"txtr":"0","_json":1,"clerk":"32800","_asyn":2,"_oxtp":"0"})", "_asyn,_json,_oxtp,clerk,txtr",
       "2,1,0,32800,0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    SigningInput in = signing_input(json::parse(c.body));
    EXPECT_EQ(in.keys, c.keys);
    EXPECT_EQ(in.values, c.values);
  }
}

TEST(RequestSigning, AddsThreeMembersNeverSigningThem) {
  FakeSigner signer;
  json body = {{"_json", 1}, {"clerk", "32800"}, {"txsh", 1000}};
  sign_request(&signer, body);
  // The signed text holds only the original values in key order, so none of the three added
  // members appear in it.
  EXPECT_EQ(signer.last, "1,32800,1000");
  EXPECT_EQ(body["_sigs"], "258");
  EXPECT_EQ(body["_sigf"], "_json,clerk,txsh");
  EXPECT_EQ(body["_sign"], "SIG(1,32800,1000)");
  // nlohmann::json keeps object keys sorted by default, so the added members land among the others
  // in byte order.
  const std::string expected =
      R"x({"_json":1,"_sigf":"_json,clerk,txsh","_sign":"SIG(1,32800,1000)","_sigs":"258","clerk":"32800","txsh":1000})x";
  EXPECT_EQ(body.dump(), expected);
}

TEST(RequestSigning, NoSignerLeavesBodyUnchanged) {
  json body = {{"_json", 1}};
  sign_request(nullptr, body);
  EXPECT_EQ(body, (json{{"_json", 1}}));
}

}  // namespace
}  // namespace vorel
