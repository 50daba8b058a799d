// Every way a line ends releases every thread that reads it: the idle reader, which has no deadline of
// its own, and a caller waiting for its reply. Each end is met by a receive side that hands it to a
// thread of its own, and by one that acts on it in place, on the thread that read it, as the real one
// does: there the reader that read the end is woken by nobody and must see it itself. Every reader is
// seen waiting before the end comes. The guards are generous safety nets, not timings.
#include "line_test_support.hpp"

using namespace vorel::line_test;

namespace {

enum class End {
  MissedPongs,      // the gateway answers no ping: the line is given up and stopped, then it answers again
  CloseFrame,       // the gateway's closing handshake
  TcpCut,           // the TCP connection goes without a close
  TlsCloseNotify,   // the TLS stream ends cleanly, with no WebSocket close
  TlsCut,           // the TCP connection under TLS goes, with no close_notify
  StopAnswered,     // our stop: the gateway answers the marked ping and the close
  StopUnanswered,   // our stop: the gateway answers nothing, so the drain bound ends reading
  CloseKeptOpen,    // the gateway's close frame, its TCP side kept open after it
  RefusedKeptOpen,  // a text the receive side refuses, the gateway's TCP side kept open after it
};

struct EndCase {
  End end;
  bool secure;
  bool with_caller;    // a caller waits for its reply besides the idle reader
  bool ends_in_place;  // the receive side acts on the end on the thread that tells it
};

std::string case_name(const ::testing::TestParamInfo<EndCase>& info) {
  static const char* const names[] = {"MissedPongs",  "CloseFrame",     "TcpCut",        "TlsCloseNotify", "TlsCut",
                                      "StopAnswered", "StopUnanswered", "CloseKeptOpen", "RefusedKeptOpen"};
  const EndCase& c = info.param;
  return std::string(names[static_cast<int>(c.end)]) + (c.secure ? "_wss" : "_ws") +
         (c.with_caller ? "_IdleAndCaller" : "_IdleAlone") + (c.ends_in_place ? "_EndsInPlace" : "");
}

// The gateway's close frame (normal closure), written as raw bytes so that its TCP side stays open.
const std::string kCloseFrame = server_frame(0x88, std::string_view("\x03\xe8", 2));

class LineEndReleasesReaders : public ::testing::TestWithParam<EndCase> {};

TEST_P(LineEndReleasesReaders, EveryWaitingThreadReturns) {
  const EndCase c = GetParam();
  std::atomic<std::thread::id> idle_id{};
  std::atomic<std::thread::id> caller_id{};
  // The test has seen its readers wait: the script may end the line.
  std::promise<void> arm;
  auto armed = arm.get_future().share();
  std::promise<void> release;
  auto released = release.get_future().share();
  Line line;
  if (c.end == End::MissedPongs) {
    line.settings.ping.first_ping_delay = 1ms;
    line.settings.ping.pong_interval = 100ms;
    line.settings.ping.missed_count = 1;
  }
  auto server = serve(c.secure, [&](Peer& peer) {
    peer.write(kFirstPush);
    // The idle reader reads, then the caller (whose call comes first) takes the reading over.
    if (push_until_read_by(peer, line.router, idle_id) < 0) return;
    std::string text;
    if (c.with_caller && (!peer.read(text) || push_until_read_by(peer, line.router, caller_id) < 0)) return;
    if (c.end == End::MissedPongs) {
      // Pushes keep the line alive until the test has seen its readers wait; the silence follows.
      for (int seq = 0; armed.wait_for(20ms) == std::future_status::timeout && seq < 3000; ++seq)
        peer.write(push_text(seq));
    } else if (armed.wait_for(60s) == std::future_status::timeout) {
      return;
    }
    switch (c.end) {
      case End::MissedPongs:
        // Silent until the line is given up; then reading answers the stop's ping and the close.
        if (!line.router.wait_for_shutdown(60s)) return;
        while (peer.read(text)) {
        }
        break;
      case End::CloseFrame: peer.close(); break;
      case End::TcpCut:
      case End::TlsCut: peer.drop(); break;
      case End::TlsCloseNotify: peer.end_tls(); break;
      case End::StopAnswered:
        while (peer.read(text)) {
        }
        break;
      case End::StopUnanswered:
        released.wait();
        peer.drop();
        break;
      case End::CloseKeptOpen:
        peer.raw(kCloseFrame);
        released.wait();
        peer.drop();
        break;
      case End::RefusedKeptOpen:
        peer.write(kRefusedPush);
        released.wait();
        peer.drop();
        break;
    }
  });
  std::atomic<bool> give_up{false};
  std::future<void> idle_done;
  std::future<ReplyResult> call;
  // However the test ends, even at a failed assertion, whatever still waits is let go before the
  // readers and the script are waited for.
  struct LetGo {
    std::function<void()> run;
    ~LetGo() { run(); }
  } let_go{[&] {
    give_up = true;
    if (line.conn) {
      line.conn->idle_reader()->nudge_idle();
      line.conn->shutdown_websocket();
    }
    line.registry->cancel_outstanding_calls();
    for (auto* p : {&arm, &release}) {
      try {
        p->set_value();
      } catch (const std::future_error&) {
      }
    }
  }};
  ASSERT_TRUE(line.open(server->url(c.secure ? "wss" : "ws"), c.ends_in_place));

  // Nothing but the line's end lets the idle reader go, until the test gives up on it.
  idle_done = std::async(std::launch::async, [&] {
    idle_id = std::this_thread::get_id();
    line.conn->idle_reader()->read_while_idle([&] { return give_up.load(); });
  });
  if (c.with_caller) {
    // The caller starts once the idle reader has read, so that it takes the reading over from it.
    while (line.router.read_on(idle_id.load()) == 0 && idle_done.wait_for(10ms) == std::future_status::timeout) {
    }
    call = std::async(std::launch::async, [&] {
      caller_id = std::this_thread::get_id();
      return line.call("1", 120s);
    });
    while (line.router.read_on(caller_id.load()) == 0 && call.wait_for(10ms) == std::future_status::timeout) {
    }
  } else {
    while (line.router.read_on(idle_id.load()) == 0 && idle_done.wait_for(10ms) == std::future_status::timeout) {
    }
  }
  // The readers wait now: only the end may let them go.
  ASSERT_EQ(idle_done.wait_for(0s), std::future_status::timeout) << "the idle reader returned before the end";
  if (c.with_caller) {
    ASSERT_EQ(call.wait_for(0s), std::future_status::timeout) << "the caller returned before the end";
  }
  arm.set_value();
  if (c.end == End::StopAnswered || c.end == End::StopUnanswered) line.conn->shutdown_websocket();

  EXPECT_EQ(idle_done.wait_for(10s), std::future_status::ready) << "the idle reader still waits";
  if (c.with_caller) {
    ASSERT_EQ(call.wait_for(10s), std::future_status::ready) << "the caller still waits";
    ReplyResult r = call.get();
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(is_connection_closed(r.error())) << r.error().text();
  }
  EXPECT_TRUE(line.conn->wait_until_finished(10s));
}

struct Row {
  End end;
  bool secure;
  bool with_caller;
};

constexpr Row kEnds[] = {
    {End::MissedPongs, false, false},    {End::MissedPongs, false, true},    {End::MissedPongs, true, false},
    {End::CloseFrame, false, false},     {End::CloseFrame, false, true},     {End::CloseFrame, true, false},
    {End::TcpCut, false, false},         {End::TcpCut, false, true},         {End::TlsCloseNotify, true, false},
    {End::TlsCloseNotify, true, true},   {End::TlsCut, true, false},         {End::TlsCut, true, true},
    {End::StopAnswered, false, false},   {End::StopAnswered, false, true},   {End::StopAnswered, true, false},
    {End::StopUnanswered, false, false}, {End::StopUnanswered, false, true}, {End::CloseKeptOpen, false, false},
    {End::CloseKeptOpen, false, true},   {End::CloseKeptOpen, true, true},   {End::RefusedKeptOpen, false, false},
    {End::RefusedKeptOpen, false, true}, {End::RefusedKeptOpen, true, true},
};

// Each end, met by a receive side that hands it on, then by one that acts on it in place.
std::vector<EndCase> both_sides() {
  std::vector<EndCase> out;
  for (bool in_place : {false, true})
    for (const Row& r : kEnds) out.push_back({r.end, r.secure, r.with_caller, in_place});
  return out;
}

INSTANTIATE_TEST_SUITE_P(EachEnd, LineEndReleasesReaders, ::testing::ValuesIn(both_sides()), case_name);

}  // namespace
