#include "transport/websocket_connection.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/error.hpp>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include "transport/line_stream.hpp"
#include "transport/tls_failure.hpp"
#include "transport/waiting_call_registry.hpp"
#include "transport/ws_frames.hpp"
#include "transport/ws_url.hpp"
#include "util/base64.hpp"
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
    auto lead = ws::utf8_lead(c);
    if (!lead) {
      out += kReplacement;
      ++i;
      continue;
    }
    const std::size_t need = lead->continuations;
    const unsigned char lo = lead->lo, hi = lead->hi;  // allowed range of the first continuation byte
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

namespace {

using Clock = std::chrono::steady_clock;

// The closing handshake, once our close frame is out, is bounded like the client's suggested timeout.
constexpr std::chrono::seconds kClosingTimeout{30};
constexpr std::size_t kReadChunk = 64 * 1024;

std::string base64(const unsigned char* data, std::size_t n) {
  return base64_encode(std::string_view(reinterpret_cast<const char*>(data), n));
}

std::string accept_for(const std::string& key) {
  static constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  std::string in = key + std::string(kGuid);
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(in.data()), in.size(), digest);
  return base64(digest, sizeof digest);
}

bool has_token(std::string_view list, std::string_view token) {
  for (auto t : http::token_list(list))
    if (beast::iequals(t, token)) return true;
  return false;
}

// Resolves and connects (every address in turn), with the no-delay option; the socket is handed over.
Result<int> connect_tcp(const WsUrl& target, std::chrono::nanoseconds timeout, Clock::time_point& deadline) {
  asio::io_context ioc;
  asio::ip::tcp::resolver resolver(ioc);
  error_code ec;
  auto endpoints = resolver.resolve(target.host, target.port, ec);
  if (ec) return Error::io(ec.message());
  deadline = Clock::now() + timeout;
  beast::tcp_stream tcp(ioc);
  tcp.expires_after(timeout);
  tcp.async_connect(endpoints, [&](error_code e, const auto&) { ec = e; });
  ioc.run();
  if (ec) return Error::io(ec.message());
  // Method-call texts are small: let them leave at once.
  tcp.socket().set_option(asio::ip::tcp::no_delay(true), ec);
  if (ec) return Error::io(ec.message());
  tcp.socket().non_blocking(true, ec);
  if (ec) return Error::io(ec.message());
  return tcp.release_socket().release();
}

// An opened line: its stream and what was read past the handshake's answer.
struct Opened {
  std::unique_ptr<LineStream> line;
  std::string surplus;
};

// One opening handshake; sets `location` when the peer redirects.
Result<Opened> handshake_once(const WsUrl& target, std::chrono::nanoseconds timeout,
                              std::optional<std::string>& location) {
  Clock::time_point deadline;
  auto fd = connect_tcp(target, timeout, deadline);
  if (!fd.ok()) return std::move(fd).error();
  auto line = std::make_unique<LineStream>(*fd);
  if (target.secure) {
    if (Status st = line->start_tls(target.host, deadline); !st.ok()) return std::move(st).error();
  }

  // The standard opening handshake, with no headers of our own.
  unsigned char nonce[16];
  if (RAND_bytes(nonce, sizeof nonce) != 1) return Error::io("no random bytes for the handshake key");
  const std::string key = base64(nonce, sizeof nonce);
  std::string request = "GET " + target.target + " HTTP/1.1\r\nHost: " + target.host_header() +
                        "\r\nUpgrade: websocket\r\nConnection: upgrade\r\nSec-WebSocket-Key: " + key +
                        "\r\nSec-WebSocket-Version: 13\r\n\r\n";
  error_code ec;
  line->write_all(request, deadline, ec);
  if (ec) return Error::io(ec.message());

  http::response_parser<http::string_body> parser;
  std::string pending;
  char buf[4096];
  while (!parser.is_done()) {
    std::size_t n = line->read_wait(buf, sizeof buf, deadline, ec);
    if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated) {
      ec.clear();
      parser.put_eof(ec);
      if (ec) return Error::io(ec.message());
      break;
    }
    if (ec) return Error::io(ec.message());
    pending.append(buf, n);
    std::size_t used = parser.put(asio::buffer(pending), ec);
    pending.erase(0, used);
    if (ec == http::error::need_more) {
      ec.clear();
      continue;
    }
    if (ec) return Error::io(ec.message());
    // The header alone may leave the body's bytes unread.
    while (!parser.is_done() && !pending.empty()) {
      used = parser.put(asio::buffer(pending), ec);
      pending.erase(0, used);
      if (ec == http::error::need_more) {
        ec.clear();
        break;
      }
      if (ec) return Error::io(ec.message());
      if (used == 0) break;
    }
  }
  const auto& res = parser.get();
  if (res.result() != http::status::switching_protocols) {
    unsigned status = res.result_int();
    auto loc = res.find(http::field::location);
    if (status >= 300 && status <= 399 && loc != res.end()) {
      location = std::string(loc->value());
      return Opened{};
    }
    return Error::io("HTTP error: " + std::to_string(status) + " " + std::string(res.reason()));
  }
  auto refuse = [](websocket::error e) { return Error::io(error_code(e).message()); };
  if (res.version() != 11) return refuse(websocket::error::bad_http_version);
  if (!has_token(res[http::field::connection], "upgrade")) return refuse(websocket::error::no_connection);
  if (!has_token(res[http::field::upgrade], "websocket")) return refuse(websocket::error::no_upgrade);
  auto accept = res.find(http::field::sec_websocket_accept);
  if (accept == res.end()) return refuse(websocket::error::no_sec_accept);
  if (accept->value() != accept_for(key)) return refuse(websocket::error::bad_sec_accept);
  return Opened{std::move(line), std::move(pending)};
}

// Random masking keys, drawn from the system generator a few dozen at a time.
class MaskSource {
 public:
  std::uint32_t next() {
    if (at_ == std::size(pool_)) {
      if (RAND_bytes(reinterpret_cast<unsigned char*>(pool_), sizeof pool_) != 1) {
        std::random_device rd;
        for (auto& k : pool_) k = rd();
      }
      at_ = 0;
    }
    return pool_[at_++];
  }

 private:
  std::uint32_t pool_[64];
  std::size_t at_ = std::size(pool_);
};

int make_eventfd() { return ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

void signal_fd(int fd) {
  std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(fd, &one, sizeof one);
}

void drain_fd(int fd) {
  std::uint64_t count;
  [[maybe_unused]] auto n = ::read(fd, &count, sizeof count);
}

}  // namespace

// The part of a live session that outlives its handle: owned by the handle, by the I/O thread and by a
// caller while it reads the line for its reply.
//
// One mutex covers the line: every read, write and state change of the session happens under it, on
// whichever thread has work: a caller writes its own text, and the I/O thread runs the ping schedule.
// One thread at a time watches for input: a caller waiting for its reply (the first one to wait), else
// the idle callback thread, else the I/O thread; the others' interest in input is switched off, so that
// a reply or a push wakes only the thread that takes it.
class Link final : public ReplyDriver, public IdleReader, public std::enable_shared_from_this<Link> {
  enum class Reading { Open, Ended };
  enum class Pinging { FirstDelay, Interval, Ended };

 public:
  Link(std::string_view given, WsUrl url, std::optional<std::uint32_t> id, TransportSender transport,
       const ConnectionSettings& settings, TextHandler on_text)
      : url_(std::move(url)),
        url_text_(given),
        id_(id),
        settings_(settings),
        on_text_(std::move(on_text)),
        reader_transport_(transport),
        pinger_transport_(std::move(transport)),
        schedule_(settings.ping.missed_count) {}

  ~Link() override {
    for (int fd : {epoll_fd_, wake_fd_, lead_fd_, idle_epoll_fd_, idle_fd_})
      if (fd >= 0) ::close(fd);
  }

  // Runs the opening handshake on the caller's thread, following redirections.
  Status open() {
    WsUrl target = url_;
    for (int attempt = 0;; ++attempt) {
      std::optional<std::string> location;
      auto opened = handshake_once(target, settings_.handshake_timeout, location);
      if (!opened.ok()) return std::move(opened).error();
      if (!location) {
        url_ = target;
        line_ = std::move(opened->line);
        reader_.put(opened->surplus);
        return {};
      }
      if (attempt == kMaxRedirections) return Error::message("HTTP error: too many redirections");
      auto next = redirect_target(target, *location);
      if (!next.ok()) return std::move(next).error();
      log::debug(kTarget, "redirected to " + next->text());
      target = std::move(next).value();
    }
  }

  // The session is open: start the reader and the ping schedule on a thread of their own.
  Status start() {
    epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
    idle_epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_fd_ = make_eventfd();
    lead_fd_ = make_eventfd();
    idle_fd_ = make_eventfd();
    if (epoll_fd_ < 0 || idle_epoll_fd_ < 0 || wake_fd_ < 0 || lead_fd_ < 0 || idle_fd_ < 0) {
      int e = errno;
      line_->close();
      return Error::io("could not create the I/O thread's wake-ups: " + std::string(std::strerror(e)));
    }
    // Each watcher has its own set: the socket (no events until it is the one to read) and its wake-up.
    auto watch = [&](int set, int fd, std::uint32_t events) {
      epoll_event ev{};
      ev.events = events;
      ev.data.fd = fd;
      return ::epoll_ctl(set, EPOLL_CTL_ADD, fd, &ev) == 0;
    };
    if (!watch(epoll_fd_, wake_fd_, EPOLLIN) || !watch(epoll_fd_, line_->fd(), 0) ||
        !watch(idle_epoll_fd_, idle_fd_, EPOLLIN) || !watch(idle_epoll_fd_, line_->fd(), 0)) {
      int e = errno;
      line_->close();
      return Error::io("could not watch the socket: " + std::string(std::strerror(e)));
    }
    log::info(kTarget, "Successfully connected to WebSocket: " + url_text_);
    std::unique_lock lock(mutex_);
    last_activity_ = std::chrono::system_clock::now();
    open_ = true;
    log::trace(kTarget, "Starting msg dispatching loop");
    log::info(kTarget, "====start ping pong schedule with pong_inteval=" +
                           std::to_string(
                               std::chrono::duration_cast<std::chrono::seconds>(settings_.ping.pong_interval).count()) +
                           ", and " + std::to_string(settings_.ping.missed_count) + " ====");
    ping_at_ = Clock::now() + settings_.ping.first_ping_delay;
    update_interest();
    lock.unlock();
    try {
      std::thread([self = shared_from_this()] { self->io_loop(); }).detach();
    } catch (const std::system_error& e) {
      lock.lock();
      open_ = false;
      line_->close();
      return Error::io(std::string("could not start the connection thread: ") + e.what());
    }
    return {};
  }

  Status send_text(std::string_view text) {
    std::lock_guard lock(mutex_);
    if (!open_) return Error::message("the WebSocket session is closed");
    // Written on the caller's thread; what the socket cannot take now leaves with the I/O thread.
    write_frame(ws::Opcode::Text, text);
    return {};
  }

  void shutdown() {
    log::trace(kTarget, "Shutting down WebSocket connection for SDK " + connection_id_text(id_));
    {
      std::lock_guard lock(mutex_);
      bool was_open = open_;
      open_ = false;
      shutdown_flag_ = true;
      if (!was_open) {
        log::debug(kTarget, "Couldn't shut down WS connection for SDK " + connection_id_text(id_) +
                                ": the WebSocket session is already closed");
      }
      // The ping schedule ends now rather than after its current interval.
      ping_at_ = Clock::now();
      if (was_open && reading_ == Reading::Open) {
        // Once our close is out, whatever data follows is dropped, so the close waits for the answer
        // to a marked ping: everything the gateway sent before it saw the stop comes first.
        close_pending_ = true;
        write_frame(ws::Opcode::Ping, kStopMarker);
        close_bound_at_ = Clock::now() + kCloseAnswerBound;
      }
    }
    wake_io();
  }

  bool wait_until_finished(std::chrono::nanoseconds timeout) {
    std::unique_lock lock(finish_mutex_);
    return finished_cv_.wait_for(lock, timeout, [&] { return finished_; });
  }

  void drive_until(const std::function<bool()>& ready, Clock::time_point until) override {
    int fd;
    {
      std::lock_guard lock(mutex_);
      if (leader_active() || reading_ != Reading::Open || !line_->is_open()) return;
      leader_.store(std::this_thread::get_id());
      fd = line_->fd();
      update_interest();
    }
    // A nudge left over from an earlier wait only costs one extra look at `ready`.
    while (!ready()) {
      auto left = until - Clock::now();
      if (left <= Clock::duration::zero()) break;
      auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
      short events = POLLIN;
      {
        std::lock_guard lock(mutex_);
        if (line_->read_wants_write()) events = POLLOUT;
      }
      pollfd fds[2] = {{fd, events, 0}, {lead_fd_, POLLIN, 0}};
      int r = ::ppoll(fds, 2, &ts, nullptr);
      if (r <= 0) continue;
      if (fds[1].revents) drain_fd(lead_fd_);
      std::lock_guard lock(mutex_);
      if (fds[0].revents && reading_ != Reading::Ended) read_ready();
      // Reading may also have ended on another thread (which nudged this one).
      if (reading_ == Reading::Ended) break;
    }
    bool ended;
    {
      std::lock_guard lock(mutex_);
      leader_.store(std::thread::id());
      ended = reading_ == Reading::Ended;
      if (ended) {
        line_->close();
      } else {
        update_interest();
      }
    }
    // The I/O thread may be waiting for the line to be let go.
    if (ended) wake_io();
  }

  void nudge() override {
    if (leader_.load() == std::this_thread::get_id()) return;
    signal_fd(lead_fd_);
  }

  void read_while_idle(const std::function<bool()>& ready) override {
    {
      std::lock_guard lock(mutex_);
      if (idle_active() || reading_ != Reading::Open || !line_->is_open()) return;
      // Set before `ready` is first asked: work queued after that asking sees it and nudges.
      idle_thread_.store(std::this_thread::get_id());
      update_interest();
    }
    epoll_event events[2];
    bool ended = false;
    while (!ended && !ready()) {
      int n = ::epoll_wait(idle_epoll_fd_, events, 2, -1);
      bool readable = false;
      for (int i = 0; i < n; ++i) {
        if (events[i].data.fd == idle_fd_)
          drain_fd(idle_fd_);
        else
          readable = true;
      }
      std::lock_guard lock(mutex_);
      // A caller may have taken the reading over since.
      if (readable && !leader_active() && reading_ != Reading::Ended && line_->is_open()) read_ready();
      ended = reading_ == Reading::Ended;
    }
    std::lock_guard lock(mutex_);
    idle_thread_.store(std::thread::id());
    update_interest();
  }

  void nudge_idle() override {
    auto idle = idle_thread_.load();
    if (idle == std::thread::id() || idle == std::this_thread::get_id()) return;
    signal_fd(idle_fd_);
  }

 private:
  // ---- the I/O thread ----

  void io_loop() {
    std::unique_lock lock(mutex_);
    // Frames read with the handshake's answer, or held by TLS, come first, unless a caller reads already
    // (it takes them) or reading has ended.
    if (!leader_active() && reading_ == Reading::Open && handle_frames()) read_ready();
    epoll_event events[4];
    for (;;) {
      run_due_steps();
      if (reading_ == Reading::Ended && pinging_ == Pinging::Ended && !leader_active()) break;
      int wait_ms = -1;
      if (auto next = next_step_at()) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
        wait_ms = static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
      }
      lock.unlock();
      int n = ::epoll_wait(epoll_fd_, events, 4, wait_ms);
      lock.lock();
      std::uint32_t socket_events = 0;
      for (int i = 0; i < n; ++i) {
        if (events[i].data.fd == wake_fd_)
          drain_fd(wake_fd_);
        else
          socket_events |= events[i].events;
      }
      if (socket_events && line_->is_open()) {
        if (out_pos_ < out_.size()) flush_out();
        if (!leader_active() && reading_ != Reading::Ended) read_ready();
      }
      update_interest();
    }
    // Nothing can be read and the ping schedule is over: the session is done.
    line_->close();
    lock.unlock();
    // This thread's TLS and random-generator state goes now, not when the thread is reaped.
    OPENSSL_thread_stop();
    {
      std::lock_guard done(finish_mutex_);
      finished_ = true;
    }
    finished_cv_.notify_all();
  }

  void wake_io() { signal_fd(wake_fd_); }

  bool leader_active() const { return leader_.load() != std::thread::id(); }
  bool idle_active() const { return idle_thread_.load() != std::thread::id(); }

  // Who waits for the socket's input: a reading caller, else the idle reader, else the I/O thread; the
  // I/O thread also waits for room while frames wait to go out.
  void update_interest() {
    if (!line_->is_open()) return;
    const std::uint32_t input = line_->read_wants_write() ? EPOLLOUT : EPOLLIN;
    const bool reading = reading_ != Reading::Ended && !leader_active();
    std::uint32_t io = reading && !idle_active() ? input : 0;
    // A TLS write can need to read first: it then waits for input, not room.
    if (out_pos_ < out_.size()) io |= line_->write_wants_read() ? EPOLLIN : EPOLLOUT;
    set_interest(epoll_fd_, io, io_interest_);
    // Only the idle reader waits on its set: it keeps its interest between two idle spells, so that a
    // push costs one change of interest each way, not two.
    set_interest(idle_epoll_fd_, reading ? input : 0, idle_interest_);
  }

  void set_interest(int set, std::uint32_t want, std::uint32_t& current) {
    if (want == current) return;
    epoll_event ev{};
    ev.events = want;
    ev.data.fd = line_->fd();
    if (::epoll_ctl(set, EPOLL_CTL_MOD, line_->fd(), &ev) == 0) current = want;
  }

  std::optional<Clock::time_point> next_step_at() const {
    std::optional<Clock::time_point> at;
    auto take = [&](Clock::time_point t) {
      if (!at || t < *at) at = t;
    };
    if (pinging_ != Pinging::Ended) take(ping_at_);
    if (close_pending_) take(close_bound_at_);
    if (closing_deadline_ && reading_ != Reading::Ended) take(*closing_deadline_);
    return at;
  }

  void run_due_steps() {
    auto now = Clock::now();
    if (close_pending_ && close_bound_at_ <= now) queue_close();
    if (closing_deadline_ && *closing_deadline_ <= now && reading_ != Reading::Ended)
      reader_ended(beast::error::timeout);
    if (pinging_ != Pinging::Ended && ping_at_ <= now) {
      if (pinging_ == Pinging::FirstDelay)
        ping_cycle();
      else
        interval_ended();
    }
  }

  // ---- the reader ----

  // Reads what the socket holds and handles every whole frame in it.
  void read_ready() {
    for (;;) {
      if (reading_ == Reading::Ended) return;
      char* room = reader_.prepare(kReadChunk);
      error_code ec;
      std::size_t n = line_->read_some(room, kReadChunk, ec);
      if (ec == asio::error::would_block) return;
      if (ec) return reader_ended(ec);
      reader_.commit(n);
      if (!handle_frames()) return;
      // The socket is watched level-triggered: a short read took everything there was.
      if (n < kReadChunk && !line_->buffered()) return;
    }
  }

  // False once reading has ended.
  bool handle_frames() {
    for (;;) {
      error_code ec;
      ws::FrameEvent ev = reader_.next(ec);
      if (ec) {
        // The gateway is told why before the line goes, as the protocol asks.
        std::uint16_t code = ec == websocket::error::bad_frame_payload ? 1007
                             : ec == websocket::error::message_too_big ? 1009
                                                                       : 1002;
        write_frame(ws::Opcode::Close, std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)});
        reader_ended(ec);
        return false;
      }
      switch (ev.kind) {
        case ws::FrameEvent::Kind::None: return true;
        case ws::FrameEvent::Kind::Message:
          last_activity_ = std::chrono::system_clock::now();
          // After our close the gateway's data is no longer taken.
          if (close_sent_) break;
          if (!deliver_text(ev)) {
            reader_ended({});
            return false;
          }
          break;
        case ws::FrameEvent::Kind::Ping:
          last_activity_ = std::chrono::system_clock::now();
          log::trace(kTarget, "received ping = " + std::string(ev.payload));
          log::trace(kTarget, "done ping");
          write_frame(ws::Opcode::Pong, ev.payload);
          break;
        case ws::FrameEvent::Kind::Pong:
          last_activity_ = std::chrono::system_clock::now();
          log::trace(kTarget, "received pong = " + std::string(ev.payload));
          if (close_pending_ && ev.payload == kStopMarker) queue_close();
          break;
        case ws::FrameEvent::Kind::Close: {
          log::trace(kTarget, "received close = " + std::string(ev.close_reason));
          if (!close_sent_) {
            // The gateway's close is answered with its own code, then our side of the line is shut.
            std::string echo;
            if (ev.close_code) {
              echo.push_back(static_cast<char>(*ev.close_code >> 8));
              echo.push_back(static_cast<char>(*ev.close_code & 0xFF));
              echo.append(ev.close_reason);
            }
            write_frame(ws::Opcode::Close, echo);
          }
          // The closing handshake is complete: our side of the line is shut and reading ends, whether or
          // not the gateway closes its TCP side after.
          if (out_pos_ == out_.size()) line_->shutdown_send();
          reader_ended(websocket::error::closed);
          return false;
        }
      }
    }
  }

  // Hands a whole message on; false when the receive side takes no more.
  bool deliver_text(const ws::FrameEvent& ev) {
    std::string_view text = ev.payload;
    std::string lossy;
    if (!ev.text) {
      lossy = utf8_lossy(text);
      text = lossy;
    }
    if (log::enabled(log::Level::Trace))
      log::trace(kTarget, "received message = Text(" + std::to_string(text.size()) + " bytes)");
    // With a handler the message is handled in place, straight from the read buffer.
    if (on_text_) return on_text_(text);
    if (!reader_transport_) return false;
    return reader_transport_->send({TransportMessage::Kind::Text, ev.text ? std::string(text) : std::move(lossy)});
  }

  void reader_ended(error_code ec) {
    if (reading_ == Reading::Ended) return;
    if (ec) {
      if (ec == websocket::error::closed || ec == asio::error::operation_aborted || ec == asio::error::eof ||
          ec == asio::error::connection_reset || ec == beast::error::timeout) {
        log::debug(kTarget, ec.message());
      } else if (ec.category() == boost::system::system_category()) {
        log::debug(kTarget, "WS IO Error for Chrome #" + connection_id_text(id_) + ": " + ec.message());
      } else {
        log::debug(kTarget, "Unhandled WebSocket error for Chrome #" + connection_id_text(id_) + ": " + ec.message());
      }
    }
    reading_ = Reading::Ended;
    closing_deadline_.reset();
    close_pending_ = false;
    // Nothing more can be read, so nothing more is sent either.
    open_ = false;
    out_.clear();
    out_pos_ = 0;
    update_interest();
    log::info(kTarget, "Sending shutdown message to message handling loop");
    if (!reader_transport_ || !reader_transport_->send({TransportMessage::Kind::Shutdown, {}}))
      log::warn(kTarget, "Couldn't send message to transport loop telling it to shut down");
    log::trace(kTarget, "Quit loop msg dispatching loop");
    reader_transport_.reset();
    // A caller reading the line lets it go itself; the I/O thread and an idle reader are told either way.
    if (!leader_active()) line_->close();
    wake_io();
    if (leader_active()) signal_fd(lead_fd_);
    if (idle_active()) signal_fd(idle_fd_);
  }

  // ---- the ping schedule ----

  void ping_cycle() {
    if (shutdown_flag_) {
      log::info(kTarget, "====stop ping pong schedule====");
      pinger_transport_.reset();
      pinging_ = Pinging::Ended;
      return;
    }
    write_frame(ws::Opcode::Ping, {});
    ping_sent_at_ = std::chrono::system_clock::now();
    pinging_ = Pinging::Interval;
    ping_at_ = Clock::now() + settings_.ping.pong_interval;
  }

  void interval_ended() {
    if (shutdown_flag_) return ping_cycle();
    auto verdict = schedule_.interval_ended(read_since_ping(last_activity_, ping_sent_at_));
    if (verdict == PingPongSchedule::Verdict::Alive) return ping_cycle();
    if (!pinger_transport_->send({TransportMessage::Kind::PongMissed, {}}))
      log::warn(kTarget, "Couldn't send message to transport loop telling it pong missed");
    if (verdict == PingPongSchedule::Verdict::PongMissed) return ping_cycle();
    log::warn(kTarget, "decide to be disconnect");
    if (!pinger_transport_->send({TransportMessage::Kind::Shutdown, {}}))
      log::warn(kTarget, "Couldn't send message to transport loop telling it to shut down");
    pinger_transport_.reset();
    pinging_ = Pinging::Ended;
  }

  void queue_close() {
    if (!close_pending_) return;
    close_pending_ = false;
    write_frame(ws::Opcode::Close, {});
    if (close_sent_ && !closing_deadline_) {
      closing_deadline_ = Clock::now() + kClosingTimeout;
      // Its bound is kept by the I/O thread, which may be asleep until a later step.
      wake_io();
    }
  }

  // ---- the writer ----

  // Frames go out in the order they are made; nothing follows our close.
  void write_frame(ws::Opcode op, std::string_view payload) {
    if (close_sent_ || write_failed_ || reading_ == Reading::Ended || !line_->is_open()) {
      if (op == ws::Opcode::Close)
        log::debug(kTarget, "Couldn't shut down WS connection for SDK " + connection_id_text(id_) +
                                ": the WebSocket session is already closed");
      return;
    }
    ws::append_frame(out_, op, payload, masks_.next());
    if (op == ws::Opcode::Close) close_sent_ = true;
    flush_out();
  }

  void flush_out() {
    while (out_pos_ < out_.size()) {
      error_code ec;
      std::size_t n = line_->write_some(out_.data() + out_pos_, out_.size() - out_pos_, ec);
      if (ec == asio::error::would_block) break;
      if (ec) {
        if (close_sent_)
          log::debug(kTarget,
                     "Couldn't shut down WS connection for SDK " + connection_id_text(id_) + ": " + ec.message());
        else
          log::debug(kTarget, "a queued text frame could not be written: " + ec.message());
        // A dead line shows as a read error; nothing more is written.
        write_failed_ = true;
        out_pos_ = out_.size();
        break;
      }
      out_pos_ += n;
    }
    if (out_pos_ == out_.size()) {
      out_.clear();
      out_pos_ = 0;
    }
    update_interest();
  }

  WsUrl url_;
  std::string url_text_;  // as the caller gave it
  std::optional<std::uint32_t> id_;
  ConnectionSettings settings_;
  TextHandler on_text_;

  std::mutex mutex_;  // the line and everything below
  std::unique_ptr<LineStream> line_;
  ws::FrameReader reader_;
  MaskSource masks_;
  std::string out_;  // frames not yet taken by the socket, from out_pos_
  std::size_t out_pos_ = 0;
  bool open_ = false;  // takes texts
  bool shutdown_flag_ = false;
  Reading reading_ = Reading::Open;
  bool close_pending_ = false;  // stopping: the close goes out at the marked pong (or its bound)
  Clock::time_point close_bound_at_{};
  bool close_sent_ = false;
  bool write_failed_ = false;
  std::optional<Clock::time_point> closing_deadline_;
  std::optional<TransportSender> reader_transport_;
  std::optional<TransportSender> pinger_transport_;
  PingPongSchedule schedule_;
  Pinging pinging_ = Pinging::FirstDelay;
  Clock::time_point ping_at_{};
  // Unix time: the schedule compares whole seconds.
  std::chrono::system_clock::time_point last_activity_{};
  std::chrono::system_clock::time_point ping_sent_at_{};
  // The caller reading the line, and the idle reader; no thread's id when there is none.
  std::atomic<std::thread::id> leader_{};
  std::atomic<std::thread::id> idle_thread_{};
  std::uint32_t io_interest_ = 0;
  std::uint32_t idle_interest_ = 0;

  int epoll_fd_ = -1;       // the I/O thread's set
  int wake_fd_ = -1;        // wakes the I/O thread
  int lead_fd_ = -1;        // wakes the caller that reads the line
  int idle_epoll_fd_ = -1;  // the idle reader's set
  int idle_fd_ = -1;        // wakes the idle reader

  std::mutex finish_mutex_;
  std::condition_variable finished_cv_;
  bool finished_ = false;
};

}  // namespace detail

WebSocketConnection::WebSocketConnection(std::shared_ptr<detail::Link> link) : link_(std::move(link)) {}

WebSocketConnection::~WebSocketConnection() { log::info(kTarget, "dropping websocket connection"); }

Status WebSocketConnection::send_text(std::string text) { return link_->send_text(text); }

std::shared_ptr<ReplyDriver> WebSocketConnection::reply_driver() const { return link_; }

std::shared_ptr<IdleReader> WebSocketConnection::idle_reader() const { return link_; }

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
  auto link = std::make_shared<detail::Link>(url, std::move(parsed).value(), connection_id, std::move(transport),
                                             settings, std::move(on_text));
  if (Status st = link->open(); !st.ok()) return std::move(st).error();
  if (Status st = link->start(); !st.ok()) return std::move(st).error();
  return std::make_shared<WebSocketConnection>(std::move(link));
}

}  // namespace vorel::transport
