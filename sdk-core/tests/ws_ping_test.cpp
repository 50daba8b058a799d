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
