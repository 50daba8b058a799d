/*
 * Handles what arrives on the gateway websocket for one connection. TextRoute runs every incoming
 * text, missed pong and close under one mutex, waits while a hold is taken, and drops its
 * IncomingRouter once closed or abandoned. IncomingRouter parses each text, logs it masked, and
 * dispatches it: replies go to the waiting-call registry, pushes to the callback sink, and API-key
 * notices and missed pongs to the event sender. ReceiveSide ends a line only once: it closes the
 * route, logs why, shuts the websocket, cancels outstanding calls, sends a disconnect event and
 * marks the ConnectionRun done.
 */
#include "vorel/receive_side.hpp"

#include <limits>
#include <string>

#include "util/json_compact.hpp"
#include "util/log.hpp"
#include "util/mask.hpp"
#include "util/utf8.hpp"
#include "vorel/events/push_routes.hpp"
#include "vorel/incoming_message.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel {

namespace {

constexpr std::string_view kTarget = "sdk_core::vorel::ws_connector";

// Masking is applied to the compacted text, so the secrets are removed from exactly the string
// that is logged.
std::string body_text(const nlohmann::json& body) { return mask_secrets(compact_json_text(body)); }

// A refused text is logged by its beginning only: enough to recognise it, never the whole flood.
constexpr std::size_t kRefusedTextShown = 200;

std::string cut_short(std::string_view text) {
  if (text.size() <= kRefusedTextShown) return std::string(text);
  // The text is cut at utf8::char_start of byte 200, and the full size is appended. A 5000-byte
  // text shows its beginning followed by "... (5000 bytes)".
  std::size_t end = utf8::char_start(text, kRefusedTextShown);
  return std::string(text.substr(0, end)) + "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace

namespace detail {

void ConnectionRun::cancel_calls_unless_done(transport::WaitingCallRegistry& registry) {
  // The same mutex guards done, so once mark_done has set it, this cancel is skipped.
  std::lock_guard lock(done_mutex);
  if (!done) registry.cancel_outstanding_calls();
}

void ConnectionRun::mark_done() {
  {
    std::lock_guard lock(done_mutex);
    done = true;
  }
  // Waiters are notified after the lock is released, so they can take it at once.
  done_cv.notify_all();
}

bool ConnectionRun::wait_done(std::chrono::nanoseconds timeout) {
  std::unique_lock lock(done_mutex);
  // Returns false if the timeout passes with done still unset. The predicate also covers spurious
  // wakeups.
  return done_cv.wait_for(lock, timeout, [&] { return done; });
}

}  // namespace detail

std::int64_t api_key_oxtp(const nlohmann::json& body) {
  if (!body.is_object()) return 0;
  auto it = body.find("_oxtp");
  if (it == body.end()) return 0;
  // An unsigned value above the int64 maximum, a missing key, or a non-integer such as a float or
  // string all give 0.
  if (it->is_number_unsigned()) {
    auto v = it->get<std::uint64_t>();
    return v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? static_cast<std::int64_t>(v) : 0;
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  return 0;
}

void IncomingRouter::pong_missed() {
  // A failed event send is only logged; it does not stop anything.
  if (!send_event(events_, SdkEvent::of(SdkEvent::Kind::PongMissed))) log::error(kTarget, "Pong missed event send error");
}

void IncomingRouter::route_push(PushKind kind, nlohmann::json body) {
  const PushRoute& route = push_route(kind);
  log::write_masked(log::Level::Info, log::kNotify, route.notify_label, compact_json_text(body));
  // The push is logged before delivery. With no callback sink, or when the sink refuses the
  // message, the route's failure text is logged and the body is dropped.
  if (!callbacks_ || !callbacks_->send_push(PushMessage{kind, std::move(body)})) log::error(kTarget, route.failure);
}

void IncomingRouter::api_key_notify(const nlohmann::json& body) {
  const std::int64_t oxtp = api_key_oxtp(body);
  std::optional<std::string> aupt;
  if (body.is_object()) {
    auto it = body.find("aupt");
    // An aupt that is not a string stays absent and is logged as None.
    if (it != body.end() && it->is_string()) aupt = it->get<std::string>();
  }
  log::info(log::kNotify, "[notify apikey change] oxtp=" + std::to_string(oxtp) +
                              ", aupt=" + text::optional_text(aupt) + ", body=" + body_text(body));
  std::optional<ApiKeyChange> change;
  // Only 58 and 78 produce an event. Any other code, including the 0 for an unusable "_oxtp", is
  // only logged.
  if (oxtp == 58) change = ApiKeyChange::Modified;
  if (oxtp == 78) change = ApiKeyChange::Revoked;
  if (change && !send_event(events_, SdkEvent::api_key_changed(std::move(aupt), *change)))
    log::error(kTarget, "send apikey revoked event error");
}

void IncomingRouter::handle_text(std::string_view text) {
  IncomingMessage in = parse_incoming_message(text);
  // The usual line is masked by the log writer; the rare lines below mask their own copy.
  auto masked = [&] { return in.too_deep ? cut_short(mask_secrets(text)) : mask_secrets(text); };
  if (in.too_deep)
    log::debug(kTarget, "[ws response body]" + masked());
  else
    log::write_masked(log::Level::Debug, kTarget, "[ws response body]", text);
  using K = IncomingMessage::Kind;
  switch (in.kind) {
    case K::Response:
      // A late or unknown reply is logged by the registry and dropped; the loop goes on.
      registry_->resolve_call(in.request_id, std::move(in.body));
      return;
    case K::System:
      log::info(log::kNotify, "[notify] systen body=" + body_text(in.body));
      log::warn(kTarget, "[ws system body]" + body_text(in.body));
      return;
    case K::Push: return route_push(in.push, std::move(in.body));
    // Calendar notices are dropped without any log line.
    case K::CalendarNotify: return;
    case K::ApiKeyNotify: return api_key_notify(in.body);
    case K::OtherNotify: log::error(kTarget, "notify else " + body_text(in.body) + ", need to handle"); return;
    case K::OtherHeader: log::error(kTarget, "ws else body = " + body_text(in.body)); return;
    case K::Error: break;
  }

  // An Error kind that carries no error value is logged as unrecognised.
  if (!in.error) {
    log::error(kTarget, "Incoming message isn't recognised as event or method response: " + masked());
    return;
  }
  SdkError err = *in.error;
  if (err.kind == SdkError::Kind::ResponseProtocalError && err.call_id) {
    // The id is copied before err is moved into the Error, because reading call_id after the move
    // would read a moved-from value.
    std::string id = *err.call_id;
    registry_->resolve_call(id, Error(std::move(err)));
    return;
  }
  if (err.kind == SdkError::Kind::ResponseParseError) {
    log::error(kTarget, "Response parse error: " + err.err + " for message: " + masked());
    if (err.call_id) {
      std::string id = *err.call_id;
      registry_->resolve_call(id, Error(std::move(err)));
    } else {
      log::error(kTarget, "Could not extract call_id from message string: " + masked());
    }
    return;
  }
  log::error(kTarget, "Incoming message isn't recognised as event or method response: " + masked());
}

// hold takes mutex_, which enter keeps for a whole handling, so it waits for any text being
// handled. Later enter calls then block until release_hold.
TextRoute::Hold TextRoute::hold() {
  std::lock_guard lock(mutex_);
  held_ = true;
  return Hold(this);
}

void TextRoute::release_hold() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  released_.notify_all();
}

std::unique_lock<std::mutex> TextRoute::enter() {
  std::unique_lock lock(mutex_);
  // The lock is returned still held, so the caller's whole handling runs under mutex_ and at most
  // one handling runs at a time.
  released_.wait(lock, [&] { return !held_; });
  return lock;
}

bool TextRoute::handle_text(std::string_view text) {
  auto lock = enter();
  if (closed_) return false;
  // Nothing the gateway sends may end a reading thread by an exception: that would end the process.
  try {
    router_->handle_text(text);
  } catch (const std::exception& e) {
    log::error(kTarget, std::string("Incoming message could not be handled: ") + e.what());
  }
  return true;
}

bool TextRoute::pong_missed() {
  auto lock = enter();
  if (closed_) return false;
  router_->pong_missed();
  return true;
}

bool TextRoute::close() {
  // router is declared before the lock and is therefore destroyed after the lock is released. The
  // IncomingRouter and the shared pointers it holds are let go outside mutex_.
  std::optional<IncomingRouter> router;
  auto lock = enter();
  if (closed_) return false;
  closed_ = true;
  router.swap(router_);
  return true;
}

void TextRoute::abandon() {
  // Unlike close, abandon does not wait for a hold. It clears held_ and wakes the waiters, which
  // then find closed_ set and return false.
  std::optional<IncomingRouter> router;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    held_ = false;
    router.swap(router_);
  }
  released_.notify_all();
}

bool TextRoute::closed() {
  std::lock_guard lock(mutex_);
  return closed_;
}

ReceiveSide::ReceiveSide(std::shared_ptr<detail::ConnectionRun> run,
                         std::shared_ptr<transport::WaitingCallRegistry> registry,
                         std::shared_ptr<CallbackSink> callbacks, EventSender events,
                         std::optional<std::uint32_t> connection_id)
    : route_(IncomingRouter(registry, std::move(callbacks), events)),
      run_(std::move(run)),
      registry_(std::move(registry)),
      events_(std::move(events)),
      connection_id_(connection_id) {}

void ReceiveSide::stop_asked() {
  // Once per line, however many stops are asked (a logout, then the drop).
  if (stop_seen_.exchange(true)) return;
  // Nothing is logged when the route is already closed, as happens when the line has already
  // ended.
  if (!route_.closed()) log::info(kTarget, "Transport incoming message loop received shutdown message");
}

bool ReceiveSide::ended(transport::LineEnd why) {
  // From here on nothing the gateway sent is handled any more.
  if (!route_.close()) return false;
  using E = transport::LineEnd;
  switch (why) {
    case E::ReadingEnded:
    case E::GaveUp: log::info(kTarget, "Received shutdown message inner"); break;
    case E::Silent:
      log::error(kTarget, "Transport loop got a timeout while listening for messages (Chrome #" +
                              transport::connection_id_text(connection_id_) + ")");
      break;
    case E::DrainOver:
      log::debug(kTarget, "the gateway did not answer the close in time; nothing more is read");
      break;
  }
  log::info(kTarget, "Shutting down message handling loop, send event to handler");
  if (run_->connection) run_->connection->shutdown_websocket();
  // The order matters: connected is cleared, waiting calls are cancelled and the disconnect event
  // is sent, then events_ is released. mark_done comes last, so a wait_done that returns true sees
  // all of these steps finished.
  run_->connected.store(false);
  registry_->cancel_outstanding_calls();
  if (!send_event(*events_, SdkEvent::disconnect(run_->number))) log::error(kTarget, "disconnect event send error");
  events_.reset();
  run_->mark_done();
  return true;
}

}  // namespace vorel
