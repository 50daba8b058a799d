#include "transport/line_machine.hpp"

#include <algorithm>
#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/websocket/error.hpp>
#include <cstring>
#include <utility>

#include "util/tls_work.hpp"
#include "util/utf8.hpp"

namespace vorel::transport {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using boost::system::error_code;

namespace {

// The payload of the ping whose pong lets the closing handshake start.
constexpr std::string_view kStopMarker = "stop";

LineAction act(LineAction::Kind kind, ReaderRole role = ReaderRole::Io) {
  LineAction a;
  a.kind = kind;
  a.role = role;
  return a;
}

LineAction end_action(LineAction::Kind kind, LineEnd why) {
  LineAction a = act(kind);
  a.why = why;
  return a;
}

// Under the line's lock: these are carried out as they come and never wait behind a text.
bool locked_kind(LineAction::Kind k) {
  return k == LineAction::Kind::Write || k == LineAction::Kind::ShutdownSend || k == LineAction::Kind::Close;
}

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
      if (j == 1 ? (b < lo || b > hi) : !utf8::is_continuation(b)) break;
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

LineMachine::LineMachine(Config config)
    : config_(std::move(config)), frames_(config_.message_max), schedule_(config_.ping.missed_count) {
  if (!config_.next_mask) config_.next_mask = [] { return std::uint32_t{0}; };
}

std::string LineMachine::chrome() const { return connection_id_text(config_.connection_id); }

void LineMachine::log(log::Level level, std::string text, LineActions& out) const {
  if (logs(level)) out.log(level, std::move(text));
}

void LineMachine::start(Time now, Wall wall, std::string_view surplus, LineActions& out) {
  frames_.put(surplus);
  surplus_unread_ = !surplus.empty();
  last_activity_ = wall;
  heard_at_ = now;
  log(log::Level::Trace, "Starting msg dispatching loop", out);
  log(log::Level::Info,
      "====start ping pong schedule with pong_inteval=" +
          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(config_.ping.pong_interval).count()) +
          ", and " + std::to_string(config_.ping.missed_count) + " ====",
      out);
  ping_at_ = now + config_.ping.first_ping_delay;
  wanting_[index(ReaderRole::Io)] = true;
  reassign(out);
}

// ---- who reads ----

bool LineMachine::want_read(ReaderRole role, LineActions& out) {
  if (phase_ == LinePhase::Ended || socket_gone_ || wanting_[index(role)]) return false;
  wanting_[index(role)] = true;
  reassign(out);
  return true;
}

void LineMachine::stop_reading(ReaderRole role, LineActions& out) {
  if (!wanting_[index(role)]) return;
  wanting_[index(role)] = false;
  reassign(out);
  maybe_close(out);
}

void LineMachine::set_interest(ReaderRole role, bool on, LineActions& out) {
  if (interest_[index(role)] == on) return;
  interest_[index(role)] = on;
  // A caller has no set of its own: it looks at the socket only once told that its turn has come.
  if (on && role == ReaderRole::Caller) out.push_back(act(LineAction::Kind::Wake, role));
}

// The watcher is the highest role that wants to read; it changes only while nobody holds what was read.
void LineMachine::reassign(LineActions& out) {
  if (!holder_) {
    watcher_.reset();
    if (phase_ != LinePhase::Ended) {
      for (ReaderRole r : {ReaderRole::Caller, ReaderRole::Idle, ReaderRole::Io}) {
        if (wanting_[index(r)]) {
          watcher_ = r;
          break;
        }
      }
    }
  }
  for (ReaderRole r : {ReaderRole::Io, ReaderRole::Idle, ReaderRole::Caller}) {
    // The idle thread keeps its interest between two idle spells: nobody waits on it meanwhile, and a
    // push then costs one change of interest each way instead of two.
    if (r == ReaderRole::Idle && !wanting_[index(r)] && phase_ != LinePhase::Ended) continue;
    set_interest(r, wanting_[index(r)] && watcher_ == r && phase_ != LinePhase::Ended, out);
  }
}

bool LineMachine::begin_read(ReaderRole role) {
  if (phase_ == LinePhase::Ended || socket_gone_ || holder_ || watcher_ != role) return false;
  holder_ = role;
  return true;
}

void LineMachine::bytes_read(std::string_view bytes, Time now, Wall wall, LineActions& out) {
  char* room = frames_.prepare(bytes.size());
  if (!bytes.empty()) std::memcpy(room, bytes.data(), bytes.size());
  bytes_read(bytes.size(), now, wall, out);
}

void LineMachine::bytes_read(std::size_t n, Time now, Wall wall, LineActions& out) {
  // The texts of the last read have all been handed on.
  own_texts_.clear();
  surplus_unread_ = false;
  frames_.commit(n);
  const std::size_t before = out.size();
  in_read_ = true;
  if (phase_ != LinePhase::Ended) handle_frames(now, wall, out);
  in_read_ = false;
  bool texts = false;
  for (std::size_t i = before; i < out.size() && !texts; ++i) texts = out[i].kind == LineAction::Kind::Deliver;
  if (texts && holder_) return hold_behind_first_text(out, before);
  // Nothing to hand on: the line's input is free again at once.
  holder_.reset();
  reassign(out);
  maybe_close(out);
}

void LineMachine::read_failed(error_code ec, LineActions& out) {
  in_read_ = true;
  end_reading(ec, out);
  in_read_ = false;
  holder_.reset();
  reassign(out);
  maybe_close(out);
}

// Behind the first text of a read, what is not carried out under the lock waits for its hand-on: the
// texts one at a time, and whatever followed them (a log line, the end of reading) in its place.
void LineMachine::hold_behind_first_text(LineActions& out, std::size_t from) {
  held_.clear();
  held_at_ = 0;
  std::size_t i = from;
  while (out[i].kind != LineAction::Kind::Deliver) ++i;
  std::size_t kept = ++i;
  for (; i < out.size(); ++i) {
    if (locked_kind(out[i].kind))
      out[kept++] = out[i];
    else
      held_.take(out[i], out);
  }
  out.resize(kept);
}

void LineMachine::handed_on(ReaderRole role, bool accepted, LineActions& out) {
  if (holder_ != role) return;
  // The next held text, and what came before it; after a refused text, none of the texts.
  while (held_at_ < held_.size()) {
    const LineAction& a = held_[held_at_++];
    if (a.kind != LineAction::Kind::Deliver) {
      out.take(a, held_);
    } else if (accepted) {
      out.push_back(a);
      return;
    }
  }
  held_.clear();
  held_at_ = 0;
  holder_.reset();
  // The receive side takes no more: as when the gateway's line ends.
  if (!accepted) end_reading({}, out);
  if (stopped_owed_) {
    stopped_owed_ = false;
    out.push_back(act(LineAction::Kind::Stopped));
  }
  if (shutdown_owed_) {
    out.push_back(end_action(LineAction::Kind::Shutdown, *shutdown_owed_));
    shutdown_owed_.reset();
  }
  reassign(out);
  maybe_close(out);
}

void LineMachine::handle_frames(Time now, Wall wall, LineActions& out) {
  bool activity = false;
  for (bool more = true; more;) {
    error_code ec;
    ws::FrameEvent ev = frames_.next(ec);
    if (ec) {
      // The gateway is told why before the line goes, as the protocol asks.
      std::uint16_t code = ec == websocket::error::bad_frame_payload ? 1007
                           : ec == websocket::error::message_too_big ? 1009
                                                                     : 1002;
      const char payload[] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
      write_close(std::string_view(payload, 2), now, out);
      end_reading(ec, out);
      break;
    }
    switch (ev.kind) {
      case ws::FrameEvent::Kind::None: more = false; break;
      case ws::FrameEvent::Kind::Message: {
        activity = true;
        last_activity_ = wall;
        heard_at_ = now;
        // After our close the gateway's data is no longer taken.
        if (close_sent_) break;
        LineAction deliver = act(LineAction::Kind::Deliver, holder_.value_or(ReaderRole::Io));
        deliver.text = ev.payload;
        if (!ev.text || ev.assembled) deliver.text = own_texts_.emplace_back(ev.text ? std::string(ev.payload) : utf8_lossy(ev.payload));
        if (logs(log::Level::Trace))
          log(log::Level::Trace, "received message = Text(" + std::to_string(deliver.text.size()) + " bytes)", out);
        out.push_back(deliver);
        break;
      }
      case ws::FrameEvent::Kind::Ping:
        activity = true;
        last_activity_ = wall;
        log(log::Level::Trace, "received ping = " + std::string(ev.payload), out);
        log(log::Level::Trace, "done ping", out);
        write_frame(ws::Opcode::Pong, ev.payload, out);
        break;
      case ws::FrameEvent::Kind::Pong:
        activity = true;
        last_activity_ = wall;
        log(log::Level::Trace, "received pong = " + std::string(ev.payload), out);
        if (phase_ == LinePhase::Stopping && ev.payload == kStopMarker) queue_close(now, out);
        break;
      case ws::FrameEvent::Kind::Close: {
        log(log::Level::Trace, "received close = " + std::string(ev.close_reason), out);
        if (!close_sent_) {
          // The gateway's close is answered with its own code and reason.
          std::string echo;
          if (ev.close_code) {
            echo.push_back(static_cast<char>(*ev.close_code >> 8));
            echo.push_back(static_cast<char>(*ev.close_code & 0xFF));
            echo.append(ev.close_reason);
          }
          write_close(echo, now, out);
        }
        // The closing handshake is complete: our side is shut once what we queued is out, and reading
        // ends, whether or not the gateway closes its TCP side after.
        shutdown_send_owed_ = true;
        if (output().empty()) shut_send(out);
        end_reading(websocket::error::closed, out);
        more = false;
        break;
      }
    }
  }
  if (activity) read_since_ping_ = true;
  // A frame after the ping settles an interval whose verdict was waiting for one; only as alive, so
  // that a missed pong is always signalled by the I/O thread's timer.
  if (activity && verdict_waits_ && pinging_ == Pinging::Interval && read_since_ping(last_activity_, ping_sent_))
    interval_ended(now, wall, out);
}

void LineMachine::end_reading(error_code ec, LineActions& out, LineEnd why) {
  if (phase_ == LinePhase::Ended) return;
  if (ec) {
    // A stream's failure may be the TLS library's own.
    const std::string text = tls_work::error_text(ec);
    if (ec == websocket::error::closed || ec == asio::error::operation_aborted || ec == asio::error::eof ||
        ec == asio::error::connection_reset || ec == beast::error::timeout) {
      log(log::Level::Debug, text, out);
    } else if (ec.category() == boost::system::system_category()) {
      log(log::Level::Debug, "WS IO Error for Chrome #" + chrome() + ": " + text, out);
    } else {
      log(log::Level::Debug, "Unhandled WebSocket error for Chrome #" + chrome() + ": " + text, out);
    }
  }
  phase_ = LinePhase::Ended;
  // Behind every text read before: the holder's own texts come first in this list; another thread's
  // are still being handed on, and the Shutdown waits for them.
  if (holder_ && !in_read_)
    shutdown_owed_ = why;
  else
    out.push_back(end_action(LineAction::Kind::Shutdown, why));
  for (ReaderRole r : {ReaderRole::Io, ReaderRole::Idle, ReaderRole::Caller})
    if (wanting_[index(r)]) out.push_back(act(LineAction::Kind::Wake, r));
  reassign(out);
  maybe_close(out);
}

// The socket goes once reading has ended, nobody holds what was read, no caller watches it, and our
// close is written (or found no room in time).
void LineMachine::maybe_close(LineActions& out) {
  if (phase_ != LinePhase::Ended || socket_gone_ || holder_ || wanting_[index(ReaderRole::Caller)]) return;
  if (close_unwritten() && !close_room_over_) return;
  socket_gone_ = true;
  out.push_back(act(LineAction::Kind::Close));
  // The I/O thread may be waiting for the socket to go before it ends.
  out.push_back(act(LineAction::Kind::Wake, ReaderRole::Io));
}

void LineMachine::socket_closed() {
  socket_gone_ = true;
  // Nothing is read or written any more: the buffers go now, not with the connection.
  std::string().swap(out_);
  forget_output();
  frames_.let_go();
  held_ = LineActions();
  held_at_ = 0;
  std::deque<std::string>().swap(own_texts_);
}

void LineMachine::forget_output() {
  out_.clear();
  out_pos_ = 0;
  kept_ = 0;
  pong_at_ = std::string::npos;
}

// ---- writing ----

// Frames go out in the order they are made; nothing follows our close.
void LineMachine::write_frame(ws::Opcode op, std::string_view payload, LineActions& out) {
  if (close_sent_ || write_failed_ || phase_ == LinePhase::Ended || socket_gone_) {
    if (op == ws::Opcode::Close)
      log(log::Level::Debug,
          "Couldn't shut down WS connection for SDK " + chrome() + ": the WebSocket session is already closed", out);
    return;
  }
  if (op == ws::Opcode::Pong) {
    // Only the newest ping needs its answer: a pong no write has taken a byte of gives way to it.
    if (pong_at_ != std::string::npos && pong_at_ >= out_pos_ + kept_) {
      std::string frame;
      ws::append_frame(frame, op, payload, config_.next_mask());
      out_.replace(pong_at_, pong_size_, frame);
      pong_size_ = frame.size();
      return;
    }
    pong_at_ = out_.size();
  }
  const std::size_t at = out_.size();
  ws::append_frame(out_, op, payload, config_.next_mask());
  if (op == ws::Opcode::Pong) pong_size_ = out_.size() - at;
  if (op == ws::Opcode::Close) close_sent_ = true;
  out.push_back(act(LineAction::Kind::Write));
}

void LineMachine::write_close(std::string_view payload, Time now, LineActions& out) {
  const bool before = close_sent_;
  write_frame(ws::Opcode::Close, payload, out);
  if (!before && close_sent_) {
    close_room_until_ = now + kCloseAnswerBound;
    limit_close_room_at_exit();
  }
}

// At a process's end the close of a stop gets room until shortly after its due time, no longer.
void LineMachine::limit_close_room_at_exit() {
  if (end_after_close_ && close_sent_ && close_due_)
    close_room_until_ = std::min(close_room_until_, *close_due_ + kExitCloseRoom);
}

void LineMachine::shut_send(LineActions& out) {
  shutdown_send_owed_ = false;
  out.push_back(act(LineAction::Kind::ShutdownSend));
}

Status LineMachine::send_text(std::string_view text, LineActions& out) {
  if (phase_ != LinePhase::Open) return Error::message("the WebSocket session is closed");
  write_frame(ws::Opcode::Text, text, out);
  return {};
}

void LineMachine::wrote(std::size_t n, LineActions& out) {
  out_pos_ += n;
  // The stream holds nothing back once a write went through.
  if (n > 0) kept_ = 0;
  if (out_pos_ < out_.size()) return;
  forget_output();
  if (shutdown_send_owed_ && !socket_gone_) shut_send(out);
  end_if_close_out(out);
  maybe_close(out);
}

void LineMachine::write_failed(error_code ec, LineActions& out) {
  const std::string text = tls_work::error_text(ec);
  if (close_sent_)
    log(log::Level::Debug, "Couldn't shut down WS connection for SDK " + chrome() + ": " + text, out);
  else
    log(log::Level::Debug, "a queued text frame could not be written: " + text, out);
  // A dead line shows as a read error; nothing more is written.
  write_failed_ = true;
  shutdown_send_owed_ = false;
  forget_output();
  maybe_close(out);
}

// ---- the end ----

void LineMachine::stop(Time now, LineActions& out) {
  log(log::Level::Trace, "Shutting down WebSocket connection for SDK " + chrome(), out);
  const bool was_open = phase_ == LinePhase::Open;
  stop_asked_ = true;
  if (!was_open)
    log(log::Level::Debug,
        "Couldn't shut down WS connection for SDK " + chrome() + ": the WebSocket session is already closed", out);
  // The ping schedule ends now rather than after its current interval.
  if (pinging_ != Pinging::Ended) ping_at_ = now;
  if (was_open) {
    // Once our close is out, whatever data follows is dropped, so the close waits for the answer to a
    // marked ping: everything the gateway sent before it saw the stop comes first.
    write_frame(ws::Opcode::Ping, kStopMarker, out);
    phase_ = LinePhase::Stopping;
    drain_deadline_ = now + config_.drain_bound;
    phase_deadline_ = std::min(now + kCloseAnswerBound, drain_deadline_);
    close_due_ = phase_deadline_;
  }
  if (holder_)
    stopped_owed_ = true;
  else
    out.push_back(act(LineAction::Kind::Stopped));
  out.push_back(act(LineAction::Kind::Wake, ReaderRole::Io));
}

void LineMachine::end_after_close(LineActions& out) {
  end_after_close_ = true;
  limit_close_room_at_exit();
  end_if_close_out(out);
  // The close's room now ends sooner, or has ended already: the I/O thread sleeps until the old time.
  if (exit_close_waits_for_room() || waiting_for_close_room()) out.push_back(act(LineAction::Kind::Wake, ReaderRole::Io));
}

void LineMachine::end_if_close_out(LineActions& out) {
  if (end_after_close_ && phase_ == LinePhase::Closing && !close_unwritten()) end_reading({}, out);
}

void LineMachine::queue_close(Time now, LineActions& out) {
  if (phase_ != LinePhase::Stopping) return;
  write_close({}, now, out);
  phase_ = LinePhase::Closing;
  phase_deadline_ = drain_deadline_;
  // Its deadline is kept by the I/O thread, which may be asleep until a later step.
  out.push_back(act(LineAction::Kind::Wake, ReaderRole::Io));
}

void LineMachine::timer_due(Time now, Wall wall, LineActions& out) {
  if (phase_ == LinePhase::Stopping && phase_deadline_ <= now) queue_close(now, out);
  if (exit_close_waits_for_room() && close_room_until_ <= now) {
    // The gateway takes nothing more: the close is given up with the socket.
    close_room_over_ = true;
    end_reading({}, out);
  }
  if (phase_ == LinePhase::Closing && phase_deadline_ <= now)
    end_reading(beast::error::timeout, out, LineEnd::DrainOver);
  if (auto silent_at = silence_deadline(); silent_at && *silent_at <= now) {
    silence_told_ = true;
    out.push_back(end_action(LineAction::Kind::GiveUp, LineEnd::Silent));
  }
  if (waiting_for_close_room() && close_room_until_ <= now) {
    close_room_over_ = true;
    maybe_close(out);
  }
  if (pinging_ != Pinging::Ended && ping_at_ <= now) {
    if (pinging_ == Pinging::FirstDelay)
      ping_cycle(now, wall, out);
    else
      interval_ended(now, wall, out);
  }
}

std::optional<LineMachine::Time> LineMachine::next_timer() const {
  std::optional<Time> at;
  if (pinging_ != Pinging::Ended) at = ping_at_;
  if ((phase_ == LinePhase::Stopping || phase_ == LinePhase::Closing) && (!at || phase_deadline_ < *at))
    at = phase_deadline_;
  if (auto silent_at = silence_deadline(); silent_at && (!at || *silent_at < *at)) at = silent_at;
  if ((waiting_for_close_room() || exit_close_waits_for_room()) && (!at || close_room_until_ < *at))
    at = close_room_until_;
  return at;
}

// Kept only while the line is open and nobody asked it to stop; a bound beyond the clock's range never
// comes due.
std::optional<LineMachine::Time> LineMachine::silence_deadline() const {
  if (!config_.silence_bound || silence_told_ || stop_asked_ || phase_ != LinePhase::Open) return std::nullopt;
  const auto bound = std::chrono::duration_cast<Time::duration>(*config_.silence_bound);
  if (bound > Time::max() - heard_at_) return std::nullopt;
  return heard_at_ + bound;
}

// ---- the ping schedule ----

void LineMachine::ping_cycle(Time now, Wall wall, LineActions& out) {
  if (stop_asked_) {
    log(log::Level::Info, "====stop ping pong schedule====", out);
    pinging_ = Pinging::Ended;
    return;
  }
  write_frame(ws::Opcode::Ping, {}, out);
  ping_sent_ = wall;
  read_since_ping_ = false;
  pinging_ = Pinging::Interval;
  verdict_waits_ = false;
  ping_at_ = now + config_.ping.pong_interval;
}

void LineMachine::interval_ended(Time now, Wall wall, LineActions& out) {
  if (stop_asked_) return ping_cycle(now, wall, out);
  using std::chrono::floor;
  using std::chrono::seconds;
  // An interval shorter than a second ends inside the ping's own second: a frame may still come in
  // that second, so the verdict waits for the first frame or the second's end instead of pinging on
  // at once (which would starve reading).
  const auto ping_second = floor<seconds>(ping_sent_);
  if (floor<seconds>(wall) == ping_second && !read_since_ping_) {
    verdict_waits_ = true;
    ping_at_ = now + (ping_second + seconds(1) - wall);
    return;
  }
  verdict_waits_ = false;
  auto verdict = schedule_.interval_ended(read_since_ping(last_activity_, ping_sent_));
  if (verdict == PingPongSchedule::Verdict::Alive) return ping_cycle(now, wall, out);
  out.push_back(act(LineAction::Kind::PongMissed));
  heard_at_ = now;
  if (verdict == PingPongSchedule::Verdict::PongMissed) return ping_cycle(now, wall, out);
  log(log::Level::Warn, "decide to be disconnect", out);
  out.push_back(end_action(LineAction::Kind::GiveUp, LineEnd::GaveUp));
  pinging_ = Pinging::Ended;
}

}  // namespace vorel::transport
