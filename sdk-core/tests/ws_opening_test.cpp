// Opening the line against gateways that answer the upgrade badly: in pieces, cut short by the end of
// the stream, too slowly for the handshake's limit; and a line whose socket stops taking writes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/sha.h>
#include <sys/socket.h>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "connector_fixture.hpp"
#include "line_test_support.hpp"
#include "util/base64.hpp"
#include "vorel/ws_connector.hpp"

using namespace vorel::line_test;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kClosed = "Unable to make method calls because underlying connection is closed";

// Reads the upgrade request; the answer that accepts it, or nothing when the request did not come.
std::optional<std::string> read_upgrade(tcp::socket& socket) {
  beast::flat_buffer buffer;
  http::request<http::string_body> req;
  beast::error_code ec;
  http::read(socket, buffer, req, ec);
  if (ec) return std::nullopt;
  std::string in = std::string(req[http::field::sec_websocket_key]) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(in.data()), in.size(), digest);
  return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
         vorel::base64_encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest)) + "\r\n\r\n";
}

// Keeps the socket open, reading and dropping, until the client closes it.
void hold_until_closed(tcp::socket& socket) {
  char sink[512];
  beast::error_code ec;
  while (!ec) socket.read_some(asio::buffer(sink), ec);
}

// The descriptor of this process's socket connected to `port` on this machine.
int client_socket_to(unsigned short port) {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    sockaddr_in peer{};
    socklen_t n = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &n) == 0 && peer.sin_family == AF_INET &&
        ntohs(peer.sin_port) == port)
      return fd;
  }
  return -1;
}

}  // namespace

// However the answer is cut into reads, the line opens, and the bytes that came behind the answer are
// the first frame read.
TEST(WebSocketOpening, AnAnswerInPiecesOpensTheLine) {
  const std::string frame = server_frame(0x81, "first");
  struct Case {
    const char* name;
    // Where the answer (followed by the frame) is cut, counted from its end when negative.
    std::vector<int> cuts;
  };
  const Case cases[] = {
      {"inside the status line", {5, 12}},
      {"inside a header name and its value", {40, 52, 70}},
      {"between the two line ends that close the header", {-static_cast<int>(frame.size()) - 2}},
      {"the header's end and part of a frame together", {-static_cast<int>(frame.size()) + 3}},
      {"one byte a read", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server([&](tcp::socket socket) {
      auto answer = read_upgrade(socket);
      if (!answer) return;
      const std::string bytes = *answer + frame;
      std::vector<std::size_t> at;
      for (int cut : c.cuts) at.push_back(cut < 0 ? bytes.size() + cut : static_cast<std::size_t>(cut));
      if (c.cuts.empty())
        for (std::size_t i = 1; i < bytes.size(); ++i) at.push_back(i);
      at.push_back(bytes.size());
      std::size_t from = 0;
      beast::error_code ec;
      for (std::size_t to : at) {
        asio::write(socket, asio::buffer(bytes.data() + from, to - from), ec);
        from = to;
        // Lets each piece arrive on its own; the outcome does not depend on it.
        std::this_thread::sleep_for(c.cuts.empty() ? 1ms : 20ms);
      }
      // The client's stop is the first thing it writes: the line ends with the stream.
      char sink[64];
      socket.read_some(asio::buffer(sink), ec);
    });
    auto [tx, rx] = make_channel<TransportMessage>();
    auto conn = connect_websocket(server.url("ws"), std::nullopt, channel_side(std::move(tx)), quiet());
    ASSERT_TRUE(conn.ok()) << conn.error().text();
    TransportMessage m = next(rx);
    EXPECT_EQ(m.kind, TransportMessage::Kind::Text);
    EXPECT_EQ(m.text, "first");
    (*conn)->shutdown_websocket();
    EXPECT_TRUE((*conn)->wait_until_finished(10s));
  }
}

// The gateway ends the stream during the handshake: the connect fails with the reader's text, unless
// what came before the end was a whole answer.
TEST(WebSocketOpening, AnAnswerEndedByTheStreamsEnd) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string& accepting)> answer;
    std::string refusal;  // empty: the line opens
  };
  const Case cases[] = {
      {"no answer at all", [](const std::string&) { return std::string(); }, "end of stream"},
      {"half a status line", [](const std::string&) { return std::string("HTTP/1.1 101 Swi"); }, "partial message"},
      {"a header without its end", [](const std::string& a) { return a.substr(0, a.size() - 2); }, "partial message"},
      // Without a length its body runs to the end of the stream; the refusal is then complete.
      {"a refusal whose body the end closes",
       [](const std::string&) { return std::string("HTTP/1.1 503 Busy\r\n\r\ncome back later"); },
       "HTTP error: 503 Busy"},
      {"a whole answer", [](const std::string& a) { return a; }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server([&](tcp::socket socket) {
      auto accepting = read_upgrade(socket);
      if (!accepting) return;
      beast::error_code ec;
      asio::write(socket, asio::buffer(c.answer(*accepting)), ec);
      socket.shutdown(tcp::socket::shutdown_send, ec);
      hold_until_closed(socket);
    });
    auto [tx, rx] = make_channel<TransportMessage>();
    auto conn = connect_websocket(server.url("ws"), std::nullopt, channel_side(std::move(tx)), quiet());
    if (!c.refusal.empty()) {
      ASSERT_FALSE(conn.ok());
      EXPECT_EQ(conn.error().text(), c.refusal);
      TransportMessage none;
      EXPECT_EQ(rx.recv_for(none, 0s), RecvStatus::Disconnected);
      continue;
    }
    // Opened, then ended at once: one Shutdown and nothing else.
    ASSERT_TRUE(conn.ok()) << conn.error().text();
    EXPECT_EQ(next(rx).kind, TransportMessage::Kind::Shutdown);
    (*conn)->shutdown_websocket();
    EXPECT_TRUE((*conn)->wait_until_finished(10s));
    TransportMessage none;
    EXPECT_EQ(rx.recv_for(none, 1s), RecvStatus::Disconnected);
  }
}

// The handshake's own limit, short here, covers the whole answer and not each read: a gateway that
// never answers, stops halfway, or trickles its answer out byte by byte fails the connect once it
// passes. The connector queues no event and stays disconnected.
TEST(WebSocketOpening, TheHandshakeLimitEndsASlowAnswer) {
  using vorel::testing::EventDrain;
  using vorel::testing::RecordingSink;
  constexpr auto kLimit = 300ms;
  struct Case {
    const char* name;
    std::size_t sent;  // bytes of the answer written at once
    bool trickle;      // then the rest, one byte every 50 ms
  };
  const Case cases[] = {{"silent", 0, false}, {"halfway", 40, false}, {"trickling", 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> done{false};
    TestServer server([&](tcp::socket socket) {
      auto answer = read_upgrade(socket);
      if (!answer) return;
      beast::error_code ec;
      asio::write(socket, asio::buffer(answer->data(), c.sent), ec);
      for (std::size_t i = c.sent; c.trickle && i < answer->size() && !done && !ec; ++i) {
        std::this_thread::sleep_for(50ms);
        asio::write(socket, asio::buffer(answer->data() + i, 1), ec);
      }
      hold_until_closed(socket);
    });
    EventDrain drain;
    vorel::ConnectorSettings s;
    s.url = server.url("ws");
    s.handshake_timeout = kLimit;
    vorel::WsConnector connector(s, std::make_shared<RecordingSink>(), drain.sender);
    const auto start = std::chrono::steady_clock::now();
    Status st = connector.connect();
    const auto took = std::chrono::steady_clock::now() - start;
    done = true;
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().text(), "The socket was closed due to a timeout");
    EXPECT_GE(took, kLimit);
    EXPECT_LT(took, 5s) << "the limit did not end the handshake";
    EXPECT_FALSE(connector.connected());
    // A marker behind whatever the connect queued: nothing came before it.
    ASSERT_TRUE(vorel::send_event(drain.sender, vorel::SdkEvent::of(vorel::SdkEvent::Kind::LogoutAttempt)));
    ASSERT_TRUE(drain.wait_for(vorel::SdkEvent::Kind::LogoutAttempt));
    EXPECT_EQ(drain.events.items(), std::vector{vorel::SdkEvent::Kind::LogoutAttempt});
  }
}

// The socket stops taking writes while the line is open (here: our own sending side shut down under
// it). The frame counts as sent, so the send reports no failure, and nothing more is kept to write; its
// call waits until the line ends, then fails as closed, and the line ends once, as for any broken line.
TEST(WebSocketOpening, AWriteThatFailsOnAnOpenLine) {
  std::promise<void> release;
  auto released = release.get_future().share();
  std::promise<void> got_eof;
  TestServer server(ws_handler([&](Peer& peer) {
    std::string text;
    while (peer.read(text)) {
    }
    got_eof.set_value();
    // The line stays open on this side until the test has made its call.
    released.wait();
    peer.drop();
  }));
  Line line;
  ASSERT_TRUE(line.connect(server.url("ws")));
  const int fd = client_socket_to(server.port());
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::shutdown(fd, SHUT_WR), 0);
  ASSERT_EQ(got_eof.get_future().wait_for(10s), std::future_status::ready);

  PendingReply pending = line.registry->register_call("7");
  const std::string text =
      method_call_text(build_request_header("7", "GetXBFTXOrd", "ICPXBF"), nlohmann::json::object());
  EXPECT_TRUE(line.conn->send_text(text).ok());
  EXPECT_TRUE(line.conn->send_text(text).ok()) << "a later frame is not refused either";
  // Nothing is kept for a socket that takes no more.
  EXPECT_EQ(line.conn->buffers().unwritten, 0u);
  release.set_value();
  pending.drive_with(line.conn->reply_driver());
  ReplyResult r = pending.wait_for(10s);
  EXPECT_EQ(outcome(r), kClosed);
  EXPECT_TRUE(line.conn->wait_until_finished(10s));
  EXPECT_EQ(line.router.finish(), 1);
}
