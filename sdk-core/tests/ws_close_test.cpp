// How the line ends: the gateway closing or dropping it, a protocol fault, our stop, while a caller
// waits or reads.
#include <unistd.h>

#include <cstdlib>

#include "line_test_support.hpp"
#include "transport/closing_lines.hpp"

using namespace vorel::line_test;

TEST(WebSocketConnection, DisconnectMidCallEndsTheWaitWithConnectionClosed) {
  TestServer server(ws_handler([](Peer& peer) {
    std::string text;
    if (peer.read(text)) peer.drop();
  }));
  auto registry = WaitingCallRegistry::create();
  auto [tx, rx] = make_channel<TransportMessage>();
  auto conn = connect_websocket(server.url("ws"), std::nullopt, channel_side(std::move(tx)), quiet());
  ASSERT_TRUE(conn.ok()) << conn.error().text();
  {
    Router router(std::move(rx), registry);
    router.connection = *conn;
    PendingReply pending = registry->register_call("0");
    ASSERT_TRUE((*conn)->send_text(method_call_text(build_request_header("0", "SetXBFTXOrd", "ICPXBF"), {})).ok());
    // Years of deadline: only the end of the line can end this wait.
    ReplyResult r = pending.wait_for(100000000s);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "Unable to make method calls because underlying connection is closed");
  }
  EXPECT_EQ(registry->waiting_calls(), 0u);
  // The line is gone: nothing more is taken, and the I/O thread has ended.
  EXPECT_FALSE((*conn)->send_text("x").ok());
  EXPECT_TRUE((*conn)->wait_until_finished(10s));
}

TEST(WebSocketConnection, GatewayCloseFrameEndsTheReaderOnce) {
  TestServer server(ws_handler([](Peer& peer) {
    peer.write(R"({"_c":"c","_t":"p.XBFTXFIL","U":"u"}{})");
    peer.close();
  }));
  auto [tx, rx] = make_channel<TransportMessage>();
  auto conn = connect_websocket(server.url("ws"), std::nullopt, channel_side(std::move(tx)), quiet());
  ASSERT_TRUE(conn.ok()) << conn.error().text();
  EXPECT_EQ(next(rx).kind, TransportMessage::Kind::Text);
  EXPECT_EQ(next(rx).kind, TransportMessage::Kind::Shutdown);
  // The receive side shuts down as it ends; on a closed session that only logs.
  (*conn)->shutdown_websocket();
  EXPECT_TRUE((*conn)->wait_until_finished(10s));
  TransportMessage none;
  EXPECT_EQ(rx.recv_for(none, 0s), RecvStatus::Disconnected);
}

TEST(WebSocketConnectionReading, TheGatewayEndingTheLineEndsAReadingCaller) {
  for (bool secure : {false, true}) {
    for (bool drop : {false, true}) {
      SCOPED_TRACE(std::string(secure ? "wss" : "ws") + (drop ? ", TCP dropped" : ", close frame"));
      std::atomic<std::thread::id> caller{};
      Line line;
      auto server = serve(secure, [&](Peer& peer) {
        peer.write(kFirstPush);
        std::string text;
        if (!peer.read(text)) return;
        if (push_until_read_by(peer, line.router, caller) < 0) return;
        if (drop) {
          peer.drop();
          return;
        }
        peer.close();
      });
      ASSERT_TRUE(line.open(server->url(secure ? "wss" : "ws")));

      ReplyResult r = line.call_on_a_thread(caller, "1", 120s);
      ASSERT_FALSE(r.ok());
      EXPECT_TRUE(is_connection_closed(r.error())) << r.error().text();
      EXPECT_EQ(line.registry->waiting_calls(), 0u);
      EXPECT_TRUE(line.conn->wait_until_finished(30s));
      EXPECT_FALSE(line.conn->send_text("late").ok());
      EXPECT_EQ(line.router.finish(), 1);
    }
  }
}

TEST(WebSocketConnectionReading, AProtocolFaultEndsTheLineWhileACallerReads) {
  struct Case {
    const char* what;
    std::function<std::string(const std::string& call)> bytes;
  };
  const std::string length_over_limit = std::string("\x81\x7f\x00\x00\x00\x00\x01\x00\x00\x01", 10);
  const Case cases[] = {
      {"a text reply that is not UTF-8",
       [](const std::string& call) {
         return server_frame(0x81, reply_to(call, std::string(R"(,"raw":"a)") + "\xC0\xAF" + "\""));
       }},
      {"a text reply whose fragments end inside a character",
       [](const std::string& call) {
         std::string reply = reply_to(call, R"(,"raw":")");
         return server_frame(0x01, reply) + server_frame(0x80, "\xE2\x82");
       }},
      {"a message over the limit, by its length alone", [&](const std::string&) { return length_over_limit; }},
      {"a masked frame", [](const std::string&) { return std::string("\x81\x82\x00\x00\x00\x00{}", 8); }},
      {"a reserved bit", [](const std::string& call) { return server_frame(0xC1, reply_to(call)); }},
      {"an unknown opcode", [](const std::string&) { return server_frame(0x83, "x"); }},
      {"a data frame inside a message",
       [](const std::string& call) { return server_frame(0x01, "{") + server_frame(0x81, reply_to(call)); }},
      {"a close code never sent", [](const std::string&) { return server_frame(0x88, "\x03\xED"); }},
  };
  for (bool secure : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(secure ? "wss, " : "ws, ") + c.what);
      std::atomic<std::thread::id> caller{};
      std::promise<bool> line_gone;
      Line line;
      auto server = serve(secure, [&](Peer& peer) {
        peer.write(kFirstPush);
        std::string call, text;
        if (!peer.read(call) || push_until_read_by(peer, line.router, caller) < 0) return;
        peer.raw(c.bytes(call));
        // Never taken: the line ends at the fault.
        peer.write(push_text(-1));
        peer.write(reply_to(call));
        line_gone.set_value(!peer.read(text));
      });
      ASSERT_TRUE(line.open(server->url(secure ? "wss" : "ws")));

      ReplyResult r = line.call_on_a_thread(caller, "1", 60s);
      ASSERT_FALSE(r.ok());
      EXPECT_TRUE(is_connection_closed(r.error())) << r.error().text();
      // The connection lets the socket go: the gateway sees its end.
      EXPECT_TRUE(line_gone.get_future().get());
      EXPECT_TRUE(line.conn->wait_until_finished(30s));
      EXPECT_FALSE(line.conn->send_text("late").ok());
      EXPECT_EQ(line.router.finish(), 1);
      std::vector<std::string> pushes = line.router.others();
      ASSERT_FALSE(pushes.empty());
      EXPECT_NE(pushes.back(), push_text(-1));
    }
  }
}

TEST(WebSocketConnectionReading, AStopWhileACallerReadsStillDeliversWhatCameBeforeIt) {
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "wss" : "ws");
    std::atomic<std::thread::id> caller{};
    std::promise<void> caller_reads, stopped;
    auto stopped_at = stopped.get_future().share();
    std::promise<bool> peer_closed;
    Line line;
    auto server = serve(secure, [&](Peer& peer) {
      peer.write(kFirstPush);
      std::string call, text;
      if (!peer.read(call) || push_until_read_by(peer, line.router, caller) < 0) return;
      caller_reads.set_value();
      // The reply leaves before the gateway reads the stop: it must still reach its caller.
      stopped_at.wait();
      peer.write(reply_to(call));
      bool more = false;
      while (peer.read(text)) more = true;
      peer_closed.set_value(!more);
    });
    ASSERT_TRUE(line.open(server->url(secure ? "wss" : "ws")));

    std::promise<ReplyResult> result;
    std::thread waiting([&] {
      caller = std::this_thread::get_id();
      result.set_value(line.call("1", 60s));
    });
    caller_reads.get_future().wait();
    line.conn->shutdown_websocket();
    stopped.set_value();
    ReplyResult r = result.get_future().get();
    waiting.join();
    EXPECT_EQ(outcome(r), "echo 1");
    // The closing handshake ended the line: nothing was sent after the stop.
    EXPECT_TRUE(peer_closed.get_future().get());
    EXPECT_TRUE(line.conn->wait_until_finished(30s));
    EXPECT_EQ(line.router.finish(), 1);
  }
}

// The close frame ends reading on the caller's thread even though the gateway keeps its TCP side open;
// the session still finishes (the I/O thread is told).
TEST(WebSocketConnectionReading, AGatewayCloseWithoutItsTcpCloseStillEndsTheLineWhileACallerReads) {
  std::atomic<std::thread::id> caller{};
  std::promise<void> release;
  auto released = release.get_future().share();
  Line line;
  TestServer server(ws_handler([&](Peer& peer) {
    peer.write(kFirstPush);
    std::string call;
    if (!peer.read(call) || push_until_read_by(peer, line.router, caller) < 0) return;
    // A close frame, then silence with the TCP connection left open.
    peer.raw(server_frame(0x88, std::string("\x03\xE8", 2)));
    released.wait();
  }));
  ASSERT_TRUE(line.open(server.url("ws")));

  // The close frame ends the line, and with it the call.
  ReplyResult r = line.call_on_a_thread(caller, "1", 45s);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(is_connection_closed(r.error())) << r.error().text();
  EXPECT_TRUE(line.conn->wait_until_finished(30s));
  release.set_value();
  EXPECT_EQ(line.router.finish(), 1);
}

// A process that ends waits for a stopped line until its thread has let go of the line, not only until
// its close has gone out: the thread reads the gateway's answer after that, and must not be using the
// TLS library while the exit's clean-up takes it down.
TEST(WebSocketConnection, AnExitWaitsForAStoppedLineUntilItsThreadHasEnded) {
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "wss" : "ws");
    auto server = serve(secure, [](Peer& peer) {
      peer.on_close = [] { std::this_thread::sleep_for(300ms); };
      std::string text;
      while (peer.read(text)) {
      }
    });
    Line line;
    ASSERT_TRUE(line.connect(server->url(secure ? "wss" : "ws")));
    line.conn->shutdown_websocket();
    vorel::transport::closing_lines::wait_for_all();
    EXPECT_TRUE(line.conn->wait_until_finished(0s));
  }
}

// A line stopped long before the process ends is due already when the exit begins, and the exit has just
// woken it to give up its close: the wait still lasts until its thread lets go, bounded from its start.
TEST(WebSocketConnection, AnExitWaitsForALineDueLongBeforeUntilItsThreadHasEnded) {
  namespace closing_lines = vorel::transport::closing_lines;
  const auto key = closing_lines::new_key();
  closing_lines::add(key, closing_lines::Clock::now() - 10s);
  std::atomic<bool> let_go{false};
  std::thread line_thread([&] {
    std::this_thread::sleep_for(300ms);
    let_go = true;
    closing_lines::remove(key);
  });
  closing_lines::wait_for_all();
  EXPECT_TRUE(let_go.load());
  line_thread.join();
}

namespace {
vorel::transport::closing_lines::Clock::time_point hook_gave_up;
}  // namespace

// The interpreter's exit hook gave up on a line whose thread never lets go; the process's own exit, which
// comes next, does not wait for it another bound. Told by an exit handler registered before the exit's
// wait was armed, which therefore runs after it.
TEST(WebSocketConnectionDeathTest, TheProcessExitDoesNotWaitAgainForALineTheExitHookGaveUpOn) {
  namespace closing_lines = vorel::transport::closing_lines;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::alarm(30);
        std::atexit([] {
          // The fault waits a whole second more.
          if (closing_lines::Clock::now() - hook_gave_up > 500ms) ::_exit(2);
        });
        closing_lines::arm_at_exit();
        closing_lines::add(closing_lines::new_key(), closing_lines::Clock::now() - 10s);
        const auto began = closing_lines::Clock::now();
        closing_lines::stop_all_and_wait();
        hook_gave_up = closing_lines::Clock::now();
        if (hook_gave_up - began < 900ms) ::_exit(3);  // the hook must have waited its bound
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}
