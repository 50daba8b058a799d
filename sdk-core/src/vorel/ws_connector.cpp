#include "vorel/ws_connector.hpp"

#include <algorithm>

#include "util/text.hpp"
#include "util/utf8.hpp"
#include "vorel/receive_side.hpp"

namespace vorel {

namespace {

// A stop drains the line within its bounds, and the receive side's closing steps never wait on
// anything but short locks; this only bounds a reconnect against a fault.
constexpr std::chrono::seconds kRetireBound = transport::kStopDrainBound + std::chrono::seconds(6);

thread_local const WaitCheckScope::Check* current_wait_check = nullptr;

}  // namespace

namespace detail {

// A connect between its steps, owned by the thread that connects (the connector only looks at it).
struct Opening {
  explicit Opening(WaitCheckScope::Check check) : watch(std::move(check)) {}
  Opening(const Opening&) = delete;
  Opening& operator=(const Opening&) = delete;
  // A connect left between opening its line and finishing (an exception on the way): nothing of the
  // line is handed on, its reader is let go, and the line is stopped.
  ~Opening() {
    if (!opened || !opened->ok() || !opened->value()) return;
    side->abandon();
    opened->value()->shutdown_websocket();
  }

  // The retired connection, whose end comes before the new line opens.
  std::shared_ptr<ConnectionRun> previous;
  std::shared_ptr<ConnectionRun> run;
  std::shared_ptr<ReceiveSide> side;
  // Until the Connected event is queued, what the line already read waits here.
  TextRoute::Hold held;
  std::string url;
  std::optional<std::uint32_t> connection_id;
  transport::ConnectionSettings settings;
  transport::OpeningWatch watch;
  std::optional<Result<std::shared_ptr<transport::WebSocketConnection>>> opened;
};

}  // namespace detail

transport::PingSettings ping_settings(std::optional<std::uint64_t> pong_inteval,
                                      std::optional<std::int64_t> missed_count) {
  transport::PingSettings ping;
  if (pong_inteval) {
    // Beyond a century the schedule would never ping anyway; keep the duration representable.
    constexpr std::uint64_t kMaxSeconds = 100ull * 365 * 24 * 3600;
    ping.pong_interval = std::chrono::seconds(std::min(*pong_inteval, kMaxSeconds));
  }
  if (missed_count) ping.missed_count = *missed_count;
  return ping;
}

std::string first_chars(std::string_view text, std::size_t limit) {
  std::size_t i = 0, count = 0;
  while (i < text.size() && count < limit) {
    i = std::min(text.size(), i + utf8::lead_length(static_cast<unsigned char>(text[i])));
    ++count;
  }
  return std::string(text.substr(0, i));
}

WsConnector::WsConnector(ConnectorSettings settings, std::shared_ptr<CallbackSink> callbacks, EventSender events)
    : settings_(std::move(settings)), callbacks_(std::move(callbacks)), events_(std::move(events)) {}

WsConnector::~WsConnector() {
  disconnect();
  // In a forked child the connection, its receive side and their locks may be held by threads that
  // stayed with the parent: they are left as they are.
  if (owner_.inherited()) {
    new std::shared_ptr<detail::ConnectionRun>(std::move(run_));
    new std::shared_ptr<detail::Opening>(opening_.lock());
  }
  log::info(kConnectorTarget, "dropping vorel websocket connector");
}

bool WsConnector::connected() const { return run_ && !owner_.inherited() && run_->connected.load(); }

std::uint64_t WsConnector::connection_number() const { return run_ ? run_->number : 0; }

void WsConnector::set_signer(std::shared_ptr<const RequestSigner> signer) {
  std::lock_guard lock(signer_mutex_);
  signer_ = std::move(signer);
}

std::shared_ptr<const RequestSigner> WsConnector::signer() const {
  std::lock_guard lock(signer_mutex_);
  return signer_;
}

Status WsConnector::connect() {
  auto opening = begin_connect();
  open_line(*opening);
  return finish_connect(*opening);
}

std::shared_ptr<detail::Opening> WsConnector::begin_connect() {
  const WaitCheckScope::Check* check = current_wait_check;
  auto opening = std::make_shared<detail::Opening>(check ? *check : WaitCheckScope::Check());
  // The session's threads and events stayed with the parent: a child opens sessions of its own.
  if (owner_.inherited()) {
    opening->opened.emplace(transport::connection_closed_error());
    return opening;
  }
  // A reconnect starts from a clean slate: the previous receive side has failed its calls and
  // reported its disconnect before the new connection exists. A stop already under way is waited for
  // by open_line, with no lock held, not by the logout that started it.
  if (run_) {
    retire(run_);
    opening->previous = run_;
  }

  opening->url = settings_.url;
  opening->connection_id = settings_.connection_id;
  opening->settings = transport::ConnectionSettings{settings_.ping, settings_.handshake_timeout,
                                                    settings_.stop_drain_bound, settings_.call_timeout};
  opening->run = std::make_shared<detail::ConnectionRun>();
  // What the line reads is routed on the thread that read it, so that a reply wakes its caller from there.
  opening->side = std::make_shared<ReceiveSide>(opening->run, registry_, callbacks_, events_, settings_.connection_id);
  opening->run->side = opening->side;
  opening->held = opening->side->hold();
  opening_ = opening;
  return opening;
}

void WsConnector::open_line(detail::Opening& opening) {
  if (opening.opened) return;
  if (auto previous = std::move(opening.previous)) {
    // Woken by the previous side's closing steps; between slices, by a disconnect or the wait check.
    const auto end = std::chrono::steady_clock::now() + kRetireBound;
    while (!previous->wait_done(transport::OpeningWatch::kSlice)) {
      if (opening.watch.ended()) {
        opening.opened.emplace(opening.watch.reason());
        return;
      }
      if (std::chrono::steady_clock::now() >= end) {
        log::error(kConnectorTarget, "the receive thread did not stop in time");
        break;
      }
    }
  }
  opening.opened.emplace(transport::connect_websocket(opening.url, opening.connection_id, opening.side,
                                                      opening.settings, &opening.watch));
}

Status WsConnector::finish_connect(detail::Opening& opening) {
  if (opening_.lock().get() == &opening) opening_.reset();
  if (!opening.opened) return transport::connection_closed_error();
  if (!opening.opened->ok()) {
    if (opening.watch.stopped()) return opening.watch.reason();
    return std::move(*opening.opened).error();
  }
  auto run = opening.run;
  run->connection = std::move(*opening.opened).value();
  run->number = ++connections_;

  if (!send_event(events_, SdkEvent::of(SdkEvent::Kind::Connected)))
    log::error(kConnectorTarget, "send ws connected info error");
  run_ = run;
  log::trace(kConnectorTarget, "Starting handle_incoming_messages");
  log::trace(kConnectorTarget, "Inside handle_incoming_messages thread");
  opening.held.release();
  if (callbacks_) callbacks_->line_opened(run->connection->idle_reader());
  // A disconnect that came once the line was open: as if it came right after the connect.
  if (opening.watch.cancelled()) {
    retire(run);
    return opening.watch.reason();
  }
  return {};
}

void WsConnector::disconnect() {
  if (auto opening = opening_.lock()) opening->watch.cancel();
  if (run_ && !owner_.inherited()) retire(run_);
}

void WsConnector::retire(std::shared_ptr<detail::ConnectionRun> run) {
  // Disconnected at once, so that the next login reconnects.
  run->connected.store(false);
  // Every text already received is still handled; the line drains within its bounds and the receive
  // side then reports the disconnect, with nobody waiting for it. A waiting call ends at the stop: once
  // the texts read before it are handed on, whatever reply comes later is too late.
  if (auto side = run->side.lock()) side->stop_asked();
  if (run->connection)
    run->connection->shutdown_websocket([registry = registry_, weak = std::weak_ptr(run)] {
      if (auto held = weak.lock()) held->cancel_calls_unless_done(*registry);
    });
}

Result<PendingReply> WsConnector::send_text_call(std::string request_id, const std::string& text) {
  PendingReply pending = registry_->register_call(request_id);
  auto run = run_;
  if (!run || !run->connection) {
    registry_->deregister_call(request_id);
    return transport::connection_closed_error();
  }
  if (Status sent = run->connection->send_text(text); !sent.ok()) {
    registry_->deregister_call(request_id);
    return std::move(sent).error();
  }
  pending.drive_with(run->connection->reply_driver());
  return pending;
}

namespace {

struct WaitOutcome {
  transport::ReplyResult result;
  bool stopped_by_check = false;
};

WaitOutcome wait_with_check(PendingReply& reply, std::chrono::nanoseconds deadline) {
  const WaitCheckScope::Check* check = current_wait_check;
  if (!check) return {reply.wait_for(deadline)};
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + deadline;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - Clock::now());
    transport::ReplyResult result =
        reply.wait_for(std::clamp(left, std::chrono::nanoseconds(0), std::chrono::nanoseconds(kWaitCheckSlice)));
    if (result.ok() || !transport::is_timeout(result.error()) || left <= kWaitCheckSlice) return {std::move(result)};
    if (Status st = (*check)(); !st.ok()) return {std::move(st).error(), true};
  }
}

}  // namespace

WaitCheckScope::WaitCheckScope(Check check) : check_(std::move(check)), outer_(current_wait_check) {
  current_wait_check = &check_;
}

WaitCheckScope::~WaitCheckScope() { current_wait_check = outer_; }

Result<nlohmann::json> await_reply(SentCall call) {
  PendingReply& reply = call.pending;
  const bool tracing = log::enabled(log::Level::Trace);
  std::string form;
  if (tracing) {
    log::trace(kConnectorTarget, "sent method call to browser via websocket");
    form = mask_record_text(call.request_text_form);
    log::trace(kConnectorTarget, "waiting for response from call registry: " + reply.request_id() + " " +
                                     text::quoted(first_chars(form, 400)));
  }
  WaitOutcome outcome = wait_with_check(reply, call.deadline);
  transport::ReplyResult& result = outcome.result;
  if (outcome.stopped_by_check || (!result.ok() && transport::is_timeout(result.error())))
    return std::move(result).error();
  if (tracing) log::trace(kConnectorTarget, "received response for: " + reply.request_id() + " " + text::quoted(form));
  if (!result.ok()) return std::move(result).error();
  return check_response_status(std::move(result).value());
}

transport::ReplyResult wait_reply(PendingReply& reply, std::chrono::nanoseconds deadline) {
  return wait_with_check(reply, deadline).result;
}

Result<nlohmann::json> wait_order_reply(PendingReply reply, std::chrono::nanoseconds deadline) {
  transport::ReplyResult result = wait_reply(reply, deadline);
  if (!result.ok()) return std::move(result).error();
  return check_response_status(std::move(result).value());
}

}  // namespace vorel
