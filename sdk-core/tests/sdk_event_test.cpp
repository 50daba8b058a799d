/*
 * Fixes the listener code and message text for each SdkEvent kind, including events built from
 * caller text. It also checks that send_event reports false once the receiving end is gone or when
 * the sender was never connected to a channel.
 */
#include "vorel/events/sdk_event.hpp"

#include <gtest/gtest.h>

using namespace vorel;
using K = SdkEvent::Kind;

TEST(SdkEvent, CodesAndMessages) {
  struct Case {
    SdkEvent event;
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {SdkEvent::of(K::LoggedIn), "200", "logged in"},
      {SdkEvent::of(K::LoginFailed), "303", "login failed"},
      {SdkEvent::of(K::LogoutAttempt), "", "logout attempt"},
      {SdkEvent::of(K::Connected), "100", "connected"},
      {SdkEvent::of(K::Disconnect), "300", "disconnect"},
      {SdkEvent::of(K::ManualDisconnect), "302", "manual disconnect"},
      {SdkEvent::of(K::PongMissed), "301", "pong missed"},
      {SdkEvent::of(K::Error), "500", "error"},
      {SdkEvent::message("請更新密碼"), "201", "請更新密碼"},
      {SdkEvent::user_def_too_long("12345678901"), "400",
       "[委託單資訊] 自訂欄位長度超過10位元，您的文字[12345678901]，系統將進行自動截取；請檢視自訂欄位的長度。"},
      {SdkEvent::user_def_invalid("-_"), "401",
       "[委託單資訊] 自訂欄位包含無效字元[-_]，已清空該欄位；請使用英數字 (a-z, A-Z, 0-9)。"},
      {SdkEvent::api_key_changed(std::nullopt, ApiKeyChange::Revoked), "304", "API Key 異動 (Revoked)，已強制登出"},
      {SdkEvent::api_key_changed(std::string("k1"), ApiKeyChange::Modified), "304",
       "API Key 異動 (Modified)，已強制登出"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(event_code(c.event), c.code) << c.message;
    EXPECT_EQ(event_message(c.event), c.message);
  }
}

TEST(SdkEvent, SendFailsOnceTheListenerChannelIsGone) {
  auto [tx, rx] = make_channel<SdkEvent>();
  EXPECT_TRUE(send_event(tx, SdkEvent::of(K::Connected)));
  { auto dropped = std::move(rx); }
  EXPECT_FALSE(send_event(tx, SdkEvent::of(K::LoggedIn)));
  // A default-built EventSender has no channel, so sending fails.
  EXPECT_FALSE(send_event(EventSender{}, SdkEvent::of(K::LoggedIn)));
}
