/*
 * Checks how pushed order and fill bodies become callback input. push_message builds the shown
 * text from a code and a text field, with a fixed message for one exchange code.
 * push_route(kind).decode turns a body into a DecodedPush holding that message and a typed record.
 * A golden text pins each kind's name, callback slot, notify label and failure text. When decoding
 * fails, undecodable_push_text reports the body with its secrets masked.
 */
#include "vorel/events/push_routes.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using vorel::push_message;

// The code comes from "txen" if it is a string, else from "tten", and the text likewise from
// "txec", else "ttec", giving "[code]text". With no string code the result is empty. A "ttck" that
// is exactly the string "9090" replaces the message even when no code is present.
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

using vorel::PushKind;

// Sends a body through the route registered for the kind.
vorel::Result<vorel::DecodedPush> decode(PushKind kind, const json& body) {
  return vorel::push_route(kind).decode(body);
}

// The fill's integer comp 6460 becomes the text branch "6460" and its message is "[0]ok". Removing
// "fxse" makes decoding fail, as do a bare string body and an empty object.
TEST(PushRoutes, StockRecordsAndDecodingErrors) {
  json fill = {{"date", "2024/01/05"}, {"comp", 6460},  {"sett", "26"}, {"comm", "x1"},
               {"symb", "2330"},       {"losh", 1},     {"txtr", 0},    {"txse", "9"},
               {"fxse", "f1"},         {"agpr", 500.0}, {"agsh", 1000}, {"fxpr", 500.0},
               {"fxtm", "103000"},     {"clor", "ab"},  {"txen", "0"},  {"txec", "ok"}};
  auto parsed = decode(PushKind::OnFilled, fill);
  ASSERT_TRUE(parsed.ok()) << parsed.error().text();
  EXPECT_EQ(parsed->message, std::optional<std::string>("[0]ok"));
  const auto& filled = std::get<vorel::models::stock::FilledData>(parsed->record);
  EXPECT_EQ(filled.branch_no, "6460");
  EXPECT_EQ(filled.filled_qty, 1000);

  fill.erase("fxse");
  EXPECT_FALSE(decode(PushKind::OnFilled, fill).ok());
  EXPECT_FALSE(decode(PushKind::OnOrder, json("garbage")).ok());
  EXPECT_FALSE(decode(PushKind::OnOrderChanged, json::object()).ok());

  // Both order kinds decode this body into an OrderResult. Its "ttck" of "9090" yields the fixed
  // message, and "txse" becomes the seq_no.
  json order = {{"domn", 1},    {"date", "20240105"}, {"txse", "9"}, {"comp", 6460},
                {"sett", "26"}, {"symb", "2330"},     {"lino", 0},   {"ttck", "9090"}};
  for (PushKind kind : {PushKind::OnOrder, PushKind::OnOrderChanged}) {
    auto report = decode(kind, order);
    ASSERT_TRUE(report.ok()) << report.error().text();
    EXPECT_EQ(report->message, std::optional<std::string>("交易所穩定價格機制啟動，剩餘口數已取消"));
    const auto& result = std::get<vorel::models::stock::OrderResult>(report->record);
    EXPECT_EQ(result.seq_no, "9");
    EXPECT_EQ(result.stock_no, std::optional<std::string>("2330"));
  }
}

// Every route in one text: kind name, slot, notify label and failure text.
TEST(PushRoutes, Golden) {
  // Walks every kind by its index 0 to kPushKindCount-1. The golden text shows each push's
  // callback slot equal to that index.
  std::string got;
  for (std::size_t i = 0; i < vorel::kPushKindCount; ++i) {
    const auto& r = vorel::push_route(static_cast<PushKind>(i));
    vorel::CallbackMessage message = vorel::PushMessage{r.kind, json()};
    got += std::string(vorel::push_kind_name(r.kind)) + " " + std::to_string(vorel::callback_slot(message)) + " " +
           std::string(r.notify_label) + " | " + std::string(r.failure) + "\n";
  }
  EXPECT_EQ(got,
            "OnOrder 0 [notify] body= | send order response error\n"
            "OnOrderChanged 1 [notify order_change] body= | send order response error\n"
            "OnFilled 2 [notify filled] body= | send filled response error\n"
            "OnFutoptOrder 3 [notify] body= | send order response error\n"
            "OnOrderFutoptChanged 4 [notify order_change] body= | send order response error\n"
            "OnFutoptFilled 5 [notify filled] body= | send filled response error\n");
  // A plain SDK event takes slot 6, right after the six push slots.
  EXPECT_EQ(vorel::callback_slot(vorel::CallbackMessage(vorel::SdkEvent::of(vorel::SdkEvent::Kind::Connected))), 6u);
}

TEST(PushRoutes, UndecodableBodyLineIsMaskedAndKeepsTheBodyAsSent) {
  json body = json::parse(R"({"fxse":1,"auin":"secret-key","txec":"\u00e9"})");
  auto parsed = decode(PushKind::OnFilled, body);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(vorel::undecodable_push_text(parsed.error(), body),
            "push body cannot be decoded: " + parsed.error().text() + R"(, body={"auin":"***","fxse":1,"txec":"é"})");
}

}  // namespace
