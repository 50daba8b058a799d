// Redirections of the opening handshake.
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "line_test_support.hpp"

using namespace vorel::line_test;
namespace beast = boost::beast;
namespace http = beast::http;

// The client is pointed at a server that only redirects, and it must reach the target server and
// receive the target's first message.
TEST(WebSocketConnection, RedirectionIsFollowedWithinTheSameScheme) {
  TestServer target(ws_handler([](Peer& peer) {
    // The target sends this text as soon as the WebSocket handshake completes; the test expects it
    // to arrive unchanged.
    peer.write(R"({"_c":"c","_t":"p.NGCCALND","U":"u"}{"moved":true})");
    std::string text;
    // Reading until the peer closes keeps the connection open until the client's shutdown ends it.
    while (peer.read(text)) {
    }
  }));
  // The redirect server answers the handshake with a Location header holding the target's ws URL.
  TestServer redirect(redirect_handler(target.url("ws")));
  auto [tx, rx] = make_channel<TransportMessage>();
  auto conn = connect_websocket(redirect.url("ws"), std::nullopt, channel_side(std::move(tx)), quiet());
  ASSERT_TRUE(conn.ok()) << conn.error().text();
  EXPECT_EQ(next(rx).text, R"({"_c":"c","_t":"p.NGCCALND","U":"u"}{"moved":true})");
  (*conn)->shutdown_websocket();
  EXPECT_TRUE((*conn)->wait_until_finished(10s));
}

TEST(WebSocketConnection, SecureConnectionNeverRedirectsToPlain) {
  TestServer plain(ws_handler([](Peer& peer) {
    std::string text;
    while (peer.read(text)) {
    }
  }));
  // A TLS server whose handshake answer moves the client to plain ws.
  auto ctx = pki().server_context(pki().good.get());
  std::string location = plain.url("ws");
  // The raw-socket handler completes TLS itself, so the redirect travels over the secure channel.
  TestServer secure_redirect([ctx, location](tcp::socket socket) {
    beast::ssl_stream<tcp::socket> tls(std::move(socket), *ctx);
    beast::error_code ec;
    tls.handshake(asio::ssl::stream_base::server, ec);
    if (ec) return;
    beast::flat_buffer buffer;
    http::request<http::string_body> req;
    http::read(tls, buffer, req, ec);
    // 302 Found with version 11, which is HTTP/1.1, and an empty body.
    http::response<http::empty_body> res(http::status::found, 11);
    res.set(http::field::location, location);
    res.prepare_payload();
    http::write(tls, res, ec);
  });
  auto [tx, rx] = make_channel<TransportMessage>();
  auto conn = connect_websocket(secure_redirect.url("wss"), std::nullopt, channel_side(std::move(tx)), quiet());
  ASSERT_FALSE(conn.ok());
  // The failure must be reported as a scheme problem, not as a generic HTTP or connection error.
  EXPECT_NE(conn.error().text().find("scheme"), std::string::npos) << conn.error().text();
}

TEST(WebSocketConnection, RedirectionsEndAfterTwoHundredFiftyFour) {
  // A gateway that always sends the client back to itself, counting the handshakes it answers.
  auto self = std::make_shared<std::string>();
  auto handshakes = std::make_shared<std::atomic<int>>(0);
  // Each accepted connection reads a single request and answers it with a redirect.
  TestServer loop([self, handshakes](tcp::socket socket) {
    beast::flat_buffer buffer;
    http::request<http::string_body> req;
    beast::error_code ec;
    http::read(socket, buffer, req, ec);
    if (ec) return;
    ++*handshakes;
    http::response<http::empty_body> res(http::status::found, 11);
    // The shared string is read on every request because it is only filled in after the server has
    // been constructed.
    res.set(http::field::location, *self);
    res.prepare_payload();
    http::write(socket, res, ec);
  });
  *self = loop.url("ws");
  auto [tx, rx] = make_channel<TransportMessage>();
  auto conn = connect_websocket(*self, std::nullopt, channel_side(std::move(tx)), quiet());
  ASSERT_FALSE(conn.ok());
  // The answer to the last handshake is the error.
  EXPECT_EQ(conn.error().text(), "HTTP error: 302 Found");
  // 255 handshakes are the first request plus 254 followed redirects; the 302 answer to the last
  // one is not followed.
  EXPECT_EQ(handshakes->load(), 255);
}
