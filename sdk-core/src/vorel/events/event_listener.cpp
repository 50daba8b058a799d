/*
 * Runs a session's event listener: the thread takes each event off the channel,
 * EventListener::handle updates the remembered step and the shared flags, and only what handle
 * returns reaches the callback sink. LoggedInFlag keeps the login's connection number and the
 * highest ended one, so a login and its Disconnect agree in either order.
 */
#include "vorel/events/event_listener.hpp"

#include <system_error>
#include <thread>

#include "util/log.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel {
namespace {

// The target its log lines have always had.
constexpr std::string_view kTarget = "sdk_core::vorel::vorel_sdk";

}  // namespace

void LoggedInFlag::set_for(std::uint64_t number) {
  // Zero is an unknown connection: logged in until any Disconnect.
  if (number == 0) return store(true);
  connection_.store(number);
  // Its Disconnect may already have been handled; clear_for records the number before it clears.
  if (last_ended_.load() >= number) {
    // Example: last_ended_ is 5 and set_for(4) stores 4, then swaps it back to logged out; a value
    // stored meanwhile by another call is left alone.
    std::uint64_t expected = number;
    connection_.compare_exchange_strong(expected, kOut);
  }
}

void LoggedInFlag::clear_for(std::uint64_t number) {
  if (number == 0) return store(false);
  std::uint64_t ended = last_ended_.load();
  // Only raises last_ended_, never lowers it; a failed exchange reloads ended and retries.
  while (ended < number && !last_ended_.compare_exchange_weak(ended, number)) {
  }
  // Only a login over this connection or an unknown one ends; a login over connection 7 survives
  // clear_for(6).
  for (std::uint64_t expected : {number, kUnknown}) {
    if (connection_.compare_exchange_strong(expected, kOut)) return;
  }
}

std::optional<SdkEvent> EventListener::handle(SdkEvent event) {
  using K = SdkEvent::Kind;
  switch (event.kind) {
    case K::LoggedIn: last_step_ = Step::None; return event;
    case K::LoginFailed: last_step_ = Step::LoginFailed; return std::nullopt;
    case K::LogoutAttempt: last_step_ = Step::LogoutAttempted; return std::nullopt;
    case K::Disconnect:
      flags_.logged_in->clear_for(event.connection);
      // last_step_ is not reset here, so a later Disconnect before the next LoggedIn is reported
      // the same way.
      switch (last_step_) {
        case Step::None: return SdkEvent::of(K::Disconnect);
        case Step::LogoutAttempted: return SdkEvent::of(K::ManualDisconnect);
        case Step::LoginFailed: return SdkEvent::of(K::LoginFailed);
      }
      return std::nullopt;
    case K::ManualDisconnect:
    case K::Error: return std::nullopt;
    case K::ApiKeyChanged: {
      const auto session = flags_.api_key_id->get();
      // An event without an identity counts as ours; with one, an unset session identity never
      // matches.
      const bool ours = !event.api_key_id || (session && *session == *event.api_key_id);
      const std::string change = api_key_change_name(event.change);
      if (!ours) {
        log::info(log::kClient, "[apikey] Different API Key changed (" + change +
                                    "), revoked_aupt=" + text::optional_text(event.api_key_id) +
                                    ", session_aupt=" + text::optional_text(session) + ", ignoring");
        return std::nullopt;
      }
      log::info(log::kClient, "[apikey] API Key revoked (" + change + "), forcing logout");
      flags_.logged_in->store(false);
      return event;
    }
    case K::Connected:
    case K::PongMissed:
    case K::Message:
    case K::UserDefTooLong:
    case K::UserDefInvalid: return event;
  }
  return std::nullopt;
}

void run_event_listener(EventReceiver events, std::shared_ptr<CallbackSink> sink, SessionFlags flags) {
  auto stop = flags.stop;
  EventListener listener(std::move(flags));
  // Waits block on the channel itself; no pause between events is needed to keep their order.
  while (!stop->load()) {
    // An empty result means every sender is gone, and it ends the thread.
    auto event = events.recv();
    if (!event) {
      log::info(kTarget, "error: RecvError");
      return;
    }
    if (auto forward = listener.handle(std::move(*event))) {
      if (sink) sink->send_event(std::move(*forward));  // a gone callback thread loses the event
    }
  }
  log::info(kTarget, "====stop event listener====");
}

Status start_event_listener(EventReceiver events, std::shared_ptr<CallbackSink> sink, SessionFlags flags) {
  try {
    // The thread owns the moved receiver, sink and flags; once detached it is never joined.
    std::thread(run_event_listener, std::move(events), std::move(sink), std::move(flags)).detach();
    return {};
  } catch (const std::system_error&) {
    return Error::message("failed to spawn thread");
  }
}

}  // namespace vorel
