/*
 * Checks how stock push messages become a display text and how filled and order push records are
 * decoded. push_message takes the code from txen, or from tten when txen is not a string, and the
 * text from txec, or else ttec. A ttck that is exactly the string 9090 replaces all of it with one
 * fixed message. parse_filled_push and parse_order_push return a pair of that message and the
 * decoded record, or an error whose text the test prints.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "vorel/vorel_sdk/stock/push_parsers.hpp"

namespace {

using nlohmann::json;
using vorel::push_message;

// Each case traces one rule. "[C]U" shows ttec stands in when txec is absent or not a string, and
// "[D]T" shows tten is used only when txen is not a string. A body with neither code, or one that
// is not an object, gives no message, and a numeric or padded ttck does not count.
TEST(StockPushMessage, CodeAndTextRules) {
  const std::optional<std::string> none;
  const std::string stabilised = "交易所穩定價格機制啟動，剩餘口數已取消";
  struct Case {
    const char* body;
    std::optional<std::string> want;
  } cases[] = {
      {R"({"txen":"C","txec":"T"})", "[C]T"},
      {R"({"txen":"C","tten":"D","ttec":"U"})", "[C]U"},
      {R"({"txen":1,"tten":"D","txec":"T"})", "[D]T"},
      {R"({"txen":"C"})", "[C]"},
      {R"({"txen":"","txec":"T"})", "[]T"},
      {R"({"txen":"C","txec":5,"ttec":"U"})", "[C]U"},
      {R"({"txec":"T","ttec":"U"})", none},
      {R"({"ttck":"9090"})", stabilised},
      {R"({"txen":"C","txec":"T","ttck":"9090"})", stabilised},
      {R"({"txen":"C","ttck":" 9090"})", "[C]"},
      {R"({"txen":"C","ttck":"90901"})", "[C]"},
      {R"({"ttck":9090})", none},
      {R"(["C","T"])", none},
      {R"("text")", none},
  };
  for (const auto& c : cases) EXPECT_EQ(push_message(json::parse(c.body)), c.want) << c.body;
}

TEST(StockPushParsers, RecordsAndDecodingErrors) {
  json fill = {{"date", "2024/01/05"}, {"comp", 6460},     {"sett", "26"},     {"comm", "x1"},   {"symb", "2330"},
               {"losh", 1},            {"txtr", 0},        {"txse", "9"},      {"fxse", "f1"},   {"agpr", 500.0},
               {"agsh", 1000},         {"fxpr", 500.0},    {"fxtm", "103000"}, {"clor", "ab"},   {"txen", "0"},
               {"txec", "ok"}};
  auto parsed = vorel::parse_filled_push(fill);
  ASSERT_TRUE(parsed.ok()) << parsed.error().text();
  EXPECT_EQ(parsed->first, std::optional<std::string>("[0]ok"));
  EXPECT_EQ(parsed->second.branch_no, "6460");
  EXPECT_EQ(parsed->second.filled_qty, 1000);

  // The fill decodes while fxse is present and fails once it is removed, so fxse is required.
  fill.erase("fxse");
  EXPECT_FALSE(vorel::parse_filled_push(fill).ok());
  EXPECT_FALSE(vorel::parse_order_push(json("garbage")).ok());
  EXPECT_FALSE(vorel::parse_order_push(json::object()).ok());

  // ttck 9090 sets the message here even though no txen or tten is given.
  json order = {{"domn", 1}, {"date", "20240105"}, {"txse", "9"}, {"comp", 6460}, {"sett", "26"},
                {"symb", "2330"}, {"lino", 0}, {"ttck", "9090"}};
  auto report = vorel::parse_order_push(order);
  ASSERT_TRUE(report.ok()) << report.error().text();
  EXPECT_EQ(report->first, std::optional<std::string>("交易所穩定價格機制啟動，剩餘口數已取消"));
  EXPECT_EQ(report->second.seq_no, "9");
  EXPECT_EQ(report->second.stock_no, std::optional<std::string>("2330"));
}

}  // namespace
