/*
 * Runs check_response_status over a table of gateway replies. A reply passes unchanged when it has
 * no TAStatus, is not an object, or has code 0 with erro absent, null or "0". A batch BatXBFTXOrd
 * reply that carries its XBFTXORDS member also passes, even when that member is null. Any other
 * well-formed status fails as ResponseError, with the status's cause as err. A status whose fields
 * have the wrong shape fails as ResponseParseError with a non-empty message. No failure carries a
 * call id.
 */
#include "vorel/response_status.hpp"

#include <gtest/gtest.h>

#include "vorel/errors/domain_errors.hpp"

namespace vorel {
namespace {

using nlohmann::json;

// kind and err have defaults, so accepted rows give only name, reply and accepted.
struct Case {
  const char* name;
  const char* reply;
  bool accepted;
  SdkError::Kind kind = SdkError::Kind::ResponseError;
  const char* err = "";
};

// The rows show several rules. An empty erro fails even with code 0, and a nonzero code fails even
// with erro "0". The array form lists date, time, code and count by position. The batch function
// code must match exactly, case included. A missing cause gives an empty err.
const Case kCases[] = {
    {"no status block", R"({"x":1})", true},
    {"not an object", R"([1,2])", true},
    {"code 0, no erro", R"({"TAStatus":{"date":"d","time":"t","code":0,"count":1}})", true},
    {"code 0, erro null", R"({"TAStatus":{"date":"d","time":"t","code":0,"count":1,"erro":null}})", true},
    {"code 0, erro \"0\"", R"({"TAStatus":{"date":"d","time":"t","code":0,"count":1,"erro":"0"}})", true},
    {"array form, ok", R"({"TAStatus":["d","t",0,1,null,null]})", true},
    {"code 0, erro empty", R"({"TAStatus":{"date":"d","time":"t","code":0,"count":1,"erro":"","cause":"bad"}})", false,
     SdkError::Kind::ResponseError, "bad"},
    {"code set, erro \"0\"", R"({"TAStatus":{"date":"d","time":"t","code":5,"count":1,"erro":"0","cause":"no"}})",
     false, SdkError::Kind::ResponseError, "no"},
    {"code set, no cause", R"({"TAStatus":{"date":"d","time":"t","code":5,"count":1}})", false,
     SdkError::Kind::ResponseError, ""},
    {"batch reply with its list passes", R"({"TASystem":{"oprn":"BatXBFTXOrd"},"XBFTXORDS":[],
      "TAStatus":{"date":"d","time":"t","code":9,"count":1,"cause":"x"}})",
     true},
    {"batch reply with a null list passes", R"({"TASystem":{"oprn":"BatXBFTXOrd"},"XBFTXORDS":null,
      "TAStatus":{"date":"d","time":"t","code":9,"count":1,"cause":"x"}})",
     true},
    {"batch reply without its list is checked", R"({"TASystem":{"oprn":"BatXBFTXOrd"},
      "TAStatus":{"date":"d","time":"t","code":9,"count":1,"cause":"x"}})",
     false, SdkError::Kind::ResponseError, "x"},
    {"function code differs in case", R"({"TASystem":{"oprn":"batxbftxord"},"XBFTXORDS":[],
      "TAStatus":{"date":"d","time":"t","code":9,"count":1,"cause":"x"}})",
     false, SdkError::Kind::ResponseError, "x"},
    {"status without count", R"({"TAStatus":{"date":"d","time":"t","code":0}})", false,
     SdkError::Kind::ResponseParseError},
    {"code as a text", R"({"TAStatus":{"date":"d","time":"t","code":"0","count":1}})", false,
     SdkError::Kind::ResponseParseError},
    {"erro as a number", R"({"TAStatus":{"date":"d","time":"t","code":0,"count":1,"erro":0}})", false,
     SdkError::Kind::ResponseParseError},
    {"status is a text", R"({"TAStatus":"ok"})", false, SdkError::Kind::ResponseParseError},
};

TEST(ResponseStatus, Table) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    json reply = json::parse(c.reply);
    auto r = check_response_status(reply);
    ASSERT_EQ(r.ok(), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(*r, reply);  // the whole reply, unchanged
      continue;
    }
    const SdkError* e = r.error().sdk_error();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, c.kind);
    // A reply checked on its own has no call to name, so even a ResponseError leaves call_id
    // empty.
    EXPECT_FALSE(e->call_id.has_value());
    if (c.kind == SdkError::Kind::ResponseError) {
      EXPECT_EQ(e->err, c.err);
    } else {
      // Parse errors have no fixed expected text in the table, so only the presence of a message
      // is checked.
      EXPECT_FALSE(e->err.empty());
    }
  }
}

TEST(ResponseStatus, StructExpectationNamed) {
  // A boolean status is neither an object nor an array, and the message names the structure it
  // expected.
  auto r = check_response_status(json::parse(R"({"TAStatus":true})"));
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().sdk_error()->err.find("struct TAStatus"), std::string::npos);
}

}  // namespace
}  // namespace vorel
