// Opening the line: what a failed connect leaves, and the TLS checks of a wss gateway.
#include "line_test_support.hpp"

using namespace vorel::line_test;

TEST(WebSocketConnection, ConnectFailuresStartNothing) {
  unsigned short closed_port;
  {
    asio::io_context ioc;
    tcp::acceptor a(ioc, {asio::ip::make_address("127.0.0.1"), 0});
    closed_port = a.local_endpoint().port();
  }
  struct Case {
    std::string url;
  };
  const Case cases[] = {
      {"ws://127.0.0.1:" + std::to_string(closed_port) + "/"},
      {"not a url"},
      {"http://127.0.0.1/"},
  };
  for (const auto& c : cases) {
    auto [tx, rx] = make_channel<TransportMessage>();
    auto conn = connect_websocket(c.url, std::nullopt, channel_side(std::move(tx)), quiet());
    EXPECT_FALSE(conn.ok()) << c.url;
    if (!conn.ok()) {
      EXPECT_FALSE(conn.error().text().empty());
    }
    // No thread holds a sender: the channel is closed at once.
    TransportMessage m;
    EXPECT_EQ(rx.recv_for(m, 0s), RecvStatus::Disconnected) << c.url;
  }
}

TEST(WebSocketConnection, TlsVerifiesChainAndHost) {
  auto echo = [](Peer& peer) {
    std::string text;
    while (peer.read(text)) peer.write(text);
  };
  TestServer good(wss_handler(pki().server_context(pki().good.get()), echo));
  {
    auto [tx, rx] = make_channel<TransportMessage>();
    auto conn = connect_websocket(good.url("wss"), std::nullopt, channel_side(std::move(tx)), quiet());
    ASSERT_TRUE(conn.ok()) << conn.error().text();
    ASSERT_TRUE((*conn)->send_text("{}{}").ok());
    EXPECT_EQ(next(rx).text, "{}{}");
    (*conn)->shutdown_websocket();
    EXPECT_EQ(next(rx).kind, TransportMessage::Kind::Shutdown);
    EXPECT_TRUE((*conn)->wait_until_finished(10s));
  }
  {
    // By host name too (SNI and name check).
    auto [tx, rx] = make_channel<TransportMessage>();
    auto conn = connect_websocket(good.url("wss", "localhost"), std::nullopt, channel_side(std::move(tx)), quiet());
    ASSERT_TRUE(conn.ok()) << conn.error().text();
    (*conn)->shutdown_websocket();
    EXPECT_TRUE((*conn)->wait_until_finished(10s));
  }

  // Each refusal says which check failed.
  struct Case {
    X509* cert;
    const char* host;
    const char* says;
  };
  const Case cases[] = {
      {pki().wrong_host.get(), "127.0.0.1", "certificate verify failed: wrong host name"},
      {pki().untrusted.get(), "127.0.0.1", "certificate verify failed: untrusted issuer"},
      {pki().expired.get(), "127.0.0.1", "certificate verify failed: expired"},
      {pki().not_yet_valid.get(), "127.0.0.1", "certificate verify failed: not yet valid"},
  };
  for (const auto& c : cases) {
    TestServer server(wss_handler(pki().server_context(c.cert), echo));
    const std::string url = server.url("wss", c.host);
    auto [tx, rx] = make_channel<TransportMessage>();
    auto conn = connect_websocket(url, std::nullopt, channel_side(std::move(tx)), quiet());
    ASSERT_FALSE(conn.ok()) << url;
    EXPECT_EQ(conn.error().text().rfind(c.says, 0), 0u) << conn.error().text();
  }
}
