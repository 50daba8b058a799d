// Opening the line: the verdict on a handshake's answer, what a failed connect leaves, and the TLS
// checks of a wss gateway.
#include "transport/ws_handshake.hpp"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "line_test_support.hpp"

using namespace vorel::line_test;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// The key and its answer from the protocol's own example.
constexpr std::string_view kKey = "dGhlIHNhbXBsZSBub25jZQ==";
// The check must compute exactly this from kKey; the "wrong Sec-WebSocket-Accept" case below
// echoes kKey itself and must be refused.
constexpr std::string_view kAccept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

http::response<http::empty_body> parse_answer(const std::string& head) {
  http::response_parser<http::empty_body> parser;
  // skip(true) tells the parser no body follows, so the head alone completes the message even
  // where Content-Length is given.
  parser.skip(true);
  beast::error_code ec;
  // One put must see the whole head, blank line included; a head cut short leaves an error and
  // fails the test.
  parser.put(asio::buffer(head), ec);
  EXPECT_FALSE(ec) << ec.message() << " in " << head;
  return parser.release();
}

}  // namespace

TEST(WebSocketHandshake, AnswerVerdicts) {
  const std::string accept = "Sec-WebSocket-Accept: " + std::string(kAccept) + "\r\n";
  const std::string upgrade = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
  struct Case {
    const char* name;
    std::string head;
    // False once no redirect may be followed, so a 302 that carries a Location is then refused as
    // an HTTP error.
    bool may_redirect;
    // nullopt for an upgrade that was accepted; the Location value for a redirect to follow.
    std::optional<std::string> location;  // when accepted
    std::string refusal;                  // empty: accepted
  };
  // Upgrade and Connection tokens are matched in any case and anywhere in a comma list; Location
  // counts only on a redirect status and only while may_redirect holds.
  const Case cases[] = {
      {"accepted", upgrade + accept + "\r\n", true, std::nullopt, ""},
      {"tokens in lists, any case",
       "HTTP/1.1 101 x\r\nUpgrade: foo, WebSocket\r\nConnection: keep-alive, upgrade\r\n" + accept + "\r\n", true,
       std::nullopt, ""},
      {"redirection", "HTTP/1.1 302 Found\r\nLocation: ws://elsewhere/x\r\n\r\n", true, "ws://elsewhere/x", ""},
      {"redirection at the end of the count", "HTTP/1.1 302 Found\r\nLocation: ws://elsewhere/x\r\n\r\n", false,
       std::nullopt, "HTTP error: 302 Found"},
      {"redirection without Location", "HTTP/1.1 301 Moved Permanently\r\n\r\n", true, std::nullopt,
       "HTTP error: 301 Moved Permanently"},
      {"Location on a status that is no redirection", "HTTP/1.1 200 OK\r\nLocation: ws://elsewhere/x\r\n\r\n", true,
       std::nullopt, "HTTP error: 200 OK"},
      {"refused", "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", true, std::nullopt,
       "HTTP error: 403 Forbidden"},
      {"server error", "HTTP/1.1 503 Service Unavailable\r\n\r\n", true, std::nullopt,
       "HTTP error: 503 Service Unavailable"},
      {"wrong HTTP version",
       "HTTP/1.0 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: upgrade\r\n" + accept + "\r\n", true,
       std::nullopt, "The WebSocket handshake was not HTTP/1.1"},
      {"no Connection", "HTTP/1.1 101 x\r\nUpgrade: websocket\r\n" + accept + "\r\n", true, std::nullopt,
       "The WebSocket handshake Connection field is missing"},
      {"Connection without the upgrade token",
       "HTTP/1.1 101 x\r\nUpgrade: websocket\r\nConnection: keep-alive\r\n" + accept + "\r\n", true, std::nullopt,
       "The WebSocket handshake Connection field is missing"},
      {"no Upgrade", "HTTP/1.1 101 x\r\nConnection: upgrade\r\n" + accept + "\r\n", true, std::nullopt,
       "The WebSocket handshake Upgrade field is missing"},
      {"Upgrade to something else", "HTTP/1.1 101 x\r\nUpgrade: h2c\r\nConnection: upgrade\r\n" + accept + "\r\n", true,
       std::nullopt, "The WebSocket handshake Upgrade field is missing"},
      {"no Sec-WebSocket-Accept", upgrade + "\r\n", true, std::nullopt,
       "The WebSocket handshake Sec-WebSocket-Accept field is missing"},
      {"wrong Sec-WebSocket-Accept", upgrade + "Sec-WebSocket-Accept: " + std::string(kKey) + "\r\n\r\n", true,
       std::nullopt, "The WebSocket handshake Sec-WebSocket-Accept field is invalid"},
  };
  for (const auto& c : cases) {
    // The verdict either holds an optional location or an error whose text names the refusal.
    auto verdict = check_upgrade_answer(parse_answer(c.head), kKey, c.may_redirect);
    if (!c.refusal.empty()) {
      ASSERT_FALSE(verdict.ok()) << c.name;
      EXPECT_EQ(verdict.error().text(), c.refusal) << c.name;
      continue;
    }
    ASSERT_TRUE(verdict.ok()) << c.name << ": " << verdict.error().text();
    EXPECT_EQ(*verdict, c.location) << c.name;
  }
}

TEST(WebSocketHandshake, RefusalEndsTheConnect) {
  // A gateway that answers the upgrade with an HTTP error: the connect fails with it.
  TestServer refusing([](tcp::socket socket) {
    beast::flat_buffer buffer;
    http::request<http::string_body> req;
    beast::error_code ec;
    http::read(socket, buffer, req, ec);
    // 11 is HTTP/1.1; the body is there so the refusal comes from the status alone, not from a
    // missing body.
    http::response<http::string_body> res(http::status::service_unavailable, 11);
    res.body() = "busy";
    res.prepare_payload();
    http::write(socket, res, ec);
  });
  auto [tx, rx] = make_channel<TransportMessage>();
  auto conn = connect_websocket(refusing.url("ws"), std::nullopt, channel_side(std::move(tx)), quiet());
  ASSERT_FALSE(conn.ok());
  // The error text carries the status code and its reason phrase as sent.
  EXPECT_EQ(conn.error().text(), "HTTP error: 503 Service Unavailable");
}

TEST(WebSocketConnection, ConnectFailuresStartNothing) {
  unsigned short closed_port;
  {
    asio::io_context ioc;
    // Port 0 lets the system pick a free port; the acceptor is destroyed at the end of the block,
    // so nothing listens there when the connect is tried.
    tcp::acceptor a(ioc, {asio::ip::make_address("127.0.0.1"), 0});
    closed_port = a.local_endpoint().port();
  }
  struct Case {
    std::string url;
  };
  // A closed port, a string that cannot be parsed as a URL, and an http URL: each must fail with a
  // non-empty error text.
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
  // The server presents the good certificate and echoes each text it reads until its peer goes
  // away.
  TestServer good(wss_handler(pki().server_context(pki().good.get()), echo));
  {
    auto [tx, rx] = make_channel<TransportMessage>();
    auto conn = connect_websocket(good.url("wss"), std::nullopt, channel_side(std::move(tx)), quiet());
    ASSERT_TRUE(conn.ok()) << conn.error().text();
    ASSERT_TRUE((*conn)->send_text("{}{}").ok());
    // The echo shows that frames cross the TLS stream both ways.
    EXPECT_EQ(next(rx).text, "{}{}");
    (*conn)->shutdown_websocket();
    // Shutting down delivers a Shutdown message on the channel, and the connection then finishes
    // within the timeout.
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
  // Each certificate fails exactly one check; wrong_host is presented to a client that connects by
  // IP address.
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
    // rfind with position 0 returns 0 only when the text starts with the expected words, so
    // further detail may follow them.
    EXPECT_EQ(conn.error().text().rfind(c.says, 0), 0u) << conn.error().text();
  }
}
