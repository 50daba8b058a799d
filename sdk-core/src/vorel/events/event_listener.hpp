// The one consumer of a session's event channel. It remembers the last session step so that a lost
// connection is reported as what it most likely was, clears the logged-in flag when the connection is
// lost or the API key is revoked, and forwards the events the user is to see to the callback thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "util/error.hpp"
#include "vorel/events/callback_message.hpp"
#include "vorel/events/sdk_event.hpp"

namespace vorel {

// The API-key identity of the current session, shared by the session core and the listener.
class SessionApiKeyId {
 public:
  std::optional<std::string> get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(std::optional<std::string> value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> value_;
};

// The logged-in flag, tied to the connection the login went over. The listener handles a Disconnect
// some time after it was queued; by then a logout and a new login over a new connection may have
// happened, and that Disconnect must not log the new session out. A login over a connection whose
// Disconnect was already handled stays logged out.
class LoggedInFlag {
 public:
  bool load() const { return connection_.load() != kOut; }
  // Logged in over a connection of unknown number (any Disconnect ends it), or logged out.
  void store(bool in) { connection_.store(in ? kUnknown : kOut); }
  // Logged in over connection `number` (0: unknown).
  void set_for(std::uint64_t number);
  // Connection `number` ended (0: unknown, which ends any login).
  void clear_for(std::uint64_t number);

 private:
  static constexpr std::uint64_t kOut = 0;
  static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
  std::atomic<std::uint64_t> connection_{kOut};
  std::atomic<std::uint64_t> last_ended_{0};
};

// What the listener shares with the session core; it never touches the core itself.
struct SessionFlags {
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<LoggedInFlag> logged_in = std::make_shared<LoggedInFlag>();
  std::shared_ptr<SessionApiKeyId> api_key_id = std::make_shared<SessionApiKeyId>();
};

class EventListener {
 public:
  explicit EventListener(SessionFlags flags) : flags_(std::move(flags)) {}

  // Applies one event to the session memory and flags; returns the event to forward, if any.
  std::optional<SdkEvent> handle(SdkEvent event);

 private:
  enum class Step { None, LogoutAttempted, LoginFailed };

  SessionFlags flags_;
  Step last_step_ = Step::None;
};

// The thread body: until `stop` is found set (before each wait) or every sender is gone.
void run_event_listener(EventReceiver events, std::shared_ptr<CallbackSink> sink, SessionFlags flags);

// Starts the thread body on a detached thread; fails only when the thread cannot be started.
Status start_event_listener(EventReceiver events, std::shared_ptr<CallbackSink> sink, SessionFlags flags);

}  // namespace vorel
