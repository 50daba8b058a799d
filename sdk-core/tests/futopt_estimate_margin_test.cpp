/*
 * Checks decoding of the estimate-margin reply, whose record sits under "XBFTXACC" either as an
 * object or as a four-element array. The amount is joco500 minus jodo500, with a missing or null
 * half read as 0. The text form shows the date, the currency and this amount.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "vorel/models/futopt/estimate_margin.hpp"

using namespace vorel;
using namespace vorel::models::futopt;
using nlohmann::json;

TEST(EstimateMargin, ReplyFixtureAndFailures) {
  for (const json& inner : {json{{"date", "2024/04/10"}, {"curr", "TWD"}, {"joco500", 179000}, {"jodo500", 0}},
                            json::array({"2024/04/10", "TWD", 179000, nullptr})}) {
    auto m = parse_estimate_margin_response(json{{"XBFTXACC", inner}});
    ASSERT_TRUE(m) << m.error().text();
    EXPECT_EQ(estimate_margin_text(*m),
              "EstimateMargin { date: \"2024/04/10\", currency: \"TWD\", estimate_margin: 179000.0 }");
  }
  // jodo500 alone at 5 gives 0 - 5 = -5, and 1.5 - 0.25 gives 1.25. Keys are matched exactly, so
  // "joco5000" and "Date" are ignored.
  json base{{"date", "d"}, {"curr", "TWD"}};
  struct Amount {
    json extra;
    double want;
  } amounts[] = {
      {json::object(), 0.0},
      {{{"joco500", nullptr}, {"jodo500", nullptr}}, 0.0},
      {{{"jodo500", 5}}, -5.0},
      {{{"joco500", 1.5}, {"jodo500", 0.25}}, 1.25},
      {{{"joco5000", "x"}, {"Date", 1}, {"joco500", 3}}, 3.0},
  };
  for (const auto& a : amounts) {
    json inner = base;
    inner.update(a.extra);
    auto m = parse_estimate_margin_response(json{{"XBFTXACC", inner}});
    ASSERT_TRUE(m) << inner.dump();
    EXPECT_EQ(m->estimate_margin, a.want);
  }

  // Only a missing XBFTXACC gives EmptyTargetResponseError. A null record, a wrong type, a missing
  // curr, or an array of 3 or 5 elements gives OtherError with the reader's text.
  struct Bad {
    json reply;
    SdkError::Kind kind;
    std::string text;
  } bad[] = {
      {json::object(), SdkError::Kind::EmptyTargetResponseError, "查無資料"},
      {{{"XBFTXACC", nullptr}}, SdkError::Kind::OtherError, "invalid type: null, expected struct EstimateMarginInner"},
      {{{"XBFTXACC", {{"date", "d"}, {"curr", "TWD"}, {"joco500", "1"}}}},
       SdkError::Kind::OtherError,
       "invalid type: string \"1\", expected f64"},
      {{{"XBFTXACC", {{"date", "d"}}}}, SdkError::Kind::OtherError, "missing field `curr`"},
      {{{"XBFTXACC", json::array({"d", "TWD", 1})}},
       SdkError::Kind::OtherError,
       "invalid length 3, expected struct EstimateMarginInner with 4 elements"},
      {{{"XBFTXACC", json::array({"d", "TWD", 1, 2, 3})}},
       SdkError::Kind::OtherError,
       "invalid length 5, expected fewer elements in array"},
  };
  for (const auto& b : bad) {
    auto m = parse_estimate_margin_response(b.reply);
    ASSERT_FALSE(m) << b.reply.dump();
    EXPECT_EQ(m.error().sdk_error()->kind, b.kind);
    EXPECT_EQ(m.error().text(), b.text);
  }
}
