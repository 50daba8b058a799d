// Every way a line ends releases every thread that reads it: the idle reader, which has no deadline of
// its own, and a caller waiting for its reply. The guards are generous safety nets, not timings.
#include "line_test_support.hpp"

using namespace vorel::line_test;

namespace {

enum class End {
  MissedPongs,     // the gateway answers no ping: the line is given up and stopped, then it answers again
  CloseFrame,      // the gateway's closing handshake
  TcpCut,          // the TCP connection goes without a close
  TlsCloseNotify,  // the TLS stream ends cleanly, with no WebSocket close
  TlsCut,          // the TCP connection under TLS goes, with no close_notify
  StopAnswered,    // our stop: the gateway answers the marked ping and the close
  StopUnanswered,  // our stop: the gateway answers nothing, so the drain bound ends reading
};

struct EndCase {
  End end;
  bool secure;
  bool with_caller;  // a caller waits for its reply besides the idle reader
};

std::string case_name(const ::testing::TestParamInfo<EndCase>& info) {
  static const char* const names[] = {"MissedPongs", "CloseFrame",   "TcpCut",        "TlsCloseNotify",
                                      "TlsCut",      "StopAnswered", "StopUnanswered"};
  const EndCase& c = info.param;
  return std::string(names[static_cast<int>(c.end)]) + (c.secure ? "_wss" : "_ws") +
         (c.with_caller ? "_IdleAndCaller" : "_IdleAlone");
}

class LineEndReleasesReaders : public ::testing::TestWithParam<EndCase> {};

TEST_P(LineEndReleasesReaders, EveryWaitingThreadReturns) {
  const EndCase c = GetParam();
  std::atomic<std::thread::id> idle_id{};
  std::atomic<std::thread::id> caller_id{};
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
    }
  });
  ASSERT_TRUE(line.open(server->url(c.secure ? "wss" : "ws")));

  // Nothing but the line's end lets the idle reader go, until the test gives up on it.
  std::atomic<bool> give_up{false};
  auto idle_done = std::async(std::launch::async, [&] {
    idle_id = std::this_thread::get_id();
    line.conn->idle_reader()->read_while_idle([&] { return give_up.load(); });
  });
  std::future<ReplyResult> call;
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
  if (c.end == End::StopAnswered || c.end == End::StopUnanswered) line.conn->shutdown_websocket();

  EXPECT_EQ(idle_done.wait_for(10s), std::future_status::ready) << "the idle reader still waits";
  if (c.with_caller) {
    ASSERT_EQ(call.wait_for(10s), std::future_status::ready) << "the caller still waits";
    ReplyResult r = call.get();
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(is_connection_closed(r.error())) << r.error().text();
  }
  EXPECT_TRUE(line.conn->wait_until_finished(10s));
  release.set_value();
  give_up = true;
  line.conn->idle_reader()->nudge_idle();
}

constexpr EndCase kEnds[] = {
    {End::MissedPongs, false, false},    {End::MissedPongs, false, true},    {End::MissedPongs, true, false},
    {End::CloseFrame, false, false},     {End::CloseFrame, false, true},     {End::CloseFrame, true, false},
    {End::TcpCut, false, false},         {End::TcpCut, false, true},         {End::TlsCloseNotify, true, false},
    {End::TlsCloseNotify, true, true},   {End::TlsCut, true, false},         {End::TlsCut, true, true},
    {End::StopAnswered, false, false},   {End::StopAnswered, false, true},   {End::StopAnswered, true, false},
    {End::StopUnanswered, false, false}, {End::StopUnanswered, false, true},
};

INSTANTIATE_TEST_SUITE_P(EachEnd, LineEndReleasesReaders, ::testing::ValuesIn(kEnds), case_name);

}  // namespace
