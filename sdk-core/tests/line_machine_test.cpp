// The line machine from tables: each script is a run of inputs and the actions each one must bring, with
// no socket, no thread and no sleep. Time is passed in; log lines are left out of the comparison.
#include "transport/line_machine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <boost/asio/error.hpp>
#include <functional>
#include <string>
#include <vector>

#include "server_frame.hpp"

using namespace vorel::transport;
using namespace std::chrono_literals;

namespace {

using Time = LineMachine::Time;
using Wall = LineMachine::Wall;

std::string text_frame(std::string_view t) { return server_frame(0x81, t); }
std::string ping_frame(std::string_view p) { return server_frame(0x89, p); }
std::string pong_frame(std::string_view p) { return server_frame(0x8A, p); }
std::string close_frame(std::uint16_t code, std::string_view reason) {
  return server_frame(0x88,
                      std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)} + std::string(reason));
}

const char* role_name(ReaderRole r) {
  switch (r) {
    case ReaderRole::Io: return "io";
    case ReaderRole::Idle: return "idle";
    case ReaderRole::Caller: return "caller";
  }
  return "?";
}

// Our frames as written (masked with key 0 here), one line each.
std::vector<std::string> written_frames(std::string_view bytes) {
  std::vector<std::string> out;
  while (bytes.size() >= 2) {
    const unsigned op = static_cast<unsigned char>(bytes[0]) & 0x0F;
    std::size_t len = static_cast<unsigned char>(bytes[1]) & 0x7F, at = 2;
    if (len == 126) {
      len = (static_cast<unsigned char>(bytes[2]) << 8) | static_cast<unsigned char>(bytes[3]);
      at = 4;
    }
    std::string payload(bytes.substr(at + 4, len));
    bytes.remove_prefix(at + 4 + len);
    switch (op) {
      case 1: out.push_back("write text:" + payload); break;
      case 8:
        out.push_back(payload.size() >= 2 ? "write close:" +
                                                std::to_string((static_cast<unsigned char>(payload[0]) << 8) |
                                                               static_cast<unsigned char>(payload[1])) +
                                                payload.substr(2)
                                          : "write close");
        break;
      case 9: out.push_back("write ping:" + payload); break;
      case 10: out.push_back("write pong:" + payload); break;
      default: out.push_back("write op " + std::to_string(op));
    }
  }
  return out;
}

// One line under test, with its clocks; `render` shows the actions of one input and carries out the
// socket's part as the connection would (everything written while the socket has room, the socket let
// go), then the changes of interest that the connection applies after the step to the sets of the I/O
// thread and the idle reader.
struct Line {
  explicit Line(PingSettings ping = quiet_pings(), std::string surplus = "",
                std::optional<std::chrono::nanoseconds> silence = std::nullopt)
      : m(config(ping, silence)) {
    LineActions a;
    m.start(now, wall, surplus, a);
    started = render(a);
  }

  static PingSettings pings(std::chrono::nanoseconds first, std::chrono::nanoseconds interval,
                            std::int64_t missed_count = PingSettings{}.missed_count) {
    PingSettings p;
    p.first_ping_delay = first;
    p.pong_interval = interval;
    p.missed_count = missed_count;
    return p;
  }
  static PingSettings quiet_pings() { return pings(1h, 1h); }
  static LineMachine::Config config(PingSettings ping, std::optional<std::chrono::nanoseconds> silence) {
    LineMachine::Config c;
    c.ping = ping;
    c.drain_bound = 4s;
    c.silence_bound = silence;
    return c;
  }

  // What the socket takes: everything, nothing, or nothing while it keeps what it was offered (TLS).
  enum class Room { All, None, NoneKept };

  // Everything waiting goes out (when the socket has room).
  void flush(LineActions& actions, std::vector<std::string>& out) {
    if (m.output().empty()) return;
    if (room != Room::All) return m.write_blocked(room == Room::NoneKept ? m.output().size() : 0);
    while (!m.output().empty()) {
      for (auto& f : written_frames(m.output())) out.push_back(f);
      m.wrote(m.output().size(), actions);
    }
  }

  std::vector<std::string> render(LineActions actions) {
    std::vector<std::string> out;
    bool written = false;
    for (std::size_t i = 0; i < actions.size(); ++i) {
      const LineAction a = actions[i];
      switch (a.kind) {
        case LineAction::Kind::Write:
          if (written) break;
          written = true;
          flush(actions, out);
          break;
        case LineAction::Kind::ShutdownSend: out.push_back("shutdown send"); break;
        case LineAction::Kind::Close:
          out.push_back("close");
          m.socket_closed();
          break;
        case LineAction::Kind::Wake: out.push_back(std::string("wake ") + role_name(a.role)); break;
        case LineAction::Kind::Log: break;
        case LineAction::Kind::Deliver:
          out.push_back(std::string("deliver(") + role_name(a.role) + ") " + std::string(a.text));
          delivered.emplace_back(a.text);
          break;
        case LineAction::Kind::PongMissed: out.push_back("pong missed"); break;
        case LineAction::Kind::GiveUp: out.push_back(a.why == LineEnd::Silent ? "give up: silent" : "give up"); break;
        case LineAction::Kind::Stopped: out.push_back("stopped"); break;
        case LineAction::Kind::Shutdown:
          out.push_back(a.why == LineEnd::DrainOver ? "shutdown: drain over" : "shutdown");
          m.shutdown_told();
          break;
      }
    }
    for (bool on : {false, true}) {
      for (ReaderRole r : {ReaderRole::Io, ReaderRole::Idle}) {
        auto& was = watching[static_cast<std::size_t>(r)];
        if (m.interest(r) != was && m.interest(r) == on) {
          was = on;
          out.push_back(std::string(on ? "watch " : "unwatch ") + role_name(r));
        }
      }
    }
    return out;
  }

  LineMachine m;
  Room room = Room::All;
  std::array<bool, kReaderRoles> watching{};
  Time now = Time{} + 1000h;
  // A quarter into a second, so that "the ping's second" has room on both sides.
  Wall wall = Wall{} + 1700000000s + 250ms;
  std::vector<std::string> started;
  std::vector<std::string> delivered;
};

using Lines = std::vector<std::string>;
using Input = std::function<Lines(Line&)>;

Input want(ReaderRole r) {
  return [r](Line& l) {
    LineActions a;
    bool ok = l.m.want_read(r, a);
    Lines out = l.render(a);
    if (!ok) out.insert(out.begin(), "refused");
    return out;
  };
}
Input leave(ReaderRole r) {
  return [r](Line& l) {
    LineActions a;
    l.m.stop_reading(r, a);
    return l.render(a);
  };
}
Input begin(ReaderRole r) {
  return [r](Line& l) { return Lines{l.m.begin_read(r) ? "may read" : "not its turn"}; };
}
Input read(std::string bytes) {
  return [bytes](Line& l) {
    LineActions a;
    l.m.bytes_read(bytes, l.now, l.wall, a);
    return l.render(a);
  };
}
// A whole turn of `r`: it may read, reads `bytes` and, when it got texts, hands them on.
Input turn(ReaderRole r, std::string bytes) {
  return [r, bytes](Line& l) {
    if (!l.m.begin_read(r)) return Lines{"not its turn"};
    LineActions a;
    l.m.bytes_read(bytes, l.now, l.wall, a);
    while (l.m.holding(r)) l.m.handed_on(r, true, a);
    return l.render(a);
  };
}
Input fail(boost::system::error_code ec) {
  return [ec](Line& l) {
    LineActions a;
    l.m.read_failed(ec, a);
    return l.render(a);
  };
}
Input handed(ReaderRole r, bool accepted = true) {
  return [r, accepted](Line& l) {
    LineActions a;
    l.m.handed_on(r, accepted, a);
    return l.render(a);
  };
}
Input send(std::string text) {
  return [text](Line& l) {
    LineActions a;
    vorel::Status st = l.m.send_text(text, a);
    Lines out = l.render(a);
    if (!st.ok()) out.insert(out.begin(), "refused: " + st.error().text());
    return out;
  };
}
Input stop() {
  return [](Line& l) {
    LineActions a;
    l.m.stop(l.now, a);
    return l.render(a);
  };
}
// The process is ending.
Input end_after_close() {
  return [](Line& l) {
    LineActions a;
    l.m.end_after_close(a);
    return l.render(a);
  };
}
// Time passes (both clocks), then the timer is looked at.
Input after(std::chrono::nanoseconds d) {
  return [d](Line& l) {
    l.now += d;
    l.wall += std::chrono::duration_cast<Wall::duration>(d);
    LineActions a;
    l.m.timer_due(l.now, l.wall, a);
    return l.render(a);
  };
}
// The socket has room again (what waits goes out) or has none.
Input room(bool has, bool kept = false) {
  return [has, kept](Line& l) {
    l.room = has ? Line::Room::All : kept ? Line::Room::NoneKept : Line::Room::None;
    LineActions a;
    Lines out;
    l.flush(a, out);
    for (auto& r : l.render(a)) out.push_back(r);
    return out;
  };
}
Input unwritten() {
  return [](Line& l) { return Lines{std::to_string(l.m.unwritten()) + " bytes wait"}; };
}
// When the I/O thread, woken now, would next look at the timer.
Input timer() {
  return [](Line& l) {
    auto at = l.m.next_timer();
    if (!at) return Lines{"no timer"};
    if (*at <= l.now) return Lines{"timer due"};
    return Lines{"timer in " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(*at - l.now).count()) + "ms"};
  };
}
Input state() {
  return [](Line& l) {
    const char* phase[] = {"open", "stopping", "closing", "ended"};
    std::string s = phase[static_cast<int>(l.m.phase())];
    s += l.m.watcher() ? std::string(", watcher ") + role_name(*l.m.watcher()) : ", no watcher";
    if (l.m.finished()) s += ", finished";
    return Lines{s};
  };
}

struct Step {
  Input input;
  Lines expect;
};

void play(Line& line, const std::vector<Step>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    EXPECT_EQ(steps[i].input(line), steps[i].expect);
  }
}

constexpr auto Io = ReaderRole::Io;
constexpr auto Idle = ReaderRole::Idle;
constexpr auto Caller = ReaderRole::Caller;

}  // namespace

TEST(LineMachine, TheGatewayClosesWhileACallerReads) {
  Line line;
  EXPECT_EQ(line.started, Lines{"watch io"});
  play(line, {
                 // A caller has no set of its own: it is told that its turn has come.
                 {want(Caller), {"wake caller", "unwatch io"}},
                 {begin(Caller), {"may read"}},
                 // The text before the close is handed on first; the close is echoed with its code and
                 // reason, and our side shut once the echo is out; the Shutdown follows the text.
                 {read(text_frame("a") + close_frame(1000, "bye") + text_frame("never")),
                  {"deliver(caller) a", "write close:1000bye", "shutdown send"}},
                 // The socket stays while the caller still polls it.
                 {handed(Caller), {"shutdown", "wake io", "wake caller"}},
                 {begin(Caller), {"not its turn"}},
                 {want(Idle), {"refused"}},
                 {leave(Caller), {"close", "wake io"}},
                 {send("late"), {"refused: the WebSocket session is closed"}},
                 {state(), {"ended, no watcher"}},
                 // The receive side shuts the line down: the ping schedule ends at once.
                 {stop(), {"stopped", "wake io"}},
                 {after(0s), {}},
                 {state(), {"ended, no watcher, finished"}},
             });
  EXPECT_EQ(line.delivered, Lines{"a"});
}

TEST(LineMachine, AStopClosesBehindTheAnswerToAMarkedPing) {
  Line line;
  play(line, {
                 {send("call"), {"write text:call"}},
                 {stop(), {"write ping:stop", "stopped", "wake io"}},
                 {send("late"), {"refused: the WebSocket session is closed"}},
                 {after(0s), {}},
                 // What the gateway sent before it saw the stop is still handed on; an unmarked pong
                 // changes nothing.
                 {turn(Io, text_frame("reply") + pong_frame("")), {"deliver(io) reply"}},
                 {turn(Io, pong_frame("stop")), {"write close", "wake io"}},
                 {state(), {"closing, watcher io"}},
                 // After our close the gateway's data is dropped; its close ends the line, unanswered.
                 {turn(Io, text_frame("after the close") + close_frame(1000, "")),
                  {"shutdown send", "shutdown", "wake io", "close", "wake io", "unwatch io"}},
                 {state(), {"ended, no watcher, finished"}},
             });
  EXPECT_EQ(line.delivered, Lines{"reply"});
}

// Our send side is shut only once the echo is out, and the socket is not let go before: the echo of a
// gateway that reads slowly still reaches it; one that never makes room is not waited for beyond the
// bound.
TEST(LineMachine, TheEchoOfTheGatewaysCloseIsWrittenBeforeTheSocketGoes) {
  Line slow;
  play(slow, {
                 {room(false), {}},
                 {turn(Io, close_frame(1001, "away")), {"shutdown", "wake io", "unwatch io"}},
                 {state(), {"ended, no watcher"}},
                 {after(1s), {}},
                 {room(true), {"write close:1001away", "shutdown send", "close", "wake io"}},
             });

  Line stuck;
  play(stuck, {
                  {room(false), {}},
                  {turn(Io, close_frame(1001, "away")), {"shutdown", "wake io", "unwatch io"}},
                  {after(1999ms), {}},
                  {after(1ms), {"close", "wake io"}},
              });

  // Our own close, answered while it still waits for room: the same.
  Line answered;
  play(answered, {
                     {stop(), {"write ping:stop", "stopped", "wake io"}},
                     {room(false), {}},
                     {turn(Io, pong_frame("stop")), {"wake io"}},
                     {turn(Io, close_frame(1000, "")), {"shutdown", "wake io", "unwatch io"}},
                     {room(true), {"write close", "shutdown send", "close", "wake io"}},
                 });
}

// Pings that come while the socket takes nothing leave one pong, the newest one, in the place of the
// first; the other frames keep their order. A pong the stream kept bytes of (a TLS record) stays as it
// was, and the one behind it is replaced.
TEST(LineMachine, PingsWhileTheSocketIsFullLeaveOnePong) {
  Line plain;
  play(plain, {
                  {room(false), {}},
                  {turn(Io, ping_frame("1")), {}},
                  {send("call"), {}},
                  {turn(Io, ping_frame("2") + ping_frame("3")), {}},
                  {turn(Io, ping_frame("4")), {}},
                  {unwritten(), {"17 bytes wait"}},  // a pong of 1 byte and a text of 4, with 6 bytes of header each
                  {room(true), {"write pong:4", "write text:call"}},
                  {turn(Io, ping_frame("5")), {"write pong:5"}},
              });

  Line tls;
  play(tls, {
                {room(false, /*kept=*/true), {}},
                {turn(Io, ping_frame("1")), {}},
                {turn(Io, ping_frame("2")), {}},
                {send("call"), {}},
                {turn(Io, ping_frame("3")), {}},
                {room(true), {"write pong:1", "write pong:3", "write text:call"}},
            });
}

TEST(LineMachine, AGatewayThatAnswersNothingIsNotWaitedForBeyondTheBounds) {
  Line line;
  play(line, {
                 {stop(), {"write ping:stop", "stopped", "wake io"}},
                 {after(0s), {}},
                 {after(1999ms), {}},
                 // No pong within the bound: the close goes anyway.
                 {after(1ms), {"write close", "wake io"}},
                 // No answer to it either: reading ends with the drain bound, four seconds after the stop.
                 {after(1999ms), {}},
                 {after(1ms), {"shutdown: drain over", "wake io", "close", "wake io", "unwatch io"}},
                 {state(), {"ended, no watcher, finished"}},
             });
}

// An ending process waits for no answer to its close: reading ends once the close is out, whether it
// went already, goes at the marked ping's answer, or at the bound; a line that is open is not touched.
TEST(LineMachine, AnEndingProcessEndsReadingOnceTheCloseIsOut) {
  Line closing;
  play(closing, {
                    {stop(), {"write ping:stop", "stopped", "wake io"}},
                    {turn(Io, pong_frame("stop")), {"write close", "wake io"}},
                    {end_after_close(), {"shutdown", "wake io", "close", "wake io", "unwatch io"}},
                    {after(0s), {}},
                    {state(), {"ended, no watcher, finished"}},
                });
  Line answered;
  play(answered, {
                     {stop(), {"write ping:stop", "stopped", "wake io"}},
                     {end_after_close(), {}},
                     {turn(Io, pong_frame("stop")),
                      {"write close", "wake io", "shutdown", "wake io", "close", "wake io", "unwatch io"}},
                 });
  Line silent;
  play(silent, {
                   {stop(), {"write ping:stop", "stopped", "wake io"}},
                   {end_after_close(), {}},
                   {after(1999ms), {}},
                   {after(1ms), {"write close", "wake io", "shutdown", "wake io", "close", "wake io", "unwatch io"}},
               });
  Line full;
  play(full,
       {
           {room(false), {}},
           {stop(), {"stopped", "wake io"}},
           {end_after_close(), {}},
           {after(2s), {"wake io"}},
           {state(), {"closing, watcher io"}},
           // The close waited for room: reading ends once it is out.
           {room(true), {"write ping:stop", "write close", "shutdown", "wake io", "close", "wake io", "unwatch io"}},
       });
  // A gateway that stopped reading: the close finds no room, and is given up shortly after its due time
  // with the socket; nothing waits for the drain bound.
  Line stuck;
  play(stuck, {
                  {room(false), {}},
                  {stop(), {"stopped", "wake io"}},
                  {end_after_close(), {}},
                  {after(2s), {"wake io"}},
                  {after(99ms), {}},
                  {after(1ms), {"shutdown", "wake io", "close", "wake io", "unwatch io"}},
                  {state(), {"ended, no watcher, finished"}},
              });
  // Stopped before the process ends, likewise: the close's due time is the stop's. The I/O thread, asleep
  // until the close's room outside an exit (two seconds on), is woken to look at the sooner end.
  Line stopped_before;
  play(stopped_before, {
                           {room(false), {}},
                           {stop(), {"stopped", "wake io"}},
                           {after(2s), {"wake io"}},
                           {timer(), {"timer in 2000ms"}},
                           {end_after_close(), {"wake io"}},
                           {timer(), {"timer in 100ms"}},
                           {after(99ms), {}},
                           {after(1ms), {"shutdown", "wake io", "close", "wake io", "unwatch io"}},
                       });
  // Stopped longer before than that: the close is given up as soon as the woken thread looks.
  for (auto since : {500ms, 1500ms}) {
    SCOPED_TRACE(std::to_string(since.count()) + "ms past the close's due time");
    Line stopped_long_before;
    play(stopped_long_before, {
                                  {room(false), {}},
                                  {stop(), {"stopped", "wake io"}},
                                  {after(2s), {"wake io"}},
                                  {after(since), {}},
                                  {end_after_close(), {"wake io"}},
                                  {timer(), {"timer due"}},
                                  {after(0s), {"shutdown", "wake io", "close", "wake io", "unwatch io"}},
                                  {state(), {"ended, no watcher, finished"}},
                              });
  }
  Line open;
  play(open, {
                 {end_after_close(), {}},
                 {state(), {"open, watcher io"}},
             });
}

TEST(LineMachine, AProtocolFaultInWhatCameWithTheHandshakeEndsTheLineAtTheFirstRead) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* close;
  };
  const Case cases[] = {
      {"a masked frame", std::string("\x81\x82\x00\x00\x00\x00{}", 8), "write close:1002"},
      {"text that is not UTF-8", text_frame("\xC0\xAF"), "write close:1007"},
      {"a message over the limit", std::string("\x81\x7f\x00\x00\x00\x00\x01\x00\x00\x01", 10), "write close:1009"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A text before the fault is handed on; nothing behind it is read.
    Line line(Line::quiet_pings(), text_frame("first") + c.bytes + text_frame("behind"));
    play(line, {
                   {begin(Io), {"may read"}},
                   {read(""), {"deliver(io) first", c.close, "unwatch io"}},
                   {handed(Io), {"shutdown", "wake io", "close", "wake io"}},
               });
    EXPECT_EQ(line.delivered, Lines{"first"});
  }
}

TEST(LineMachine, TheReaderRoleGoesToTheHighestThreadThatWantsIt) {
  Line line;
  play(line, {
                 {want(Idle), {"unwatch io", "watch idle"}},
                 {want(Caller), {"wake caller", "unwatch idle"}},
                 {want(Caller), {"refused"}},
                 {begin(Idle), {"not its turn"}},
                 {turn(Caller, text_frame("reply")), {"deliver(caller) reply"}},
                 {leave(Caller), {"watch idle"}},
                 {turn(Idle, text_frame("push")), {"deliver(idle) push"}},
                 // The idle thread keeps its interest between idle spells.
                 {leave(Idle), {"watch io"}},
                 {want(Idle), {"unwatch io"}},
                 {leave(Idle), {"watch io"}},
                 {want(Caller), {"wake caller", "unwatch io"}},
                 {leave(Caller), {"watch io"}},
                 {turn(Io, text_frame("late push")), {"deliver(io) late push"}},
             });
}

TEST(LineMachine, AReaderThatHoldsWhatItReadKeepsTheOthersWaitingInWireOrder) {
  Line line;
  play(line, {
                 {begin(Io), {"may read"}},
                 // The texts are handed on one a step.
                 {read(text_frame("1") + text_frame("2") + text_frame("3").substr(0, 2)), {"deliver(io) 1"}},
                 // A caller comes while the I/O thread hands its texts on: it waits for its turn,
                 // and nobody reads meanwhile, so that "3" cannot overtake "1" and "2".
                 {want(Caller), {}},
                 {begin(Caller), {"not its turn"}},
                 {begin(Io), {"not its turn"}},
                 {handed(Io), {"deliver(io) 2"}},
                 {begin(Caller), {"not its turn"}},
                 {handed(Io), {"wake caller", "unwatch io"}},
                 {begin(Caller), {"may read"}},
                 {read(text_frame("3").substr(2) + text_frame("4")), {"deliver(caller) 3"}},
                 {handed(Caller), {"deliver(caller) 4"}},
                 {handed(Caller), {}},
             });
  EXPECT_EQ(line.delivered, (Lines{"1", "2", "3", "4"}));
}

// Texts are handed on as views of the machine's own bytes: two messages assembled from fragments and a
// binary one (read as UTF-8) in one read each stay whole until their hand-on.
TEST(LineMachine, TextsOfOneReadStayWholeUntilHandedOn) {
  Line line;
  const std::string first(300, 'a'), second(200, 'b');
  play(line, {
                 {begin(Io), {"may read"}},
                 {read(server_frame(0x01, first.substr(0, 100)) + server_frame(0x80, first.substr(100)) +
                       server_frame(0x01, second.substr(0, 50)) + ping_frame("p") +
                       server_frame(0x80, second.substr(50)) + server_frame(0x82, "\xFF!") + text_frame("plain")),
                  {"deliver(io) " + first, "write pong:p"}},
                 {handed(Io), {"deliver(io) " + second}},
                 {handed(Io), {"deliver(io) \xEF\xBF\xBD!"}},
                 {handed(Io), {"deliver(io) plain"}},
                 {handed(Io), {}},
             });
}

TEST(LineMachine, TheEndOfTheLineWaitsForTheTextsBeingHandedOn) {
  Line line;
  play(line, {
                 {want(Idle), {"unwatch io", "watch idle"}},
                 {begin(Idle), {"may read"}},
                 {read(text_frame("push")), {"deliver(idle) push"}},
                 // The stop and then the closing deadline come while the push is on its way: what
                 // follows each waits for it.
                 {stop(), {"write ping:stop", "wake io"}},
                 {after(2s), {"write close", "wake io"}},
                 {after(2s), {"wake io", "wake idle", "unwatch idle"}},
                 {handed(Idle), {"stopped", "shutdown: drain over", "close", "wake io"}},
             });
}

TEST(LineMachine, AFloodNeverKeepsAWaitingCallerFromItsTurn) {
  Line line;
  std::string chunk;
  for (int i = 0; i < 100; ++i) chunk += text_frame("push");
  // The I/O thread reads chunk after chunk; between two of them the caller's turn comes.
  play(line, {{begin(Io), {"may read"}}, {read(chunk), {"deliver(io) push"}}, {want(Caller), {}}});
  for (int i = 1; i < 100; ++i) play(line, {{handed(Io), {"deliver(io) push"}}});
  play(line,
       {
           {handed(Io), {"wake caller", "unwatch io"}},
           {begin(Io), {"not its turn"}},
           {turn(Caller, text_frame("push") + text_frame("reply")), {"deliver(caller) push", "deliver(caller) reply"}},
           {leave(Caller), {"watch io"}},
       });
}

// The receive side takes no more: the texts read behind the refused one are never handed on, whatever
// came with them (a ping is still answered), and reading ends.
TEST(LineMachine, ARefusedTextEndsReadingBehindIt) {
  Line line;
  play(line, {
                 {begin(Io), {"may read"}},
                 {read(text_frame("a") + text_frame("b") + ping_frame("p") + text_frame("c")),
                  {"deliver(io) a", "write pong:p"}},
                 {handed(Io), {"deliver(io) b"}},
                 {handed(Io, /*accepted=*/false), {"shutdown", "wake io", "close", "wake io", "unwatch io"}},
                 {begin(Io), {"not its turn"}},
             });
  EXPECT_EQ(line.delivered, (Lines{"a", "b"}));
}

TEST(LineMachine, ABrokenLineEndsReadingOnceAndWritesNothingMore) {
  Line line;
  play(line, {
                 {want(Caller), {"wake caller", "unwatch io"}},
                 {begin(Caller), {"may read"}},
                 {fail(boost::asio::error::connection_reset), {"shutdown", "wake io", "wake caller"}},
                 {fail(boost::asio::error::eof), {}},
                 {stop(), {"stopped", "wake io"}},
                 {leave(Caller), {"close", "wake io"}},
             });
}

TEST(LineMachine, PingsAndAnsweredPings) {
  Line line(Line::pings(2s, 30s, 2));
  play(line, {
                 {after(1999ms), {}},
                 {after(1ms), {"write ping:"}},
                 // A ping from the gateway is answered with its payload and counts as life.
                 {turn(Io, ping_frame("are you there")), {"write pong:are you there"}},
                 {after(30s), {"write ping:"}},
                 {after(30s), {"pong missed", "write ping:"}},
                 {after(30s), {"pong missed", "give up"}},
                 // Reading goes on until the receive side shuts the line down.
                 {turn(Io, text_frame("still read")), {"deliver(io) still read"}},
             });
}

TEST(LineMachine, MissedPongCounts) {
  struct Case {
    std::int64_t missed_count;
    Lines fourth_interval;
  };
  const Case cases[] = {
      {0, {"pong missed", "write ping:"}},
      {-1, {"pong missed", "write ping:"}},
      {1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missed_count);
    Line line(Line::pings(2s, 30s, c.missed_count));
    play(line, {{after(2s), {"write ping:"}}});
    if (c.missed_count == 1) {
      play(line, {{after(30s), {"pong missed", "give up"}}, {after(30s), c.fourth_interval}});
    } else {
      for (int i = 0; i < 3; ++i) play(line, {{after(30s), {"pong missed", "write ping:"}}});
    }
  }
}

// With no pause between cycles, a cycle whose interval ends inside the ping's second waits for the
// first frame (its pong, usually) or the second's end: answered pings never count as missed, and the
// schedule never runs ahead of reading.
TEST(LineMachine, AZeroIntervalPingsOnceEachAnswerAndMissesOnlySilentSeconds) {
  Line line(Line::pings(0s, 0s, 0));
  play(line, {
                 {after(0s), {"write ping:"}},
                 {after(0s), {}},
                 {after(100us), {}},
                 {turn(Io, pong_frame("")), {"write ping:"}},
                 {after(0s), {}},
                 {turn(Io, pong_frame("")), {"write ping:"}},
                 {after(749ms), {}},
                 // Nothing since that ping, but its second had a frame: alive.
                 {after(1ms), {"write ping:"}},
                 {after(0s), {}},
                 {after(998ms), {}},
                 // A whole second without a frame: one pong missed, then the next cycle.
                 {after(2ms), {"pong missed", "write ping:"}},
                 {turn(Io, text_frame("push")), {"deliver(io) push"}},
                 {after(0s), {"write ping:"}},
             });
}

// The silence bound counts from the last text or missed pong; pings and pongs alone do not keep the
// line, and a stopped line is not given up for silence.
TEST(LineMachine, OnlyALineSilentForTheWholeBoundIsGivenUp) {
  Line line(Line::pings(250ms, 1h), "", 400ms);
  play(line, {
                 {after(250ms), {"write ping:"}},
                 {turn(Io, text_frame("push") + pong_frame("")), {"deliver(io) push"}},
                 {after(399ms), {}},
                 {turn(Io, pong_frame("") + ping_frame("")), {"write pong:"}},
                 {after(1ms), {"give up: silent"}},
                 {after(400ms), {}},
             });

  Line stopped(Line::quiet_pings(), "", 400ms);
  play(stopped, {
                    {after(399ms), {}},
                    {stop(), {"write ping:stop", "stopped", "wake io"}},
                    {after(1ms), {}},
                    {after(1998ms), {}},
                    {after(1ms), {"write close", "wake io"}},
                });
}

// The connection gives the lowest level it writes: the machine makes no line below it.
TEST(LineMachine, MakesLogLinesFromTheLevelItIsGiven) {
  struct Case {
    std::optional<vorel::log::Level> level;
    std::size_t lines;
  };
  // A read of one text makes one trace line; the start, one trace and one info line.
  const Case cases[] = {{vorel::log::Level::Trace, 3}, {vorel::log::Level::Info, 1}, {std::nullopt, 0}};
  for (const auto& c : cases) {
    LineMachine::Config config;
    config.ping.first_ping_delay = config.ping.pong_interval = 1h;
    config.log_level = c.level;
    LineMachine m(config);
    LineActions a;
    m.start(Time{}, Wall{}, text_frame("t"), a);
    ASSERT_TRUE(m.begin_read(ReaderRole::Io));
    m.bytes_read(0, Time{}, Wall{}, a);
    EXPECT_EQ(std::count_if(a.begin(), a.end(), [](const LineAction& x) { return x.kind == LineAction::Kind::Log; }),
              static_cast<std::ptrdiff_t>(c.lines));
  }
}
