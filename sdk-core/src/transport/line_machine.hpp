// The WebSocket line as a machine: no socket, no thread, no clock of its own. It takes what happened
// (bytes read, a read or write that failed, bytes written, a text to send, a stop, a timer that came
// due, a thread that wants to read or is done) and answers with the short list of actions that the
// connection then carries out. Which thread reads, how the line ends and when it pings are its state,
// so a table of inputs drives every rule without a socket or a sleep.
//
// Reading: one thread at a time reads, the "watcher": a caller waiting for its reply if one wants to,
// else the idle callback thread, else the I/O thread. A watcher that reads becomes the holder of what
// it read: it hands the texts on, one a step, in wire order, without the lock, and only then may anyone
// read again.
// The end of the line (the Shutdown) goes out only behind every text handed on before it.
#pragma once

#include <array>
#include <boost/container/small_vector.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "transport/ping_pong_schedule.hpp"
#include "transport/ws_frames.hpp"
#include "util/error.hpp"
#include "util/log.hpp"

namespace vorel::transport {

// A stop waits for the answer to a marked ping, then for the answer to the close; a gateway answers
// each within a round trip. The close goes at most this long after the stop, answered or not.
inline constexpr std::chrono::seconds kCloseAnswerBound{2};
// Reading ends at most this long after a stop: the texts still on their way, then the close's answer.
inline constexpr std::chrono::seconds kStopDrainBound = 2 * kCloseAnswerBound;
// When the process ends, a close that the socket has had no room for this long after it was due is
// given up and the socket goes: the process waits for no gateway that stopped reading.
inline constexpr std::chrono::milliseconds kExitCloseRoom{100};

// The threads that may read, lowest priority first.
enum class ReaderRole : std::uint8_t { Io, Idle, Caller };
inline constexpr std::size_t kReaderRoles = 3;

// Why the receive side is told that the line has ended or is to be shut down.
enum class LineEnd : std::uint8_t {
  ReadingEnded,  // the gateway's close, a broken line, a protocol fault or a refused text
  GaveUp,        // the ping schedule gave the line up
  Silent,        // nothing came for the silence bound
  DrainOver,     // after a stop, the gateway did not answer the close within the drain bound
};

enum class LinePhase : std::uint8_t {
  Open,      // texts go both ways
  Stopping,  // the marked ping is out; the close follows its pong (or its bound)
  Closing,   // our close is out; the gateway's answer ends the line (or the closing deadline)
  Ended,     // nothing more is read or written
};

// Which role's set waits for the socket's input is not an action: it is interest(), which the
// connection applies after every step (with the room its output needs).
struct LineAction {
  enum class Kind : std::uint8_t {
    // Carried out under the line's lock, in order:
    Write,         // bytes wait in output(): hand them to the socket
    ShutdownSend,  // the closing handshake is complete and output() has drained: shut our send side
    Close,         // let the socket go
    // Carried out once the lock is released, in order:
    Wake,        // `role` must look at the line again
    Log,         // `level`, `text`
    Deliver,     // hand `text` on, then report it with handed_on; only the thread that read it gets this
    PongMissed,  // one ping interval passed in which nothing was read
    GiveUp,      // the line is given up (`why`: GaveUp or Silent): the receive side is to shut it down
    Stopped,     // every text read before the stop has been handed on
    Shutdown,    // reading has ended (`why`): tell the receive side
  };
  Kind kind{};
  ReaderRole role = ReaderRole::Io;
  log::Level level = log::Level::Trace;
  LineEnd why = LineEnd::ReadingEnded;  // of a GiveUp or a Shutdown
  // Of a Log: where its list keeps the line (LineActions::line).
  std::uint32_t line = 0;
  // Of a Deliver: the machine's own bytes, valid until the holder's handed_on; never copied on the way.
  std::string_view text;

  bool operator==(const LineAction&) const = default;
};

// A step brings a few actions: they stay on the stepping thread's stack, with no allocation unless it
// logs. The log lines are kept beside the actions, so that an action is plain bytes to copy and to drop.
class LineActions {
  static constexpr unsigned bit(LineAction::Kind k) { return 1u << static_cast<unsigned>(k); }

 public:
  using value_type = LineAction;
  using iterator = LineAction*;
  using const_iterator = const LineAction*;

  void push_back(const LineAction& a) {
    actions_.push_back(a);
    kinds_ |= bit(a.kind);
  }
  // A Log action with its line.
  void log(log::Level level, std::string text) {
    LineAction a;
    a.kind = LineAction::Kind::Log;
    a.level = level;
    a.line = static_cast<std::uint32_t>(lines_.size());
    lines_.push_back(std::move(text));
    push_back(a);
  }
  // Appends `a`, an action of `from`, with its line.
  void take(const LineAction& a, LineActions& from) {
    if (a.kind == LineAction::Kind::Log)
      log(a.level, std::move(from.lines_[a.line]));
    else
      push_back(a);
  }
  std::string_view line(const LineAction& a) const { return lines_[a.line]; }
  // Whether there is anything to carry out under the lock (Write, ShutdownSend, Close), or after it; a
  // step that brings neither skips that part.
  bool any_locked() const { return (kinds_ & locked_kinds()) != 0; }
  bool any_after_lock() const { return (kinds_ & ~locked_kinds()) != 0; }

  std::size_t size() const { return actions_.size(); }
  bool empty() const { return actions_.empty(); }
  LineAction& operator[](std::size_t i) { return actions_[i]; }
  const LineAction& operator[](std::size_t i) const { return actions_[i]; }
  iterator begin() { return actions_.data(); }
  iterator end() { return actions_.data() + actions_.size(); }
  const_iterator begin() const { return actions_.data(); }
  const_iterator end() const { return actions_.data() + actions_.size(); }
  // Keeps the first `n` actions (the lines and kinds of those dropped stay until clear()).
  void resize(std::size_t n) { actions_.resize(n); }
  void clear() {
    actions_.clear();
    lines_.clear();
    kinds_ = 0;
  }

 private:
  boost::container::small_vector<LineAction, 8> actions_;
  std::vector<std::string> lines_;
  unsigned kinds_ = 0;  // a bit for each kind pushed

  static constexpr unsigned locked_kinds() {
    return bit(LineAction::Kind::Write) | bit(LineAction::Kind::ShutdownSend) | bit(LineAction::Kind::Close);
  }
};
static_assert(std::is_trivially_copyable_v<LineAction>);

class LineMachine {
 public:
  using Time = std::chrono::steady_clock::time_point;
  using Wall = std::chrono::system_clock::time_point;

  struct Config {
    PingSettings ping;
    std::optional<std::uint32_t> connection_id;
    std::size_t message_max = ws::kMessageMax;
    // From a stop to the end of reading at the latest: the answers to the marked ping and to our close.
    std::chrono::nanoseconds drain_bound = kStopDrainBound;
    // An open line from which no text came (and no pong was missed) for this long is given up.
    std::optional<std::chrono::nanoseconds> silence_bound;
    // The masking key of each frame we write.
    std::function<std::uint32_t()> next_mask;
    // The lowest level of the log lines the machine makes; none, it makes none.
    std::optional<log::Level> log_level = log::Level::Trace;
  };

  explicit LineMachine(Config config);

  // The line is open: the I/O thread watches, the ping schedule starts. `surplus` is what came with
  // the handshake's answer; the first reader takes it.
  void start(Time now, Wall wall, std::string_view surplus, LineActions& out);

  // ---- reading ----

  // A thread wants to read. False (and nothing changes) once reading has ended, or when a thread of
  // that role reads already.
  bool want_read(ReaderRole role, LineActions& out);
  // The thread of `role` no longer wants to read.
  void stop_reading(ReaderRole role, LineActions& out);
  // May `role` read now? When it may, it holds the line's input until it has handed on what it read.
  bool begin_read(ReaderRole role);
  // Room for the read of the holder, then what it brought: `n` bytes (0: nothing was there). The
  // first text comes back as a Deliver action, with what came before it; what came behind it waits.
  char* read_room(std::size_t n) { return frames_.prepare(n); }
  void bytes_read(std::size_t n, Time now, Wall wall, LineActions& out);
  void bytes_read(std::string_view bytes, Time now, Wall wall, LineActions& out);
  void read_failed(boost::system::error_code ec, LineActions& out);
  // The holder handed its last Deliver on. Accepted: the next text comes, with what came before it,
  // or, after the last, what followed it, and the line's input is free again. Refused (the receive
  // side takes no more): the texts behind it are never handed on, and reading ends.
  void handed_on(ReaderRole role, bool accepted, LineActions& out);
  bool holding(ReaderRole role) const { return holder_ == role; }
  // Bytes that came with the handshake's answer wait for the first read: no readiness announces them.
  bool surplus_unread() const { return surplus_unread_; }

  // ---- writing ----

  // Queues one text frame; fails once the line no longer takes texts.
  Status send_text(std::string_view text, LineActions& out);
  // What to offer the socket next: every byte that waits, or, after a write the stream kept bytes
  // of, exactly those. A pong still wholly unwritten is replaced by the answer to a newer ping, in its
  // place: at most one waits, and the other frames keep their order.
  std::string_view output() const {
    return std::string_view(out_).substr(out_pos_, kept_ ? kept_ : std::string_view::npos);
  }
  // The socket took `n` bytes of output(); once it has all, a ShutdownSend or Close that waited for it
  // follows.
  void wrote(std::size_t n, LineActions& out);
  // Every byte that waits to be written.
  std::size_t unwritten() const { return out_.size() - out_pos_; }
  // The socket took nothing of output(); the stream keeps its first `kept` bytes (TLS made a record of
  // them) and the next write must offer exactly those, so they are never replaced.
  void write_blocked(std::size_t kept) {
    if (kept_ == 0) kept_ = std::min(kept, out_.size() - out_pos_);
  }
  // Nothing more is written; a Close that waited for the output follows.
  void write_failed(boost::system::error_code ec, LineActions& out);

  // ---- the end, and time ----

  // Ends the ping schedule and starts the closing handshake behind a marked ping. Stopped follows once
  // the texts read until now are handed on.
  void stop(Time now, LineActions& out);
  // The process is ending: reading ends as soon as our close is out (at once if it is), without
  // waiting for the gateway's answer; a close still without room shortly after its due time is given up.
  void end_after_close(LineActions& out);
  void timer_due(Time now, Wall wall, LineActions& out);
  std::optional<Time> next_timer() const;
  // The socket is gone: nothing waits for it any more, and the buffers are let go.
  void socket_closed();
  // Memory the line's buffers hold (bytes reserved, not only bytes waiting).
  std::size_t buffered() const { return out_.capacity() + frames_.reserved(); }
  // The receive side has been told of the end (the Shutdown is carried out).
  void shutdown_told() { shutdown_told_ = true; }

  LinePhase phase() const { return phase_; }
  bool interest(ReaderRole role) const { return interest_[index(role)]; }
  std::optional<ReaderRole> watcher() const { return watcher_; }
  // Nothing is left for the I/O thread: reading and the ping schedule are over, the receive side knows,
  // and the socket is gone.
  bool finished() const {
    return phase_ == LinePhase::Ended && pinging_ == Pinging::Ended && socket_gone_ && shutdown_told_;
  }

 private:
  enum class Pinging : std::uint8_t { FirstDelay, Interval, Ended };
  static std::size_t index(ReaderRole r) { return static_cast<std::size_t>(r); }

  void handle_frames(Time now, Wall wall, LineActions& out);
  void hold_behind_first_text(LineActions& out, std::size_t from);
  bool logs(log::Level level) const { return config_.log_level && level >= *config_.log_level; }
  bool close_unwritten() const { return close_sent_ && out_pos_ < out_.size(); }
  void end_reading(boost::system::error_code ec, LineActions& out, LineEnd why = LineEnd::ReadingEnded);
  void reassign(LineActions& out);
  void set_interest(ReaderRole role, bool on, LineActions& out);
  void maybe_close(LineActions& out);
  void end_if_close_out(LineActions& out);
  void write_frame(ws::Opcode op, std::string_view payload, LineActions& out);
  void forget_output();
  void queue_close(Time now, LineActions& out);
  void write_close(std::string_view payload, Time now, LineActions& out);
  void shut_send(LineActions& out);
  // Reading has ended and the socket stays only for our close, which the socket has no room for yet.
  bool waiting_for_close_room() const {
    return phase_ == LinePhase::Ended && !socket_gone_ && close_unwritten() && !close_room_over_;
  }
  // The process is ending and our close, queued, still waits for room while reading goes on.
  bool exit_close_waits_for_room() const {
    return end_after_close_ && phase_ == LinePhase::Closing && close_unwritten();
  }
  void limit_close_room_at_exit();
  void ping_cycle(Time now, Wall wall, LineActions& out);
  void interval_ended(Time now, Wall wall, LineActions& out);
  std::optional<Time> silence_deadline() const;
  void log(log::Level level, std::string text, LineActions& out) const;
  std::string chrome() const;

  Config config_;
  LinePhase phase_ = LinePhase::Open;
  bool stop_asked_ = false;
  bool close_sent_ = false;
  bool write_failed_ = false;
  bool socket_gone_ = false;
  Time phase_deadline_{};  // Stopping: the close goes out; Closing: reading ends
  Time drain_deadline_{};  // the first stop's end of reading
  // When the close of a stop goes at the latest.
  std::optional<Time> close_due_;
  // Our close, once queued, is written before the socket goes, unless it finds no room until then.
  Time close_room_until_{};
  bool close_room_over_ = false;
  bool shutdown_send_owed_ = false;  // the handshake is complete; our send side shuts once output drains
  bool end_after_close_ = false;

  ws::FrameReader frames_;
  std::string out_;
  std::size_t out_pos_ = 0;
  std::size_t kept_ = 0;  // bytes from out_pos_ the stream holds for its next write
  // The waiting pong's frame in out_, while no byte of it was offered to a write that kept it.
  std::size_t pong_at_ = std::string::npos;
  std::size_t pong_size_ = 0;

  std::array<bool, kReaderRoles> wanting_{};
  std::array<bool, kReaderRoles> interest_{};
  std::optional<ReaderRole> watcher_;
  std::optional<ReaderRole> holder_;
  bool surplus_unread_ = false;
  bool in_read_ = false;  // inside the holder's own read: its Shutdown goes behind its texts
  // What the holder's read brought behind its first text, handed out one text a step.
  LineActions held_;
  std::size_t held_at_ = 0;
  // The texts of the holder's read that are not in the frame reader's buffer (assembled from fragments,
  // whose buffer the next fragmented message reuses, or binary read as UTF-8).
  std::deque<std::string> own_texts_;
  std::optional<LineEnd> shutdown_owed_;  // behind the holder's texts, with why
  bool shutdown_told_ = false;
  bool stopped_owed_ = false;

  Time heard_at_{};  // the last text, or the last missed pong
  bool silence_told_ = false;

  PingPongSchedule schedule_;
  Pinging pinging_ = Pinging::FirstDelay;
  Time ping_at_{};
  // The interval ended within the ping's own second with nothing read since the ping: the verdict
  // waits for the first frame or the second's end.
  bool verdict_waits_ = false;
  bool read_since_ping_ = false;
  Wall ping_sent_{};
  Wall last_activity_{};
};

// Bytes read as UTF-8, each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// "None" or "Some(n)", as the log texts show the connection identifier.
std::string connection_id_text(std::optional<std::uint32_t> id);

}  // namespace vorel::transport
