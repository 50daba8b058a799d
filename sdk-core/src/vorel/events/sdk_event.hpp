// Session events: produced on many threads, carried over the session's event channel to the event
// listener, and shown to the user's event callable as a code and a message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "util/channel.hpp"

namespace vorel {

enum class ApiKeyChange { Modified, Revoked };

// "Modified" or "Revoked"; both the display and the debug text.
const char* api_key_change_name(ApiKeyChange change);

struct SdkEvent {
  enum class Kind {
    LoggedIn,
    LoginFailed,
    LogoutAttempt,
    Connected,
    Disconnect,
    ManualDisconnect,
    PongMissed,
    Error,
    Message,         // text: the notice
    UserDefTooLong,  // text: the user's text before the cut
    UserDefInvalid,  // text: the offending characters
    ApiKeyChanged,   // api_key_id, change
  };
  Kind kind;
  std::string text;
  std::optional<std::string> api_key_id;  // the identity an API-key push names
  ApiKeyChange change = ApiKeyChange::Modified;
  std::uint64_t connection = 0;  // Disconnect: the number of the connection that ended; 0 when unknown

  static SdkEvent of(Kind k) { return {k, {}, std::nullopt, ApiKeyChange::Modified, 0}; }
  static SdkEvent message(std::string t) {
    return {Kind::Message, std::move(t), std::nullopt, ApiKeyChange::Modified, 0};
  }
  static SdkEvent user_def_too_long(std::string t) {
    return {Kind::UserDefTooLong, std::move(t), std::nullopt, ApiKeyChange::Modified, 0};
  }
  static SdkEvent user_def_invalid(std::string t) {
    return {Kind::UserDefInvalid, std::move(t), std::nullopt, ApiKeyChange::Modified, 0};
  }
  static SdkEvent api_key_changed(std::optional<std::string> id, ApiKeyChange c) {
    return {Kind::ApiKeyChanged, {}, std::move(id), c, 0};
  }
  static SdkEvent disconnect(std::uint64_t connection) {
    return {Kind::Disconnect, {}, std::nullopt, ApiKeyChange::Modified, connection};
  }

  bool operator==(const SdkEvent&) const = default;
};

// The code the event callable receives: "200", "303", ...; LogoutAttempt has the empty text.
std::string event_code(const SdkEvent& event);
// The message the event callable receives.
std::string event_message(const SdkEvent& event);

using EventSender = Sender<SdkEvent>;
using EventReceiver = Receiver<SdkEvent>;

// False when the event listener's channel is gone; producers log that and go on, never retry.
bool send_event(const EventSender& sender, SdkEvent event);

}  // namespace vorel
