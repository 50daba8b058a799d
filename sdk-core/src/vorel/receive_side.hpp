// What gives meaning to what the gateway sends. Replies go to their waiting calls, order reports,
// changes and fills to the callback thread, API-key changes and the connection's own signals become
// session events; everything else is logged and dropped. It all happens on the thread that read the
// line or kept its time (a reply wakes its caller from there): the receive side has no thread of its
// own. When the line ends it closes the text route, closes the connection, marks it disconnected,
// fails every waiting call and reports the disconnect.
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
#include <utility>

#include "transport/waiting_call_registry.hpp"
#include "transport/websocket_connection.hpp"
#include "vorel/events/callback_message.hpp"
#include "vorel/events/sdk_event.hpp"

namespace vorel {

class ReceiveSide;

namespace detail {

// One connection and its receive side, from connect until the side has run its closing steps.
struct ConnectionRun {
  std::shared_ptr<transport::WebSocketConnection> connection;
  std::uint64_t number = 0;  // counted from 1 per connector; carried by its Disconnect event
  std::atomic<bool> connected{true};
  // Weak: the side holds this run until its closing steps are done.
  std::weak_ptr<ReceiveSide> side;

  std::mutex done_mutex;
  std::condition_variable done_cv;
  bool done = false;

  // Fails every waiting call, unless this run has ended already: its calls were failed then, and
  // those waiting now belong to the next connection.
  void cancel_calls_unless_done(transport::WaitingCallRegistry& registry);
  void mark_done();
  bool wait_done(std::chrono::nanoseconds timeout);
};

}  // namespace detail

// Routes what the line hands on, one item at a time.
class IncomingRouter {
 public:
  IncomingRouter(std::shared_ptr<transport::WaitingCallRegistry> registry, std::shared_ptr<CallbackSink> callbacks,
                 EventSender events)
      : registry_(std::move(registry)), callbacks_(std::move(callbacks)), events_(std::move(events)) {}

  // One incoming text: classified and routed. Never ends the line.
  void handle_text(std::string_view text);
  void pong_missed();

 private:
  // Logs the push under its route's notify label and hands it to the callback thread.
  void route_push(PushKind kind, nlohmann::json body);
  void api_key_notify(const nlohmann::json& body);

  std::shared_ptr<transport::WaitingCallRegistry> registry_;
  std::shared_ptr<CallbackSink> callbacks_;
  EventSender events_;
};

// The router as the reading threads reach it. Each item is handled under the lock; the end of the line
// closes the route under the same lock before its closing steps, so that nothing is handled after them
// (a text read later ends reading).
class TextRoute {
 public:
  explicit TextRoute(IncomingRouter router) : router_(std::move(router)) {}

  // Holds texts back while the connector finishes connecting (its Connected event goes first). No lock
  // is held meanwhile: a reading thread waits for the hold's release, which comes when the hold is
  // released or let go, whatever way the connect ends.
  class Hold {
   public:
    Hold() = default;
    explicit Hold(TextRoute* route) : route_(route) {}
    Hold(Hold&& other) noexcept : route_(std::exchange(other.route_, nullptr)) {}
    Hold& operator=(Hold&& other) noexcept {
      if (this != &other) {
        release();
        route_ = std::exchange(other.route_, nullptr);
      }
      return *this;
    }
    ~Hold() { release(); }
    void release() {
      if (auto* route = std::exchange(route_, nullptr)) route->release_hold();
    }

   private:
    TextRoute* route_ = nullptr;
  };

  // With each text: false once the route is closed.
  bool handle_text(std::string_view text);
  // False once the route is closed.
  bool pong_missed();
  Hold hold();
  // Nothing is handled once this returns; the router (and its channel ends) is let go. False when the
  // route was closed already.
  bool close();
  // close() for a route whose connect was given up while holding it: the hold goes with it.
  void abandon();
  bool closed();

 private:
  // The route's lock, once no hold keeps the reading threads out.
  std::unique_lock<std::mutex> enter();
  void release_hold();

  std::mutex mutex_;
  std::condition_variable released_;  // wakes the readers that wait for a hold's release
  bool held_ = false;
  bool closed_ = false;
  std::optional<IncomingRouter> router_;
};

// The receive side of one connection, as the line reaches it.
class ReceiveSide final : public transport::LineListener {
 public:
  ReceiveSide(std::shared_ptr<detail::ConnectionRun> run, std::shared_ptr<transport::WaitingCallRegistry> registry,
              std::shared_ptr<CallbackSink> callbacks, EventSender events, std::optional<std::uint32_t> connection_id);

  // Holds what the line hands on while the connector finishes connecting.
  TextRoute::Hold hold() { return route_.hold(); }
  // The connector stops the connection; what the line still reads is handled until it ends.
  void stop_asked();
  // The connect that opened the line was given up before announcing it: nothing is handled or
  // reported, and a reader waiting for the hold goes on (to find the route closed).
  void abandon() { route_.abandon(); }

  bool text(std::string_view text) override { return route_.handle_text(text); }
  bool pong_missed() override { return route_.pong_missed(); }
  // The closing steps, once.
  bool ended(transport::LineEnd why) override;

 private:
  TextRoute route_;
  std::atomic<bool> stop_seen_{false};
  std::shared_ptr<detail::ConnectionRun> run_;
  std::shared_ptr<transport::WaitingCallRegistry> registry_;
  std::optional<EventSender> events_;  // for the Disconnect event
  std::optional<std::uint32_t> connection_id_;
};

// Reads "_oxtp" of an API-key push: an integer within 64 bits, anything else 0.
std::int64_t api_key_oxtp(const nlohmann::json& body);

}  // namespace vorel
