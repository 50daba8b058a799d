#include "transport/websocket_connection.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <boost/asio/error.hpp>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include "transport/closing_lines.hpp"
#include "transport/line_stream.hpp"
#include "transport/reader_waits.hpp"
#include "transport/waiting_call_registry.hpp"
#include "transport/ws_handshake.hpp"
#include "transport/ws_url.hpp"
#include "util/log.hpp"
#include "util/tls_work.hpp"

namespace vorel::transport {

using boost::system::error_code;

namespace {

constexpr std::string_view kTarget = "sdk_core::transport::websocket_connection";

}  // namespace

namespace detail {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 64 * 1024;

// Random masking keys, drawn from the system generator a few dozen at a time.
class MaskSource {
 public:
  std::uint32_t next() {
    if (at_ == std::size(pool_)) {
      bool drawn = false;
      {
        tls_work::Mark mark;
        drawn = RAND_bytes(reinterpret_cast<unsigned char*>(pool_), sizeof pool_) == 1;
      }
      if (!drawn) {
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

// The lowest level written: the line makes no log line that nobody would read.
std::optional<log::Level> lowest_logged_level() {
  for (auto level : {log::Level::Trace, log::Level::Debug, log::Level::Info, log::Level::Warn, log::Level::Error})
    if (log::enabled(level)) return level;
  return std::nullopt;
}

}  // namespace

// The part of a live session that outlives its handle: owned by the handle, by the I/O thread and by a
// thread while it reads. It carries out what the line machine decides: every step takes the lock, asks
// the machine, does under the lock only what touches the socket (one non-blocking read or write, a
// change of what is watched), and hands texts on, logs and signals the receive side after releasing it.
class Link final : public ReplyDriver, public IdleReader, public std::enable_shared_from_this<Link> {
 public:
  Link(std::string_view given, std::optional<std::uint32_t> id, std::shared_ptr<LineListener> receiver,
       const ConnectionSettings& settings)
      : url_text_(given),
        reader_side_(receiver),
        timer_side_(std::move(receiver)),
        close_bound_(std::min<std::chrono::nanoseconds>(kCloseAnswerBound, settings.drain_bound)),
        machine_({settings.ping, id, ws::kMessageMax, settings.drain_bound, settings.silence_bound,
                  [this] { return masks_.next(); }, lowest_logged_level()}) {}
  // A line whose thread never ran is not waited for.
  ~Link() override { closing_lines::remove(closing_key_); }

  // The session is open: start the reader and the ping schedule on a thread of their own.
  Status start(OpenedLine opened) {
    line_ = std::move(opened.line);
    if (Status st = waits_.open(line_->fd()); !st.ok()) {
      line_->close();
      return st;
    }
    LineActions started;
    {
      std::lock_guard lock(mutex_);
      machine_.start(Clock::now(), std::chrono::system_clock::now(), opened.surplus, started);
      carry_out_locked(started);
    }
    // An ending process stops every open line, whose machine must have started; one that opens after
    // that is abandoned.
    if (!closing_lines::add_open(closing_key_, [weak = weak_from_this()] {
          if (auto self = weak.lock()) self->end_at_exit();
        })) {
      std::lock_guard lock(mutex_);
      line_->close();
      machine_.socket_closed();
      return connection_closed_error();
    }
    log::info(kTarget, "Successfully connected to WebSocket: " + url_text_);
    if (started.any_after_lock()) carry_out(started);
    try {
      std::thread([self = shared_from_this(), key = closing_key_]() mutable {
        self->io_loop();
        // The last hold on the line may be this one: its TLS state goes before the exit may go on.
        self.reset();
        closing_lines::remove(key);
      }).detach();
    } catch (const std::system_error& e) {
      std::lock_guard lock(mutex_);
      line_->close();
      machine_.socket_closed();
      return Error::io(std::string("could not start the connection thread: ") + e.what());
    }
    return {};
  }

  Status send_text(std::string_view text) {
    Status st;
    // Written on the caller's thread; what the socket cannot take now leaves with the I/O thread.
    step([&](LineActions& a) { st = machine_.send_text(text, a); });
    return st;
  }

  void shutdown(std::function<void()> once_read_handed_on) {
    step([&](LineActions& a) {
      if (once_read_handed_on) stopped_.push_back(std::move(once_read_handed_on));
      machine_.stop(Clock::now(), a);
    });
  }

  // The process is ending: an open line is stopped, and no line waits for the gateway's answer to its
  // close.
  void end_at_exit() {
    step([&](LineActions& a) {
      if (machine_.phase() == LinePhase::Open) machine_.stop(Clock::now(), a);
      machine_.end_after_close(a);
    });
  }

  WebSocketConnection::Buffers buffers() {
    std::lock_guard lock(mutex_);
    return {machine_.unwritten(), machine_.buffered()};
  }

  bool wait_until_finished(std::chrono::nanoseconds timeout) {
    std::unique_lock lock(finish_mutex_);
    return finished_cv_.wait_for(lock, timeout, [&] { return finished_; });
  }

  void drive_until(const std::function<bool()>& ready, Clock::time_point until) override {
    bool mine = false;
    bool unannounced = false;
    Reader reader{ReaderRole::Caller};
    // Entered first: the turn this step gives the caller needs no wake-up, it is here already.
    waits_.enter(ReaderRole::Caller);
    step([&](LineActions& a) {
      mine = machine_.want_read(ReaderRole::Caller, a);
      unannounced = line_->buffered() || machine_.surplus_unread();
      reader.events = input_events();
    });
    if (!mine) {
      waits_.leave(ReaderRole::Caller);
      return;
    }
    // A nudge left over from an earlier wait only costs one extra look at `ready`. The reply is a
    // round trip away: the caller waits for the socket before it reads, unless bytes wait that no
    // readiness will announce.
    read_until(reader, !unannounced, [&] { return ready() || Clock::now() >= until; },
               [&](Turn turn) {
                 // Not this caller's turn yet: only its wake-up, which the turn's coming rings.
                 waits_.wait_caller(turn == Turn::Blocked ? reader.events : 0u,
                                    std::max(Clock::duration::zero(), until - Clock::now()));
               });
    waits_.leave(ReaderRole::Caller);
    if (!reader.stopped) step([&](LineActions& a) { machine_.stop_reading(ReaderRole::Caller, a); });
  }

  void nudge() override { waits_.nudge(ReaderRole::Caller); }

  void read_while_idle(const std::function<bool()>& ready) override {
    bool mine = false;
    Reader reader{ReaderRole::Idle};
    waits_.enter(ReaderRole::Idle);
    step([&](LineActions& a) { mine = machine_.want_read(ReaderRole::Idle, a); });
    if (!mine) {
      waits_.leave(ReaderRole::Idle);
      return;
    }
    read_until(reader, false, ready, [&](Turn) { waits_.wait(ReaderRole::Idle, -1); });
    waits_.leave(ReaderRole::Idle);
    if (!reader.stopped) step([&](LineActions& a) { machine_.stop_reading(ReaderRole::Idle, a); });
  }

  void nudge_idle() override { waits_.nudge(ReaderRole::Idle); }

 private:
  enum class Turn {
    Read,     // read a full chunk: more may wait
    Blocked,  // nothing more for now: wait for the socket
    Handed,   // handed texts on, and nothing more for now
    NotMine,  // another thread reads, or holds what it read
    Ended,    // reading has ended
  };

  static std::chrono::system_clock::time_point wall() { return std::chrono::system_clock::now(); }

  // One machine step: `ask` feeds the machine under the lock; the actions follow. False when a text
  // was refused.
  template <class Ask>
  bool step(Ask&& ask) {
    LineActions actions;
    {
      std::lock_guard lock(mutex_);
      ask(actions);
      carry_out_locked(actions);
    }
    return !actions.any_after_lock() || carry_out(actions);
  }

  // A thread that reads, between its turns.
  struct Reader {
    ReaderRole role;
    // What of the socket its wait after a Blocked turn looks for, as the last step under the lock saw.
    std::uint32_t events = 0;
    // The step that took its last text's hand-on also ended its wish to read: its wait was over.
    bool stopped = false;
  };

  // One turn of reading: one non-blocking read under the lock; the texts it brought are handed on one
  // by one without the lock, and only then is the line's input free for the next reader. With `done`,
  // a reader whose wait the texts ended stops reading in the step of the last hand-on.
  template <class Done = bool()>
  Turn read_turn(Reader& reader, const Done* done = nullptr) {
    const ReaderRole role = reader.role;
    LineActions actions;
    Turn turn;
    bool holding;
    {
      std::lock_guard lock(mutex_);
      if (!machine_.begin_read(role)) return machine_.phase() == LinePhase::Ended ? Turn::Ended : Turn::NotMine;
      error_code ec;
      std::size_t n = line_->read_some(machine_.read_room(kReadChunk), kReadChunk, ec);
      if (ec == boost::asio::error::would_block) {
        // Bytes that came with the handshake's answer are read here.
        machine_.bytes_read(0, Clock::now(), wall(), actions);
        turn = Turn::Blocked;
      } else if (ec) {
        machine_.read_failed(ec, actions);
        turn = Turn::Ended;
      } else {
        machine_.bytes_read(n, Clock::now(), wall(), actions);
        // The socket is watched level-triggered: a short read took everything there was, unless TLS
        // holds more than readiness will announce.
        turn = n == kReadChunk || line_->buffered() ? Turn::Read : Turn::Blocked;
      }
      holding = machine_.holding(role);
      carry_out_locked(actions);
      // Nobody else reads until this reader lets go: what its read waits for stays as it is now.
      if (line_->is_open()) reader.events = input_events();
      // This read ended the line (the gateway's close, say): the wake-up that the end gives every
      // reader is not given to this thread, so it must not wait for more.
      if (machine_.phase() == LinePhase::Ended) turn = Turn::Ended;
    }
    bool accepted = !actions.any_after_lock() || carry_out(actions);
    if (!holding) return turn;
    while (holding) {
      const bool finish = done && (*done)();
      accepted = step([&](LineActions& a) {
        machine_.handed_on(role, accepted, a);
        holding = machine_.holding(role);
        if (!holding && finish && a.empty()) {
          machine_.stop_reading(role, a);
          reader.stopped = true;
        }
        // A refused text ends the line in this step, likewise.
        if (machine_.phase() == LinePhase::Ended) turn = Turn::Ended;
      });
    }
    return turn == Turn::Blocked ? Turn::Handed : turn;
  }

  // Reads until `done()` holds or reading ends; `wait(turn)` waits for the next look when there is
  // nothing to read now (Blocked) or it is not this reader's turn (NotMine).
  template <class Done, class Wait>
  void read_until(Reader& reader, bool wait_first, const Done& done, const Wait& wait) {
    while (!reader.stopped && !done()) {
      Turn turn = wait_first ? Turn::Blocked : read_turn(reader, &done);
      wait_first = false;
      if (turn == Turn::Read) continue;
      if (turn == Turn::Ended) break;
      if (turn == Turn::Handed) {
        // What was handed on may be what `done` waits for; if not, the socket had nothing more.
        wait_first = true;
        continue;
      }
      wait(turn);
    }
  }

  void io_loop() {
    Reader io_reader{ReaderRole::Io};
    for (;;) {
      step([&](LineActions& a) { machine_.timer_due(Clock::now(), wall(), a); });
      if (read_turn(io_reader) == Turn::Read) continue;
      int wait_ms = -1;
      {
        std::lock_guard lock(mutex_);
        if (machine_.finished()) break;
        if (auto next = machine_.next_timer()) {
          auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
          wait_ms = static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
        }
      }
      // Frames that waited for room leave now.
      if (waits_.wait(ReaderRole::Io, wait_ms).socket) step([&](LineActions& a) { flush(a); });
    }
    timer_side_.reset();
    // This thread's TLS and random-generator state goes now, not when the thread is reaped.
    {
      tls_work::Mark mark;
      OPENSSL_thread_stop();
    }
    {
      std::lock_guard done(finish_mutex_);
      finished_ = true;
    }
    finished_cv_.notify_all();
  }

  // ---- carrying the actions out ----

  // Under the lock: what touches the socket, then the socket's events in each set.
  void carry_out_locked(LineActions& actions) {
    bool flushed = false;
    for (std::size_t i = 0; actions.any_locked() && i < actions.size(); ++i) {
      switch (actions[i].kind) {
        case LineAction::Kind::Write:
          if (!flushed) flush(actions);
          flushed = true;
          break;
        case LineAction::Kind::ShutdownSend:
          if (line_->is_open()) line_->shutdown_send();
          break;
        case LineAction::Kind::Close:
          line_->close();
          machine_.socket_closed();
          break;
        default: break;
      }
    }
    apply_interest();
    // Stopped or ended by the gateway: an exiting process waits for the close and the thread's end.
    if (!ending_known_ && machine_.phase() != LinePhase::Open) {
      ending_known_ = true;
      closing_lines::add(closing_key_, Clock::now() + close_bound_);
    }
  }

  void flush(LineActions& actions) {
    while (line_->is_open() && !machine_.output().empty()) {
      std::string_view out = machine_.output();
      error_code ec;
      std::size_t n = line_->write_some(out.data(), out.size(), ec);
      if (ec == boost::asio::error::would_block) {
        machine_.write_blocked(line_->keeps_blocked_writes() ? out.size() : 0);
        break;
      }
      if (ec) {
        machine_.write_failed(ec, actions);
        break;
      }
      machine_.wrote(n, actions);
    }
  }

  // The I/O thread waits for input while it watches, and for room while frames wait to go out (a TLS
  // write can need input first); the idle reader waits for input while it watches.
  void apply_interest() {
    if (!line_->is_open()) return;
    std::uint32_t io = machine_.interest(ReaderRole::Io) ? input_events() : 0u;
    if (machine_.unwritten() != 0) io |= line_->write_wants_read() ? kReadable : kWritable;
    waits_.apply(ReaderRole::Io, io);
    waits_.apply(ReaderRole::Idle, machine_.interest(ReaderRole::Idle) ? input_events() : 0u);
  }

  // A TLS read can need to write first.
  std::uint32_t input_events() const { return line_->read_wants_write() ? kWritable : kReadable; }

  // After the lock, in order. False when the receive side refused the text (the machine hands on one
  // text a step).
  bool carry_out(LineActions& actions) {
    bool accepted = true;
    for (auto& a : actions) {
      switch (a.kind) {
        // Not to the thread that carries this out: it looks at the line again before it waits.
        case LineAction::Kind::Wake: waits_.nudge(a.role); break;
        case LineAction::Kind::Log: log::write(a.level, kTarget, actions.line(a)); break;
        case LineAction::Kind::Deliver: accepted = deliver(a.text); break;
        case LineAction::Kind::PongMissed:
          if (!timer_side_ || !timer_side_->pong_missed())
            log::warn(kTarget, "Couldn't send message to transport loop telling it pong missed");
          break;
        case LineAction::Kind::GiveUp:
          if ((!timer_side_ || !timer_side_->ended(a.why)) && a.why == LineEnd::GaveUp)
            log::warn(kTarget, "Couldn't send message to transport loop telling it to shut down");
          timer_side_.reset();
          break;
        case LineAction::Kind::Stopped: {
          std::vector<std::function<void()>> due;
          {
            std::lock_guard lock(mutex_);
            due.swap(stopped_);
          }
          for (auto& f : due) f();
          break;
        }
        case LineAction::Kind::Shutdown: {
          // The receive side's closing steps may let go of the last handle on this line.
          auto keep = shared_from_this();
          log::info(kTarget, "Sending shutdown message to message handling loop");
          if (!reader_side_ || !reader_side_->ended(a.why))
            log::warn(kTarget, "Couldn't send message to transport loop telling it to shut down");
          log::trace(kTarget, "Quit loop msg dispatching loop");
          reader_side_.reset();
          {
            // Only now may the I/O thread end: the receive side above was still in use.
            std::lock_guard lock(mutex_);
            machine_.shutdown_told();
          }
          waits_.wake(ReaderRole::Io);
          break;
        }
        default: break;
      }
    }
    return accepted;
  }

  // Hands a whole message on, on the thread that read it; false when the receive side takes no more.
  bool deliver(std::string_view text) { return reader_side_ && reader_side_->text(text); }

  std::string url_text_;  // as the caller gave it
  // The receive side, as two threads reach it: the thread that holds what was read (texts, the
  // Shutdown), and the I/O thread (its timers). Each lets go of its own when it is done with it.
  std::shared_ptr<LineListener> reader_side_;
  std::shared_ptr<LineListener> timer_side_;
  // A stop's close goes out at most this long after it. From the moment the line stops being open until
  // its I/O thread has ended, an exiting process waits for it (closing_lines), at most that long.
  std::chrono::nanoseconds close_bound_;
  const std::uint64_t closing_key_ = closing_lines::new_key();
  bool ending_known_ = false;

  std::mutex mutex_;  // the socket and the machine
  std::unique_ptr<LineStream> line_;
  MaskSource masks_;
  LineMachine machine_;
  // What waits for the texts read before a stop to be handed on.
  std::vector<std::function<void()>> stopped_;
  ReaderWaits waits_;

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

WebSocketConnection::Buffers WebSocketConnection::buffers() const { return link_->buffers(); }

void WebSocketConnection::shutdown_websocket(std::function<void()> once_read_handed_on) {
  link_->shutdown(std::move(once_read_handed_on));
}

bool WebSocketConnection::wait_until_finished(std::chrono::nanoseconds timeout) const {
  return link_->wait_until_finished(timeout);
}

Result<std::shared_ptr<WebSocketConnection>> connect_websocket(std::string_view url,
                                                               std::optional<std::uint32_t> connection_id,
                                                               std::shared_ptr<LineListener> receiver,
                                                               const ConnectionSettings& settings,
                                                               OpeningWatch* watch) {
  auto parsed = parse_ws_url(url);
  if (!parsed.ok()) return std::move(parsed).error();
  // Every handshake is watched, so that an ending process abandons it at once.
  OpeningWatch own_watch;
  if (!watch) watch = &own_watch;
  auto opened = open_line(*parsed, settings.handshake_timeout, watch);
  if (!opened.ok()) return std::move(opened).error();
  if (watch->cancelled()) return watch->reason();
  auto link = std::make_shared<detail::Link>(url, connection_id, std::move(receiver), settings);
  if (Status st = link->start(std::move(opened).value()); !st.ok()) return std::move(st).error();
  return std::make_shared<WebSocketConnection>(std::move(link));
}

}  // namespace vorel::transport
