#include "transport/websocket_connection.hpp"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "transport/tls_failure.hpp"
#include "transport/ws_url.hpp"
#include "util/log.hpp"

namespace vorel::transport {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using boost::system::error_code;

namespace {

constexpr std::string_view kTarget = "sdk_core::transport::websocket_connection";
// The payload of the ping whose pong lets the closing handshake start.
constexpr std::string_view kStopMarker = "stop";
// One opening handshake plus at most this many redirections.
constexpr int kMaxRedirections = 254;

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the first continuation byte
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    // Take the longest valid prefix; an incomplete sequence becomes one replacement character.
    std::size_t j = 1;
    for (; j <= need && i + j < bytes.size(); ++j) {
      auto b = static_cast<unsigned char>(bytes[i + j]);
      if (j == 1 ? (b < lo || b > hi) : !is_continuation(b)) break;
    }
    if (j == need + 1) {
      out.append(bytes.substr(i, j));
    } else {
      out += kReplacement;
    }
    i += j;
  }
  return out;
}

std::string connection_id_text(std::optional<std::uint32_t> id) {
  return id ? "Some(" + std::to_string(*id) + ")" : "None";
}

namespace detail {

// The part of a live session that outlives its handle: owned by the handle and by the I/O thread.
class Link : public std::enable_shared_from_this<Link> {
 public:
  virtual ~Link() = default;
  virtual Status open() = 0;
  virtual Status start() = 0;
  virtual Status send_text(std::string text) = 0;
  virtual void shutdown() = 0;

  bool wait_until_finished(std::chrono::nanoseconds timeout) {
    std::unique_lock lock(finish_mutex_);
    return finished_cv_.wait_for(lock, timeout, [&] { return finished_; });
  }

 protected:
  void mark_finished() {
    {
      std::lock_guard lock(finish_mutex_);
      finished_ = true;
    }
    finished_cv_.notify_all();
  }

 private:
  std::mutex finish_mutex_;
  std::condition_variable finished_cv_;
  bool finished_ = false;
};

template <bool Tls>
class LinkImpl final : public Link {
  using Ws = std::conditional_t<Tls, websocket::stream<beast::ssl_stream<beast::tcp_stream>>,
                                websocket::stream<beast::tcp_stream>>;

  // Everything that goes out, in order, one write at a time.
  struct Outgoing {
    enum class Kind { Text, Ping, Close } kind;
    std::string text;
  };

 public:
  LinkImpl(std::string_view given, WsUrl url, std::optional<std::uint32_t> id, TransportSender transport,
           const ConnectionSettings& settings, TextHandler on_text)
      : url_(std::move(url)),
        url_text_(given),
        id_(id),
        settings_(settings),
        on_text_(std::move(on_text)),
        reader_transport_(transport),
        pinger_transport_(std::move(transport)),
        ping_timer_(ioc_),
        close_timer_(ioc_),
        schedule_(settings.ping.missed_count),
        wake_(ioc_) {}

  // Runs the opening handshake on the caller's thread, following redirections.
  Status open() override {
    Status outcome = Error::message("connect did not finish");
    asio::co_spawn(ioc_, handshake_all(), [&](std::exception_ptr ep, Status st) {
      if (ep) {
        try {
          std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          outcome = Error::message(e.what());
        }
        return;
      }
      outcome = std::move(st);
    });
    ioc_.run();
    ioc_.restart();
    return outcome;
  }

  // The session is open: start the reader and the ping schedule on a thread of their own.
  Status start() override {
    // Callers' texts wake the I/O thread through this descriptor.
    error_code ec;
    int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) {
      ec.assign(errno, boost::system::system_category());
    } else if (wake_.assign(fd, ec); ec) {
      ::close(fd);
    }
    if (ec) {
      error_code ignored;
      beast::get_lowest_layer(*ws_).socket().close(ignored);
      return Error::io("could not create the writer's wake-up: " + ec.message());
    }
    log::info(kTarget, "Successfully connected to WebSocket: " + url_text_);
    last_activity_ = std::chrono::system_clock::now();
    open_.store(true);
    log::trace(kTarget, "Starting msg dispatching loop");
    read_next();
    log::info(kTarget, "====start ping pong schedule with pong_inteval=" +
                           std::to_string(
                               std::chrono::duration_cast<std::chrono::seconds>(settings_.ping.pong_interval).count()) +
                           ", and " + std::to_string(settings_.ping.missed_count) + " ====");
    arm_ping(settings_.ping.first_ping_delay);
    arm_wake();
    try {
      std::thread([self = shared_from_this(), this] {
        ioc_.run();
        mark_finished();
      }).detach();
    } catch (const std::system_error& e) {
      open_.store(false);
      error_code ignored;
      beast::get_lowest_layer(*ws_).socket().close(ignored);
      return Error::io(std::string("could not start the connection thread: ") + e.what());
    }
    return {};
  }

  Status send_text(std::string text) override {
    if (!open_.load()) return Error::message("the WebSocket session is closed");
    bool signal = false;
    {
      std::lock_guard lock(inbox_mutex_);
      if (wake_closed_) return Error::message("the WebSocket session is closed");
      inbox_.push_back(std::move(text));
      // One signal per batch: the I/O thread takes every text queued until it looks.
      if (!wake_due_) {
        wake_due_ = true;
        signal = true;
        signallers_.fetch_add(1, std::memory_order_relaxed);
      }
    }
    // Signalled with the lock released, so that an I/O thread woken at once never blocks on it.
    if (signal) {
      std::uint64_t one = 1;
      [[maybe_unused]] auto n = ::write(wake_.native_handle(), &one, sizeof one);
      signallers_.fetch_sub(1, std::memory_order_release);
    }
    return {};
  }

  void shutdown() override {
    log::trace(kTarget, "Shutting down WebSocket connection for SDK " + connection_id_text(id_));
    bool was_open = open_.exchange(false);
    shutdown_flag_.store(true);
    if (!was_open) {
      log::debug(kTarget, "Couldn't shut down WS connection for SDK " + connection_id_text(id_) +
                              ": the WebSocket session is already closed");
    }
    std::weak_ptr<Link> weak = weak_from_this();
    asio::post(ioc_, [weak, this, was_open] {
      auto self = weak.lock();
      if (!self) return;
      // Texts sent before the stop go out before it.
      take_inbox();
      // The ping schedule ends now rather than after its current interval.
      ping_timer_.cancel();
      if (!was_open) return;
      // Once our close is out, the stream drops whatever data follows, so the close waits for the
      // answer to a marked ping: everything the gateway sent before it saw the stop comes first.
      close_pending_ = true;
      push({Outgoing::Kind::Ping, std::string(kStopMarker)});
      close_timer_.expires_after(kCloseAnswerBound);
      close_timer_.async_wait([this, self = shared_from_this()](error_code ec) {
        if (!ec) queue_close();
      });
    });
  }

 private:
  asio::awaitable<Status> handshake_all() {
    WsUrl target = url_;
    for (int attempt = 0;; ++attempt) {
      std::optional<std::string> location;
      Status st = co_await handshake_once(target, location);
      if (!st.ok()) co_return st;
      if (!location) {
        url_ = target;
        co_return Status{};
      }
      if (attempt == kMaxRedirections) co_return Error::message("HTTP error: too many redirections");
      auto next = redirect_target(target, *location);
      if (!next.ok()) co_return std::move(next).error();
      log::debug(kTarget, "redirected to " + next->text());
      target = std::move(next).value();
    }
  }

  // One opening handshake; sets `location` when the peer redirects.
  asio::awaitable<Status> handshake_once(const WsUrl& target, std::optional<std::string>& location) {
    error_code ec;
    auto token = asio::redirect_error(asio::use_awaitable, ec);
    if constexpr (Tls) {
      ws_.emplace(ioc_, tls_context());
    } else {
      ws_.emplace(ioc_);
    }
    auto& tcp = beast::get_lowest_layer(*ws_);

    asio::ip::tcp::resolver resolver(ioc_);
    auto endpoints = co_await resolver.async_resolve(target.host, target.port, token);
    if (ec) co_return Error::io(ec.message());
    tcp.expires_after(settings_.handshake_timeout);
    // Every address is tried in turn.
    co_await tcp.async_connect(endpoints, token);
    if (ec) co_return Error::io(ec.message());
    // Method-call texts are small: let them leave at once.
    tcp.socket().set_option(asio::ip::tcp::no_delay(true), ec);
    if (ec) co_return Error::io(ec.message());

    if constexpr (Tls) {
      SSL* ssl = ws_->next_layer().native_handle();
      if (!expect_peer_name(ssl, target.host)) co_return Error::io("cannot set the expected host name");
      co_await ws_->next_layer().async_handshake(asio::ssl::stream_base::client, token);
      if (ec) co_return Error::io(tls_failure_text(ec, ssl));
    }

    ws_->set_option(websocket::stream_base::decorator([](websocket::request_type& req) {
      // The standard opening handshake, with no headers of our own.
      req.erase(http::field::user_agent);
    }));
    websocket::response_type res;
    co_await ws_->async_handshake(res, target.host_header(), target.target, token);
    if (ec == websocket::error::upgrade_declined) {
      unsigned status = res.result_int();
      auto loc = res.find(http::field::location);
      if (status >= 300 && status <= 399 && loc != res.end()) {
        location = std::string(loc->value());
        error_code ignored;
        tcp.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        tcp.close();
        co_return Status{};
      }
      co_return Error::io("HTTP error: " + std::to_string(status) + " " + std::string(res.reason()));
    }
    if (ec) co_return Error::io(ec.message());

    tcp.expires_never();
    // Only the closing handshake is bounded from now on; an idle session is fine.
    ws_->set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    ws_->control_callback([this](websocket::frame_type kind, std::string_view payload) {
      switch (kind) {
        case websocket::frame_type::ping:
          last_activity_ = std::chrono::system_clock::now();
          log::trace(kTarget, "received ping = " + std::string(payload));
          log::trace(kTarget, "done ping");
          break;
        case websocket::frame_type::pong:
          last_activity_ = std::chrono::system_clock::now();
          log::trace(kTarget, "received pong = " + std::string(payload));
          if (close_pending_ && payload == kStopMarker) queue_close();
          break;
        case websocket::frame_type::close:
          log::trace(kTarget,
                     "received close = " + std::string(ws_->reason().reason.data(), ws_->reason().reason.size()));
          break;
      }
    });
    co_return Status{};
  }

  asio::ssl::context& tls_context() {
    if (!tls_) {
      tls_.emplace(asio::ssl::context::tls_client);
      // Always verify against the system store (SSL_CERT_FILE and SSL_CERT_DIR are honoured).
      tls_->set_default_verify_paths();
      tls_->set_verify_mode(asio::ssl::verify_peer);
    }
    return *tls_;
  }

  // ---- the reader ----

  void read_next() {
    ws_->async_read(buffer_, [this, self = shared_from_this()](error_code ec, std::size_t) { on_read(ec); });
  }

  void on_read(error_code ec) {
    if (!ec) {
      last_activity_ = std::chrono::system_clock::now();
      if (!deliver_text()) return reader_ended();
      return read_next();
    }
    if (ec == websocket::error::closed || ec == asio::error::operation_aborted || ec == asio::error::eof ||
        ec == asio::error::connection_reset || ec == beast::error::timeout) {
      log::debug(kTarget, ec.message());
    } else if (ec.category() == boost::system::system_category()) {
      log::debug(kTarget, "WS IO Error for Chrome #" + connection_id_text(id_) + ": " + ec.message());
    } else {
      log::debug(kTarget, "Unhandled WebSocket error for Chrome #" + connection_id_text(id_) + ": " + ec.message());
    }
    reader_ended();
  }

  // Hands the frame just read on; false when the receive side takes no more.
  bool deliver_text() {
    auto data = buffer_.cdata();
    std::string_view text(static_cast<const char*>(data.data()), data.size());
    std::string lossy;
    if (!ws_->got_text()) {
      lossy = utf8_lossy(text);
      text = lossy;
    }
    if (log::enabled(log::Level::Trace))
      log::trace(kTarget, "received message = Text(" + std::to_string(text.size()) + " bytes)");
    // With a handler the frame is handled in place, straight from the read buffer.
    bool taken = on_text_ ? on_text_(text)
                          : reader_transport_->send(
                                {TransportMessage::Kind::Text, ws_->got_text() ? std::string(text) : std::move(lossy)});
    buffer_.consume(buffer_.size());
    return taken;
  }

  void reader_ended() {
    // Nothing more can be read, so nothing more is sent either.
    open_.store(false);
    log::info(kTarget, "Sending shutdown message to message handling loop");
    if (!reader_transport_->send({TransportMessage::Kind::Shutdown, {}}))
      log::warn(kTarget, "Couldn't send message to transport loop telling it to shut down");
    log::trace(kTarget, "Quit loop msg dispatching loop");
    reader_transport_.reset();
    maybe_finish();
  }

  // Once nothing can be read and the ping schedule is over, the session is done: stop the I/O
  // thread even if the stream still holds a timer of its own (the closing handshake's).
  void maybe_finish() {
    if (reader_transport_ || pinger_transport_ || writing_) return;
    close_wake();
    ioc_.stop();
  }

  // ---- the ping schedule ----

  void arm_ping(std::chrono::nanoseconds wait) {
    ping_timer_.expires_after(wait);
    ping_timer_.async_wait([this, self = shared_from_this()](error_code) { ping_cycle(); });
  }

  void ping_cycle() {
    if (shutdown_flag_.load()) {
      log::info(kTarget, "====stop ping pong schedule====");
      pinger_transport_.reset();
      return maybe_finish();
    }
    push({Outgoing::Kind::Ping, {}});
    ping_sent_at_ = std::chrono::system_clock::now();
    ping_timer_.expires_after(settings_.ping.pong_interval);
    ping_timer_.async_wait([this, self = shared_from_this()](error_code) { interval_ended(); });
  }

  void interval_ended() {
    if (shutdown_flag_.load()) return ping_cycle();
    auto verdict = schedule_.interval_ended(read_since_ping(last_activity_, ping_sent_at_));
    if (verdict == PingPongSchedule::Verdict::Alive) return ping_cycle();
    if (!pinger_transport_->send({TransportMessage::Kind::PongMissed, {}}))
      log::warn(kTarget, "Couldn't send message to transport loop telling it pong missed");
    if (verdict == PingPongSchedule::Verdict::PongMissed) return ping_cycle();
    log::warn(kTarget, "decide to be disconnect");
    if (!pinger_transport_->send({TransportMessage::Kind::Shutdown, {}}))
      log::warn(kTarget, "Couldn't send message to transport loop telling it to shut down");
    pinger_transport_.reset();
    maybe_finish();
  }

  void queue_close() {
    if (!close_pending_) return;
    close_pending_ = false;
    close_timer_.cancel();
    push({Outgoing::Kind::Close, {}});
  }

  // ---- the writer ----

  // The handler holds no owner: it runs only inside the I/O thread's run, which owns the link, and a
  // handler left behind at the stop must not keep the link alive.
  void arm_wake() {
    wake_.async_read_some(asio::buffer(&wake_count_, sizeof wake_count_), [this](error_code ec, std::size_t) {
      if (ec) return;
      take_inbox();
      arm_wake();
    });
  }

  void take_inbox() {
    std::vector<std::string> batch;
    {
      std::lock_guard lock(inbox_mutex_);
      batch.swap(inbox_);
      wake_due_ = false;
    }
    for (auto& text : batch) push({Outgoing::Kind::Text, std::move(text)});
  }

  // Callers that already chose to signal finish their write before the descriptor goes.
  void close_wake() {
    {
      std::lock_guard lock(inbox_mutex_);
      wake_closed_ = true;
    }
    while (signallers_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
    error_code ignored;
    wake_.close(ignored);
  }

  void push(Outgoing item) {
    outgoing_.push_back(std::move(item));
    if (!writing_) write_next();
  }

  void write_next() {
    if (outgoing_.empty()) {
      writing_ = false;
      return maybe_finish();
    }
    writing_ = true;
    auto& item = outgoing_.front();
    auto done = [this, self = shared_from_this()](error_code ec, auto&&...) {
      auto kind = outgoing_.front().kind;
      outgoing_.pop_front();
      if (ec) {
        if (kind == Outgoing::Kind::Close)
          log::debug(kTarget,
                     "Couldn't shut down WS connection for SDK " + connection_id_text(id_) + ": " + ec.message());
        else if (kind == Outgoing::Kind::Text)
          log::debug(kTarget, "a queued text frame could not be written: " + ec.message());
      }
      write_next();
    };
    switch (item.kind) {
      case Outgoing::Kind::Text:
        ws_->text(true);
        ws_->async_write(asio::buffer(item.text), std::move(done));
        break;
      case Outgoing::Kind::Ping:
        ws_->async_ping(websocket::ping_data(item.text.data(), item.text.size()), std::move(done));
        break;
      case Outgoing::Kind::Close: ws_->async_close(websocket::close_reason{}, std::move(done)); break;
    }
  }

  asio::io_context ioc_;
  std::optional<asio::ssl::context> tls_;
  std::optional<Ws> ws_;
  WsUrl url_;
  std::string url_text_;  // as the caller gave it
  std::optional<std::uint32_t> id_;
  ConnectionSettings settings_;
  TextHandler on_text_;
  beast::flat_buffer buffer_;
  std::optional<TransportSender> reader_transport_;
  std::optional<TransportSender> pinger_transport_;
  asio::steady_timer ping_timer_;
  asio::steady_timer close_timer_;
  bool close_pending_ = false;  // stopping: the close goes out at the marked pong (or its bound)
  PingPongSchedule schedule_;
  // Unix time: the schedule compares whole seconds.
  std::chrono::system_clock::time_point last_activity_{};
  std::chrono::system_clock::time_point ping_sent_at_{};
  std::deque<Outgoing> outgoing_;
  bool writing_ = false;
  // Callers' texts on their way to the I/O thread; an eventfd wakes it.
  asio::posix::stream_descriptor wake_;
  std::uint64_t wake_count_ = 0;
  std::mutex inbox_mutex_;
  std::vector<std::string> inbox_;
  bool wake_due_ = false;     // signalled and not yet taken
  bool wake_closed_ = false;  // the session is over: no more texts
  std::atomic<int> signallers_{0};
  std::atomic<bool> open_{false};
  std::atomic<bool> shutdown_flag_{false};
};

}  // namespace detail

WebSocketConnection::WebSocketConnection(std::shared_ptr<detail::Link> link) : link_(std::move(link)) {}

WebSocketConnection::~WebSocketConnection() { log::info(kTarget, "dropping websocket connection"); }

Status WebSocketConnection::send_text(std::string text) { return link_->send_text(std::move(text)); }

void WebSocketConnection::shutdown_websocket() { link_->shutdown(); }

bool WebSocketConnection::wait_until_finished(std::chrono::nanoseconds timeout) const {
  return link_->wait_until_finished(timeout);
}

Result<std::shared_ptr<WebSocketConnection>> connect_websocket(std::string_view url,
                                                               std::optional<std::uint32_t> connection_id,
                                                               TransportSender transport,
                                                               const ConnectionSettings& settings,
                                                               TextHandler on_text) {
  auto parsed = parse_ws_url(url);
  if (!parsed.ok()) return std::move(parsed).error();
  std::shared_ptr<detail::Link> link;
  if (parsed->secure) {
    link = std::make_shared<detail::LinkImpl<true>>(url, std::move(parsed).value(), connection_id, std::move(transport),
                                                    settings, std::move(on_text));
  } else {
    link = std::make_shared<detail::LinkImpl<false>>(url, std::move(parsed).value(), connection_id,
                                                     std::move(transport), settings, std::move(on_text));
  }
  if (Status st = link->open(); !st.ok()) return std::move(st).error();
  if (Status st = link->start(); !st.ok()) return std::move(st).error();
  return std::make_shared<WebSocketConnection>(std::move(link));
}

}  // namespace vorel::transport
