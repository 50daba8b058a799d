// The gateway connector: the session's one handle on the gateway. It opens the connection with
// its receive side, draws request identifiers, holds the signer, and runs every service call: the
// method-call text is built, signed when the service asks for it, registered and sent. Only that much
// runs under the connector's holder's lock: every caller then waits for its own reply (matched by
// request identifier) with no lock held, so one stalled call never holds up another.
//
// Fate of a call, in one place:
//   - not connected: ConnectionClosed, no identifier drawn, nothing sent;
//   - sent: exactly one result arrives (the reply, the error of an unreadable reply, or ConnectionClosed
//     when the connection ends first);
//   - the send failed: the registration is taken back and the error returned (a queued frame never
//     counts as failed);
//   - the caller stopped waiting (or its thread's wait check failed): its registration is removed and a
//     late reply is logged and dropped.
//
// The connector belongs to the process that made it. In a forked child it reads as disconnected and
// never connects; its connection is neither written to, nor stopped, nor released there.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "transport/ping_pong_schedule.hpp"
#include "transport/transport_error.hpp"
#include "transport/waiting_call_registry.hpp"
#include "transport/websocket_connection.hpp"
#include "util/channel.hpp"
#include "util/error.hpp"
#include "util/log.hpp"
#include "util/mask.hpp"
#include "util/process_owner.hpp"
#include "vorel/command.hpp"
#include "vorel/events/callback_message.hpp"
#include "vorel/events/sdk_event.hpp"
#include "vorel/method_call.hpp"
#include "vorel/request_signing.hpp"
#include "vorel/response_status.hpp"

namespace vorel {

using transport::PendingReply;

inline constexpr std::string_view kConnectorTarget = "sdk_core::vorel::ws_connector";
inline constexpr std::chrono::seconds kCallTimeout{100000000};

struct ConnectorSettings {
  std::string url;
  std::optional<std::uint32_t> connection_id;
  std::chrono::nanoseconds call_timeout = kCallTimeout;
  transport::PingSettings ping;
  std::chrono::nanoseconds handshake_timeout = std::chrono::seconds(30);
  // After a disconnect, the longest wait for texts still in flight before the gateway's close.
  std::chrono::nanoseconds stop_drain_bound = transport::kStopDrainBound;
};

// The ping settings as CoreSDK takes them: seconds between pings (default 30) and silent intervals
// before the connection is given up (default 2); an explicit 0 is kept.
transport::PingSettings ping_settings(std::optional<std::uint64_t> pong_inteval,
                                      std::optional<std::int64_t> missed_count);

namespace detail {
struct ConnectionRun;
struct Opening;
}

// A waiting call on the wire: its pending reply, the request's text form for the log lines and how
// long the caller may wait.
struct SentCall {
  PendingReply pending;
  std::string request_text_form;
  std::chrono::nanoseconds deadline = kCallTimeout;
};

// How the calling thread waits for its replies. A thread that must stay responsive (the interpreter's
// main thread, for Ctrl-C) installs a check for the scope of its call; the wait then runs in short
// slices and asks the check between them. A failing check ends the wait with its error, and the call
// is abandoned like any other.
class WaitCheckScope {
 public:
  using Check = std::function<Status()>;
  explicit WaitCheckScope(Check check);
  ~WaitCheckScope();
  WaitCheckScope(const WaitCheckScope&) = delete;
  WaitCheckScope& operator=(const WaitCheckScope&) = delete;

 private:
  Check check_;
  const Check* outer_;
};
inline constexpr std::chrono::milliseconds kWaitCheckSlice{50};

// A request body as it goes on the wire: a Command by its envelope writer, a bare login record by its
// own `request_json` (found by argument-dependent lookup).
template <class Body>
nlohmann::json request_json(const Command<Body>& command) {
  return serialize_command(command);
}

class WsConnector {
 public:
  WsConnector(ConnectorSettings settings, std::shared_ptr<CallbackSink> callbacks, EventSender events);
  WsConnector(const WsConnector&) = delete;
  WsConnector& operator=(const WsConnector&) = delete;
  // Disconnects, then lets go of everything; the line finishes the stop on its own.
  ~WsConnector();

  // Opens a new connection with its receive side; a connection still running is retired first,
  // and its stop is waited for (within its bounds), so that its Disconnect event and the failure of its
  // calls come before anything of the new one. On failure the connector stays as it was and no
  // Connected event is queued. That wait and the handshake's end early when the calling thread's wait
  // check fails (its error is returned).
  Status connect();
  // connect() in three steps, so that the wait for the retired connection's end and the handshake wait
  // with no lock of the holder's held: begin and finish under the holder's lock, open_line without, all
  // on one thread. A disconnect in between ends those waits, and the connect fails with ConnectionClosed.
  // The caller owns the opening: one dropped before finish_connect stops the line it opened.
  std::shared_ptr<detail::Opening> begin_connect();
  static void open_line(detail::Opening& opening);
  Status finish_connect(detail::Opening& opening);
  // Starts ending the current connection (or connect) and returns at once, whatever the gateway does:
  // the connector reads as disconnected, and every waiting call fails with ConnectionClosed once the
  // texts already read are handed on. The line is drained in the background within its bounds (pushes
  // read before the close are still handled), then the Disconnect event is queued.
  void disconnect();
  bool connected() const;
  // The number of the current (or last) connection, counted from 1; 0 before the first.
  std::uint64_t connection_number() const;

  std::uint32_t next_request_id() { return next_id_.fetch_add(1); }

  void set_signer(std::shared_ptr<const RequestSigner> signer);
  std::shared_ptr<const RequestSigner> signer() const;

  std::chrono::nanoseconds call_timeout() const { return settings_.call_timeout; }
  const std::shared_ptr<transport::WaitingCallRegistry>& registry() const { return registry_; }

  // Builds, signs (when `fn` asks for it and a signer is held), registers and sends one call.
  template <class Body>
  Result<PendingReply> send_method_call(const Body& body, const GatewayFunction& fn);

  // send_method_call for a waiting call: the pending reply with what its wait needs.
  template <class Body>
  Result<SentCall> send_call(const Body& body, const GatewayFunction& fn);

  // send_call, then await_reply: the whole reply on success.
  template <class Body>
  Result<nlohmann::json> call_method(const Body& body, const GatewayFunction& fn);

 private:
  Result<PendingReply> send_text_call(std::string request_id, const std::string& text);
  void retire(std::shared_ptr<detail::ConnectionRun> run);

  ProcessOwner owner_;
  ConnectorSettings settings_;
  std::shared_ptr<CallbackSink> callbacks_;
  EventSender events_;
  std::shared_ptr<transport::WaitingCallRegistry> registry_ = transport::WaitingCallRegistry::create();
  std::atomic<std::uint32_t> next_id_{0};
  std::uint64_t connections_ = 0;

  mutable std::mutex signer_mutex_;
  std::shared_ptr<const RequestSigner> signer_;

  // Replaced at every connect; read by the calls of the connector's holder only.
  std::shared_ptr<detail::ConnectionRun> run_;
  // The connect whose handshake is under way, if any; its thread owns it.
  std::weak_ptr<detail::Opening> opening_;
};

// Waits for one reply result, at most `deadline`, without polling (in slices when the thread installed
// a wait check).
transport::ReplyResult wait_reply(PendingReply& reply, std::chrono::nanoseconds deadline);

// The wait of a waiting call, made with no lock held: its trace lines, the reply checked like every
// reply, or the error that came instead. Consumes the call.
Result<nlohmann::json> await_reply(SentCall call);

// The wait of an order call, made after the session and connector locks are released: the reply,
// checked like every reply, or the error that came instead. Consumes the pending reply.
Result<nlohmann::json> wait_order_reply(PendingReply reply, std::chrono::nanoseconds deadline = kCallTimeout);

// The first `limit` characters (not bytes) of a UTF-8 text.
std::string first_chars(std::string_view text, std::size_t limit);

template <class Body>
Result<PendingReply> WsConnector::send_method_call(const Body& body, const GatewayFunction& fn) {
  if (!connected()) return transport::connection_closed_error();
  std::string id = request_id_text(next_request_id());
  std::string header = build_request_header(id, fn.oprn, fn.intf);
  nlohmann::json value = request_json(body);
  if (fn.need_sign) {
    auto held = signer();
    sign_request(held.get(), value);
  }
  std::string text = method_call_text(header, value);
  log::write_masked(log::Level::Debug, kConnectorTarget, "[method call] = ", text);
  return send_text_call(std::move(id), text);
}

template <class Body>
Result<SentCall> WsConnector::send_call(const Body& body, const GatewayFunction& fn) {
  auto pending = send_method_call(body, fn);
  if (!pending.ok()) return std::move(pending).error();
  // The text form feeds trace lines only.
  std::string form = log::enabled(log::Level::Trace) ? text_form(body) : std::string();
  return SentCall{std::move(pending).value(), std::move(form), settings_.call_timeout};
}

template <class Body>
Result<nlohmann::json> WsConnector::call_method(const Body& body, const GatewayFunction& fn) {
  auto sent = send_call(body, fn);
  if (!sent.ok()) return std::move(sent).error();
  return await_reply(std::move(sent).value());
}

}  // namespace vorel
