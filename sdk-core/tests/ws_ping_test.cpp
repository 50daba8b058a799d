// The ping schedule against a real peer.
#include "line_test_support.hpp"

using namespace vorel::line_test;

TEST(WebSocketConnection, SilentPeerIsGivenUpAfterMissedPongs) {
  std::promise<void> release;
  auto released = release.get_future().share();
  TestServer server(ws_handler([released](Peer& peer) {
    // Read nothing, so no ping is ever answered.
    released.wait();
    peer.drop();
  }));
  ConnectionSettings s = quiet();
  s.ping.first_ping_delay = 1ms;
  s.ping.pong_interval = 20ms;
  s.ping.missed_count = 2;
  auto [tx, rx] = make_channel<TransportMessage>();
  auto conn = connect_websocket(server.url("ws"), std::nullopt, channel_side(std::move(tx)), s);
  ASSERT_TRUE(conn.ok()) << conn.error().text();
  EXPECT_EQ(next(rx).kind, TransportMessage::Kind::PongMissed);
  EXPECT_EQ(next(rx).kind, TransportMessage::Kind::PongMissed);
  EXPECT_EQ(next(rx).kind, TransportMessage::Kind::Shutdown);
  (*conn)->shutdown_websocket();
  release.set_value();
  EXPECT_EQ(next(rx).kind, TransportMessage::Kind::Shutdown);  // the reader's own, once the line breaks
  EXPECT_TRUE((*conn)->wait_until_finished(10s));
}

TEST(WebSocketConnection, AnsweredPongsAloneKeepTheLineAlive) {
  std::promise<void> enough;
  TestServer server(ws_handler([&enough](Peer& peer) {
    // Reading answers every ping with a pong; nothing else is ever sent.
    peer.on_ping = [&enough](int count) {
      if (count == 3) enough.set_value();
    };
    std::string text;
    while (peer.read(text)) {
    }
  }));
  ConnectionSettings s = quiet();
  s.ping.first_ping_delay = 1ms;
  s.ping.pong_interval = 50ms;
  s.ping.missed_count = 1;  // a single silent interval would give the line up
  auto [tx, rx] = make_channel<TransportMessage>();
  auto conn = connect_websocket(server.url("ws"), std::nullopt, channel_side(std::move(tx)), s);
  ASSERT_TRUE(conn.ok()) << conn.error().text();
  // The third ping reached the peer, so two whole intervals have ended.
  enough.get_future().wait();
  (*conn)->shutdown_websocket();
  TransportMessage m;
  ASSERT_EQ(rx.recv_for(m, 10s), RecvStatus::Message);
  EXPECT_EQ(m.kind, TransportMessage::Kind::Shutdown);  // no PongMissed before it
  EXPECT_TRUE((*conn)->wait_until_finished(10s));
}

// A gateway that stops reading and pings without pause: only the answer to its newest ping waits
// (besides one the socket or TLS already took part of), and that answer reaches the gateway once it
// reads again. The line's buffers go with the line, not with its handle.
TEST(WebSocketConnection, APingStormLeavesAtMostOnePongWaiting) {
  constexpr int kPings = 100000;
  constexpr std::size_t kPongFrame = 2 + 4 + 125;
  auto payload = [](int i) {
    std::string p = "ping " + std::to_string(i);
    p.resize(125, '.');
    return p;
  };
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "wss" : "ws");
    std::promise<void> checked;
    auto may_read = checked.get_future().share();
    std::string last_pong;  // the server's thread writes it; read once the server has ended
    auto server = serve(secure, [&](Peer& peer) {
      std::string storm;
      for (int i = 0; i < kPings; ++i) storm += server_frame(0x89, payload(i));
      peer.raw(storm);
      peer.write("done");
      may_read.wait();
      peer.on_pong = [&](std::string_view p) { last_pong = p; };
      std::string text;
      while (peer.read(text)) {
      }
    });
    auto [tx, rx] = make_channel<TransportMessage>();
    auto conn = connect_websocket(server->url(secure ? "wss" : "ws"), std::nullopt, channel_side(std::move(tx)), quiet());
    ASSERT_TRUE(conn.ok()) << conn.error().text();
    // Every ping came before this text.
    TransportMessage m = next(rx);
    EXPECT_EQ(m.kind, TransportMessage::Kind::Text);
    EXPECT_EQ(m.text, "done");
    EXPECT_LE((*conn)->buffers().unwritten, 2 * kPongFrame);
    checked.set_value();
    (*conn)->shutdown_websocket();
    EXPECT_EQ(next(rx).kind, TransportMessage::Kind::Shutdown);
    EXPECT_TRUE((*conn)->wait_until_finished(10s));
    // Nothing of size is left: at most the empty strings' own room.
    EXPECT_LT((*conn)->buffers().reserved, 256u);
    server.reset();
    EXPECT_EQ(last_pong, payload(kPings - 1));
  }
}
