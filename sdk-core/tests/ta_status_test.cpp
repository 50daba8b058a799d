/*
 * Tests read_ta_status, which builds a TAStatus from parsed JSON, and status_is_error, which
 * judges a built status. Input is either an object keyed by field name or a six-element array
 * taken by position. Each refusal returns a result whose error text the tests compare word for
 * word.
 */
#include "vorel/models/ta_status.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace vorel;
using nlohmann::json;

namespace {

// Reduces a result to its error text, or to the marker "<read>" when reading succeeded, so a
// wrongly accepted case fails with that marker shown.
std::string read_error(const char* text) {
  auto r = read_ta_status(json::parse(text));
  return r.ok() ? std::string("<read>") : r.error().text();
}

}  // namespace

TEST(TAStatus, ReadsObjectAndArrayForms) {
  auto r = read_ta_status(json::parse(R"({"date":"20240102","time":"093000","code":0,"count":0})"));
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_EQ(r->date, "20240102");
  EXPECT_EQ(r->time, "093000");
  EXPECT_FALSE(r->cause);
  EXPECT_FALSE(r->erro);
  EXPECT_FALSE(status_is_error(*r));

  // Positions are date, time, code, count, cause, erro; a null leaves the matching optional field
  // empty.
  auto a = read_ta_status(json::parse(R"(["d","t",7,3,null,null])"));
  ASSERT_TRUE(a.ok()) << a.error().text();
  EXPECT_EQ(a->code, 7);
  EXPECT_EQ(a->count, 3);
  EXPECT_FALSE(a->cause);

  // Unknown keys of any type are skipped; a repeated key keeps its last value.
  auto x = read_ta_status(
      json::parse(R"({"extra":[1,{"a":2}],"date":"d","time":"t","code":5,"code":0,"count":-2,"cause":null})"));
  ASSERT_TRUE(x.ok()) << x.error().text();
  EXPECT_EQ(x->code, 0);
  EXPECT_EQ(x->count, -2);

  // INT64_MAX is the largest code accepted; one more, 9223372036854775808, is refused as an
  // invalid value rather than an invalid type.
  auto big = read_ta_status(json::parse(R"({"date":"d","time":"t","code":9223372036854775807,"count":0})"));
  ASSERT_TRUE(big.ok());
  EXPECT_EQ(big->code, INT64_MAX);
}

TEST(TAStatus, ReadErrors) {
  struct Case {
    const char* body;
    const char* text;
  };
  // Any integral-looking float such as 0.0 is refused where an i64 is wanted. The missing field
  // named is the first absent one (`date`, then `count` once date, time and code are there).
  // Arrays must hold exactly six elements: too few report the length, too many report "fewer
  // elements".
  const Case cases[] = {
      {R"("ok")", "invalid type: string \"ok\", expected struct TAStatus"},
      {"null", "invalid type: null, expected struct TAStatus"},
      {"12", "invalid type: integer `12`, expected struct TAStatus"},
      {"true", "invalid type: boolean `true`, expected struct TAStatus"},
      {R"({"time":"t","code":0})", "missing field `date`"},
      {R"({"date":"d","time":"t","code":0})", "missing field `count`"},
      {R"({"date":"d","time":"t","code":0.0,"count":0})", "invalid type: floating point `0.0`, expected i64"},
      {R"({"date":"d","time":"t","code":"0","count":0})", "invalid type: string \"0\", expected i64"},
      {R"({"date":"d","time":"t","code":null,"count":0})", "invalid type: null, expected i64"},
      {R"({"date":"d","time":"t","code":1.5,"count":0})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"date":"d","time":"t","code":9223372036854775808,"count":0})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"date":"d","time":"t","code":0,"count":[]})", "invalid type: sequence, expected i64"},
      {R"({"date":5,"time":"t","code":0,"count":0})", "invalid type: integer `5`, expected a string"},
      {R"({"date":{},"time":"t","code":0,"count":0})", "invalid type: map, expected a string"},
      // "cause" sorts before "code", so its error wins.
      {R"({"date":"d","time":"t","code":"x","count":0,"cause":3})", "invalid type: integer `3`, expected a string"},
      // A refused value is reported before a missing key.
      {R"({"erro":false})", "invalid type: boolean `false`, expected a string"},
      {R"(["d","t",0,0])", "invalid length 4, expected struct TAStatus with 6 elements"},
      {R"([])", "invalid length 0, expected struct TAStatus with 6 elements"},
      {R"(["d","t",0,0,null,null,1])", "invalid length 7, expected fewer elements in array"},
      {R"(["d","t",0.5,0,null,null])", "invalid type: floating point `0.5`, expected i64"},
  };
  // Streaming the body names which input broke.
  for (const auto& c : cases) EXPECT_EQ(read_error(c.body), c.text) << c.body;
}

TEST(TAStatus, ErrorRule) {
  struct Case {
    std::int64_t code;
    std::optional<std::string> erro;
    bool error;
  };
  // The cases expect an error whenever code is nonzero or erro is present and not exactly "0"; "",
  // "00" and padded forms such as " 0" all count as errors.
  const Case cases[] = {
      {0, std::nullopt, false}, {0, "0", false},          {0, "", true},
      {0, "00", true},          {0, " 0", true},          {0, "0 ", true},
      {7, "0", true},           {-1, std::nullopt, true}, {0, "1", true},
  };
  for (const auto& c : cases) {
    // Aggregate order is date, time, code, count, cause, erro; cause stays empty because the rule
    // under test ignores it.
    TAStatus s{"d", "t", c.code, 0, std::nullopt, c.erro};
    EXPECT_EQ(status_is_error(s), c.error) << c.code << " " << c.erro.value_or("<none>");
  }
}
