// What gives meaning to what the gateway sends. Replies go to their waiting calls, order reports,
// changes and fills to the callback thread, API-key changes and the connection's own signals become
// session events; everything else is logged and dropped. Texts are routed on the socket's I/O thread
// as they are read (a reply wakes its caller from there); the receive thread of the connection takes
// the connection's own signals and the stop. When it ends it closes the text route, closes the
// connection, marks it disconnected, fails every waiting call and reports the disconnect.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "transport/waiting_call_registry.hpp"
#include "transport/websocket_connection.hpp"
#include "vorel/events/callback_message.hpp"
#include "vorel/events/sdk_event.hpp"

namespace vorel {

namespace detail {

// One connection and its receive thread, from connect until the thread has run its closing steps.
struct ConnectionRun {
  std::shared_ptr<transport::WebSocketConnection> connection;
  std::uint64_t number = 0;  // counted from 1 per connector; carried by its Disconnect event
  std::atomic<bool> connected{true};

  // Reaches the receive thread behind every text already received, when the connector stops it.
  std::mutex wake_mutex;
  std::optional<transport::TransportSender> wake;

  std::mutex done_mutex;
  std::condition_variable done_cv;
  bool done = false;

  void request_stop();
  // Fails every waiting call, unless this run has ended already: its calls were failed then, and
  // those waiting now belong to the next connection.
  void cancel_calls_unless_done(transport::WaitingCallRegistry& registry);
  void mark_done();
  bool wait_done(std::chrono::nanoseconds timeout);
};

}  // namespace detail

// Routes one transport item at a time; what the thread does between two waits.
class IncomingRouter {
 public:
  IncomingRouter(std::shared_ptr<transport::WaitingCallRegistry> registry, std::shared_ptr<CallbackSink> callbacks,
                 EventSender events)
      : registry_(std::move(registry)), callbacks_(std::move(callbacks)), events_(std::move(events)) {}

  enum class Step {
    Continue,
    End,   // the line is gone: nothing more will arrive
    Stop,  // the connector asked to stop: what the line still delivers is handled, then the thread ends
  };

  Step handle(transport::TransportMessage message);
  // One incoming text: classified and routed. Never ends the loop.
  void handle_text(std::string_view text);

 private:
  // Logs the push under its route's notify label and hands it to the callback thread.
  void route_push(PushKind kind, nlohmann::json body);
  void api_key_notify(const nlohmann::json& body);

  std::shared_ptr<transport::WaitingCallRegistry> registry_;
  std::shared_ptr<CallbackSink> callbacks_;
  EventSender events_;
};

// The router as the I/O thread reaches it. Each text is handled under the lock; the receive thread
// closes the route under the same lock before its closing steps, so that no text is handled after
// them (a text read later ends the reader, as a closed channel did).
class TextRoute {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TextRoute(IncomingRouter router) : router_(std::move(router)) {}

  // On the I/O thread, with each text: false once the route is closed.
  bool handle_text(std::string_view text);
  // Holds texts back while the connector finishes connecting (its Connected event goes first).
  std::unique_lock<std::mutex> hold() { return std::unique_lock(mutex_); }
  // No text is handled once this returns; the router (and its channel ends) is let go.
  void close();
  // Closes the route unless a text was handled after `since`; the time of that text otherwise.
  std::optional<Clock::time_point> close_unless_text_since(Clock::time_point since);

 private:
  std::mutex mutex_;
  bool closed_ = false;
  std::optional<IncomingRouter> router_;
  std::optional<Clock::time_point> last_text_;
};

struct ReceiveThreadContext {
  std::shared_ptr<detail::ConnectionRun> run;
  transport::TransportReceiver transport;
  std::shared_ptr<transport::WaitingCallRegistry> registry;
  std::shared_ptr<CallbackSink> callbacks;
  EventSender events;
  // Where the I/O thread routes texts; without one they come over `transport`.
  std::shared_ptr<TextRoute> texts;
  std::optional<std::uint32_t> connection_id;
  std::chrono::nanoseconds call_timeout;
  // After a stop, how long texts still in flight (until the gateway answers the close) are awaited.
  std::chrono::nanoseconds stop_drain_bound = transport::kStopDrainBound;
};

// The thread body; returns after the closing steps.
void handle_incoming_messages(ReceiveThreadContext context);

// Reads "_oxtp" of an API-key push: an integer within 64 bits, anything else 0.
std::int64_t api_key_oxtp(const nlohmann::json& body);

}  // namespace vorel
