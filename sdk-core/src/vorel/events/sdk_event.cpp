/*
 * Turns session events into the code and message text the user's event callable receives, and
 * sends events over the listener's channel.
 */
#include "vorel/events/sdk_event.hpp"

namespace vorel {

const char* api_key_change_name(ApiKeyChange change) {
  // Any value other than Revoked reads as Modified.
  return change == ApiKeyChange::Revoked ? "Revoked" : "Modified";
}

std::string event_code(const SdkEvent& event) {
  using K = SdkEvent::Kind;
  switch (event.kind) {
    case K::LoggedIn: return "200";
    case K::LoginFailed: return "303";
    // The listener never forwards LogoutAttempt, so its code stays empty.
    case K::LogoutAttempt: return "";
    case K::Connected: return "100";
    case K::Disconnect: return "300";
    case K::ManualDisconnect: return "302";
    case K::PongMissed: return "301";
    case K::Error: return "500";
    case K::Message: return "201";
    case K::UserDefTooLong: return "400";
    case K::UserDefInvalid: return "401";
    case K::ApiKeyChanged: return "304";
  }
  // Reached only for a value outside the enumeration.
  return "";
}

std::string event_message(const SdkEvent& event) {
  using K = SdkEvent::Kind;
  switch (event.kind) {
    case K::LoggedIn: return "logged in";
    case K::LoginFailed: return "login failed";
    case K::LogoutAttempt: return "logout attempt";
    case K::Connected: return "connected";
    case K::Disconnect: return "disconnect";
    case K::ManualDisconnect: return "manual disconnect";
    case K::PongMissed: return "pong missed";
    case K::Error: return "error";
    // The notice text is passed through unchanged.
    case K::Message: return event.text;
    case K::UserDefTooLong:
      // The user's text is embedded between the brackets as received; UserDefInvalid does the same
      // with the offending characters.
      return "[委託單資訊] 自訂欄位長度超過10位元，您的文字[" + event.text +
             "]，系統將進行自動截取；請檢視自訂欄位的長度。";
    case K::UserDefInvalid:
      return "[委託單資訊] 自訂欄位包含無效字元[" + event.text + "]，已清空該欄位；請使用英數字 (a-z, A-Z, 0-9)。";
    case K::ApiKeyChanged: return std::string("API Key 異動 (") + api_key_change_name(event.change) + ")，已強制登出";
  }
  return "";
}

// Returns what Sender::send reports; the event is moved into it.
bool send_event(const EventSender& sender, SdkEvent event) { return sender.send(std::move(event)); }

}  // namespace vorel
