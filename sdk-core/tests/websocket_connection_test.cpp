// The connection against a tiny WebSocket server in the test process (plain and TLS, on 127.0.0.1).
#include "transport/websocket_connection.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "transport/line_stream.hpp"
#include "transport/transport_error.hpp"
#include "transport/waiting_call_registry.hpp"
#include "vorel/incoming_message.hpp"
#include "vorel/method_call.hpp"

using namespace vorel;
using namespace vorel::transport;
using namespace std::chrono_literals;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// ---- test certificates, made here with OpenSSL ----

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

KeyPtr make_key() { return KeyPtr(EVP_EC_gen("P-256"), EVP_PKEY_free); }

void add_ext(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  ASSERT_NE(ext, nullptr);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Valid from `from` to `until`, in seconds from now.
CertPtr make_cert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuer_key, const char* san, long from = -3600,
                  long until = 24 * 3600) {
  static long serial = 1;
  CertPtr cert(X509_new(), X509_free);
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), from);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), until);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (!issuer) {
    add_ext(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_ext(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_ext(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    add_ext(cert.get(), signer, NID_subject_alt_name, san);
  }
  X509_sign(cert.get(), issuer_key ? issuer_key : key, EVP_sha256());
  return cert;
}

// A CA that the client trusts through SSL_CERT_FILE, and server certificates it signed.
struct TestPki {
  KeyPtr ca_key = make_key();
  CertPtr ca = make_cert(ca_key.get(), "Test CA", nullptr, nullptr, nullptr);
  KeyPtr server_key = make_key();
  CertPtr good = make_cert(server_key.get(), "gateway", ca.get(), ca_key.get(), "IP:127.0.0.1,DNS:localhost");
  CertPtr wrong_host = make_cert(server_key.get(), "elsewhere", ca.get(), ca_key.get(), "DNS:other.example");
  CertPtr expired =
      make_cert(server_key.get(), "gateway", ca.get(), ca_key.get(), "IP:127.0.0.1,DNS:localhost", -7200, -3600);
  CertPtr not_yet_valid =
      make_cert(server_key.get(), "gateway", ca.get(), ca_key.get(), "IP:127.0.0.1,DNS:localhost", 3600, 7200);
  KeyPtr stranger_key = make_key();
  CertPtr stranger_ca = make_cert(stranger_key.get(), "Stranger CA", nullptr, nullptr, nullptr);
  CertPtr untrusted =
      make_cert(server_key.get(), "gateway", stranger_ca.get(), stranger_key.get(), "IP:127.0.0.1,DNS:localhost");
  std::filesystem::path ca_file;

  TestPki() {
    ca_file = std::filesystem::temp_directory_path() / ("vorel-test-ca-" + std::to_string(::getpid()) + ".pem");
    FILE* f = std::fopen(ca_file.c_str(), "w");
    PEM_write_X509(f, ca.get());
    std::fclose(f);
    ::setenv("SSL_CERT_FILE", ca_file.c_str(), 1);
  }
  ~TestPki() { std::filesystem::remove(ca_file); }

  std::shared_ptr<asio::ssl::context> server_context(X509* cert) const {
    auto ctx = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
    SSL_CTX_use_certificate(ctx->native_handle(), cert);
    SSL_CTX_use_PrivateKey(ctx->native_handle(), server_key.get());
    return ctx;
  }
};

TestPki& pki() {
  static TestPki p;
  return p;
}

// ---- the server side of one connection ----

class Peer {
 public:
  virtual ~Peer() = default;
  // The next text (or binary) message; false once the line is closed or broken.
  virtual bool read(std::string& out) = 0;
  virtual void write(const std::string& text, bool binary = false) = 0;
  // Bytes straight onto the line (through TLS for wss), for frames the stream would not write.
  virtual void raw(std::string_view bytes) = 0;
  virtual void close() = 0;  // closing handshake
  virtual void drop() = 0;   // TCP gone without a closing handshake

  std::string target;
  bool had_user_agent = false;
  std::function<void(int)> on_ping;  // called with the count of pings read so far
  std::function<void(std::string_view)> on_pong;
  int pings = 0;
};

template <class Stream>
class PeerImpl : public Peer {
 public:
  explicit PeerImpl(Stream&& s) : ws_(std::move(s)) {
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
      if (kind == websocket::frame_type::ping && on_ping) on_ping(++pings);
      if (kind == websocket::frame_type::pong && on_pong) on_pong(std::string_view(payload.data(), payload.size()));
    });
  }
  bool accept() {
    beast::flat_buffer buffer;
    http::request<http::string_body> req;
    beast::error_code ec;
    http::read(ws_.next_layer(), buffer, req, ec);
    if (ec) return false;
    target = std::string(req.target());
    had_user_agent = req.find(http::field::user_agent) != req.end();
    ws_.accept(req, ec);
    return !ec;
  }
  bool read(std::string& out) override {
    beast::flat_buffer buffer;
    beast::error_code ec;
    ws_.read(buffer, ec);
    if (ec) return false;
    out = beast::buffers_to_string(buffer.data());
    return true;
  }
  void write(const std::string& text, bool binary) override {
    std::lock_guard lock(write_mutex_);
    beast::error_code ec;
    ws_.binary(binary);
    ws_.write(asio::buffer(text), ec);
  }
  void raw(std::string_view bytes) override {
    std::lock_guard lock(write_mutex_);
    beast::error_code ec;
    asio::write(ws_.next_layer(), asio::buffer(bytes.data(), bytes.size()), ec);
  }
  void close() override {
    beast::error_code ec;
    ws_.close(websocket::close_code::normal, ec);
  }
  void drop() override {
    beast::error_code ec;
    beast::get_lowest_layer(ws_).shutdown(tcp::socket::shutdown_both, ec);
    beast::get_lowest_layer(ws_).close(ec);
  }

 private:
  websocket::stream<Stream> ws_;
  std::mutex write_mutex_;
};

using Script = std::function<void(Peer&)>;
using Handler = std::function<void(tcp::socket)>;

Handler ws_handler(Script script) {
  return [script](tcp::socket socket) {
    PeerImpl<tcp::socket> peer(std::move(socket));
    if (peer.accept()) script(peer);
  };
}

Handler wss_handler(std::shared_ptr<asio::ssl::context> ctx, Script script) {
  return [ctx, script](tcp::socket socket) {
    beast::ssl_stream<tcp::socket> tls(std::move(socket), *ctx);
    beast::error_code ec;
    tls.handshake(asio::ssl::stream_base::server, ec);
    if (ec) return;
    PeerImpl<beast::ssl_stream<tcp::socket>> peer(std::move(tls));
    if (peer.accept()) script(peer);
  };
}

Handler redirect_handler(std::string location) {
  return [location](tcp::socket socket) {
    beast::flat_buffer buffer;
    http::request<http::string_body> req;
    beast::error_code ec;
    http::read(socket, buffer, req, ec);
    http::response<http::empty_body> res(http::status::found, 11);
    res.set(http::field::location, location);
    res.prepare_payload();
    http::write(socket, res, ec);
  };
}

// Accepts on 127.0.0.1 until destroyed; each connection runs its handler on a thread of its own.
class TestServer {
 public:
  explicit TestServer(Handler handler)
      : handler_(std::move(handler)), acceptor_(ioc_, {asio::ip::make_address("127.0.0.1"), 0}) {
    accept_thread_ = std::thread([this] {
      for (;;) {
        beast::error_code ec;
        tcp::socket socket(ioc_);
        acceptor_.accept(socket, ec);
        if (stopping_ || ec) return;
        // Small frames leave at once, as a gateway's do, rather than waiting for our acknowledgement.
        socket.set_option(tcp::no_delay(true), ec);
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, s = std::move(socket)]() mutable { handler_(std::move(s)); });
      }
    });
  }
  ~TestServer() {
    stopping_ = true;
    // Wake the blocking accept with one last connection.
    beast::error_code ec;
    tcp::socket waker(ioc_);
    waker.connect(acceptor_.local_endpoint(), ec);
    accept_thread_.join();
    std::lock_guard lock(mutex_);
    for (auto& t : connections_) t.join();
  }
  unsigned short port() const { return acceptor_.local_endpoint().port(); }
  std::string url(const char* scheme, const char* host = "127.0.0.1") const {
    return std::string(scheme) + "://" + host + ":" + std::to_string(port()) + "/TASP/XCPXWS";
  }

 private:
  Handler handler_;
  asio::io_context ioc_;
  tcp::acceptor acceptor_;
  std::atomic<bool> stopping_{false};
  std::thread accept_thread_;
  std::mutex mutex_;
  std::vector<std::thread> connections_;
};

// Pings far apart, so that only the tests about them see them.
ConnectionSettings quiet() {
  ConnectionSettings s;
  s.ping.first_ping_delay = 1h;
  s.ping.pong_interval = 1h;
  s.handshake_timeout = 10s;
  return s;
}

TransportMessage next(TransportReceiver& rx) {
  TransportMessage m;
  EXPECT_EQ(rx.recv_for(m, 10s), RecvStatus::Message);
  return m;
}

// Does what the receive thread will: replies go to their calls; when the line ends, the connection
// is shut down and every waiting call learns that it is closed.
class Router {
 public:
  Router(TransportReceiver rx, std::shared_ptr<WaitingCallRegistry> registry)
      : rx_(std::move(rx)), registry_(std::move(registry)) {
    thread_ = std::thread([this] {
      TransportMessage m;
      while (rx_.recv(m) == RecvStatus::Message) {
        if (m.kind == TransportMessage::Kind::Shutdown) break;
        if (m.kind != TransportMessage::Kind::Text) continue;
        IncomingMessage in = parse_incoming_message(m.text);
        if (in.kind == IncomingMessage::Kind::Response)
          (void)registry_->resolve_call(in.request_id, std::move(in.body));
      }
      if (auto c = connection.load()) c->shutdown_websocket();
      registry_->cancel_outstanding_calls();
    });
  }
  ~Router() { thread_.join(); }
  std::atomic<std::shared_ptr<WebSocketConnection>> connection;

 private:
  TransportReceiver rx_;
  std::shared_ptr<WaitingCallRegistry> registry_;
  std::thread thread_;
};

std::string reply_to(const std::string& call_text, const std::string& extra = "") {
  std::size_t at = call_text.find("\"_requestID\":\"") + 14;
  std::string id = call_text.substr(at, call_text.find('"', at) - at);
  return R"({"_requestID":")" + id + R"(","Z":0,"_code":0})" + R"({"echo":")" + id + "\"" + extra + "}";
}

}  // namespace

TEST(WebSocketConnection, PlainConnectSendAndReceive) {
  std::promise<std::string> seen;
  TestServer server(ws_handler([&](Peer& peer) {
    std::string text;
    if (!peer.read(text)) return;
    seen.set_value(peer.target + (peer.had_user_agent ? " with User-Agent" : "") + " " + text);
    peer.write(reply_to(text));
    peer.write("\x80\xff", /*binary=*/true);
    while (peer.read(text)) {
    }
  }));
  auto [tx, rx] = make_channel<TransportMessage>();
  auto conn = connect_websocket(server.url("ws"), std::nullopt, std::move(tx), quiet());
  ASSERT_TRUE(conn.ok()) << conn.error().text();

  std::string call = method_call_text(build_request_header("0", "XCPRecover", ""), nlohmann::json{{"_json", 1}});
  ASSERT_TRUE((*conn)->send_text(call).ok());
  EXPECT_EQ(seen.get_future().get(), "/TASP/XCPXWS " + call);

  TransportMessage reply = next(rx);
  EXPECT_EQ(reply.kind, TransportMessage::Kind::Text);
  EXPECT_EQ(reply.text, reply_to(call));
  // A binary frame is read as UTF-8, invalid bytes replaced.
  EXPECT_EQ(next(rx).text, "\xEF\xBF\xBD\xEF\xBF\xBD");

  // Closing: the peer answers the close frame, the reader ends with exactly one Shutdown.
  (*conn)->shutdown_websocket();
  EXPECT_FALSE((*conn)->send_text("late").ok());
  EXPECT_EQ(next(rx).kind, TransportMessage::Kind::Shutdown);
  EXPECT_TRUE((*conn)->wait_until_finished(10s));
  TransportMessage none;
  EXPECT_EQ(rx.recv_for(none, 0s), RecvStatus::Disconnected);
}

TEST(WebSocketConnection, TextHandlerTakesTheTextsAndCanEndTheReading) {
  TestServer server(ws_handler([](Peer& peer) {
    peer.write("one");
    peer.write("\x80\xff", /*binary=*/true);
    peer.write("three");
    peer.write("four");
    std::string text;
    while (peer.read(text)) {
    }
  }));
  std::vector<std::string> seen;  // the I/O thread's until the Shutdown is out
  auto [tx, rx] = make_channel<TransportMessage>();
  auto conn = connect_websocket(server.url("ws"), std::nullopt, std::move(tx), quiet(), [&](std::string_view text) {
    seen.emplace_back(text);
    return seen.size() < 3;
  });
  ASSERT_TRUE(conn.ok()) << conn.error().text();
  // The third text is refused: reading ends there, as when the receive side is gone. The channel
  // carries no text, only the Shutdown.
  EXPECT_EQ(next(rx).kind, TransportMessage::Kind::Shutdown);
  // A binary frame is read as UTF-8 here too.
  EXPECT_EQ(seen, (std::vector<std::string>{"one", "\xEF\xBF\xBD\xEF\xBF\xBD", "three"}));
  EXPECT_FALSE((*conn)->send_text("late").ok());
  (*conn)->shutdown_websocket();
  EXPECT_TRUE((*conn)->wait_until_finished(10s));
}

TEST(WebSocketConnection, RepliesReachTheirCallsUnderConcurrency) {
  constexpr int kCalls = 16;
  TestServer server(ws_handler([&](Peer& peer) {
    // Collect every call, then answer in reverse order.
    std::vector<std::string> calls;
    std::string text;
    while (calls.size() < kCalls && peer.read(text)) calls.push_back(text);
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) peer.write(reply_to(*it));
    while (peer.read(text)) {
    }
  }));
  auto registry = WaitingCallRegistry::create();
  auto [tx, rx] = make_channel<TransportMessage>();
  auto conn = connect_websocket(server.url("ws"), std::nullopt, std::move(tx), quiet());
  ASSERT_TRUE(conn.ok()) << conn.error().text();
  Router router(std::move(rx), registry);
  router.connection = *conn;

  std::atomic<std::uint32_t> next_id{0};
  std::vector<std::thread> callers;
  std::vector<std::string> got(kCalls);
  for (int i = 0; i < kCalls; ++i) {
    callers.emplace_back([&, i] {
      std::string id = request_id_text(next_id++);
      // Register before sending, so that no reply can arrive unregistered.
      PendingReply pending = registry->register_call(id);
      std::string call = method_call_text(build_request_header(id, "GetXBFTXOrd", "ICPXBF"), nlohmann::json::object());
      ASSERT_TRUE((*conn)->send_text(call).ok());
      ReplyResult r = pending.wait_for(10s);
      got[i] = r.ok() ? id + "=" + r.value()["echo"].get<std::string>() : r.error().text();
    });
  }
  for (auto& t : callers) t.join();
  for (const auto& g : got) {
    auto eq = g.find('=');
    ASSERT_NE(eq, std::string::npos) << g;
    EXPECT_EQ(g.substr(0, eq), g.substr(eq + 1));
  }
  EXPECT_EQ(registry->waiting_calls(), 0u);
  (*conn)->shutdown_websocket();
}

TEST(WebSocketConnection, TextsOfConcurrentCallersAllGoOutInTheirOrderBeforeTheClose) {
  constexpr int kCallers = 4;
  constexpr int kEach = 300;
  std::promise<std::vector<std::string>> heard;
  TestServer server(ws_handler([&](Peer& peer) {
    // Everything until the client's close.
    std::vector<std::string> texts;
    std::string text;
    while (peer.read(text)) texts.push_back(text);
    heard.set_value(std::move(texts));
  }));
  auto [tx, rx] = make_channel<TransportMessage>();
  auto conn = connect_websocket(server.url("ws"), std::nullopt, std::move(tx), quiet());
  ASSERT_TRUE(conn.ok()) << conn.error().text();

  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&, c] {
      for (int i = 0; i < kEach; ++i) EXPECT_TRUE((*conn)->send_text(std::to_string(c) + ":" + std::to_string(i)).ok());
    });
  }
  for (auto& t : callers) t.join();
  // Straight after the last send: the stop must still come behind every text already taken.
  (*conn)->shutdown_websocket();

  std::vector<std::string> texts = heard.get_future().get();
  ASSERT_EQ(texts.size(), std::size_t{kCallers * kEach});
  std::vector<int> next_of(kCallers, 0);
  for (const auto& text : texts) {
    int c = std::stoi(text.substr(0, text.find(':')));
    ASSERT_EQ(text, std::to_string(c) + ":" + std::to_string(next_of[c]));
    ++next_of[c];
  }
  EXPECT_EQ(next(rx).kind, TransportMessage::Kind::Shutdown);
  EXPECT_TRUE((*conn)->wait_until_finished(10s));
  EXPECT_FALSE((*conn)->send_text("late").ok());
}

TEST(WebSocketConnection, DisconnectMidCallEndsTheWaitWithConnectionClosed) {
  TestServer server(ws_handler([](Peer& peer) {
    std::string text;
    if (peer.read(text)) peer.drop();
  }));
  auto registry = WaitingCallRegistry::create();
  auto [tx, rx] = make_channel<TransportMessage>();
  auto conn = connect_websocket(server.url("ws"), std::nullopt, std::move(tx), quiet());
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
  auto conn = connect_websocket(server.url("ws"), std::nullopt, std::move(tx), quiet());
  ASSERT_TRUE(conn.ok()) << conn.error().text();
  EXPECT_EQ(next(rx).kind, TransportMessage::Kind::Text);
  EXPECT_EQ(next(rx).kind, TransportMessage::Kind::Shutdown);
  // The receive side shuts down as it ends; on a closed session that only logs.
  (*conn)->shutdown_websocket();
  EXPECT_TRUE((*conn)->wait_until_finished(10s));
  TransportMessage none;
  EXPECT_EQ(rx.recv_for(none, 0s), RecvStatus::Disconnected);
}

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
  auto conn = connect_websocket(server.url("ws"), std::nullopt, std::move(tx), s);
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
  auto conn = connect_websocket(server.url("ws"), std::nullopt, std::move(tx), s);
  ASSERT_TRUE(conn.ok()) << conn.error().text();
  // The third ping reached the peer, so two whole intervals have ended.
  enough.get_future().wait();
  (*conn)->shutdown_websocket();
  TransportMessage m;
  ASSERT_EQ(rx.recv_for(m, 10s), RecvStatus::Message);
  EXPECT_EQ(m.kind, TransportMessage::Kind::Shutdown);  // no PongMissed before it
  EXPECT_TRUE((*conn)->wait_until_finished(10s));
}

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
    auto conn = connect_websocket(c.url, std::nullopt, std::move(tx), quiet());
    EXPECT_FALSE(conn.ok()) << c.url;
    if (!conn.ok()) {
      EXPECT_FALSE(conn.error().text().empty());
    }
    // No thread holds a sender: the channel is closed at once.
    TransportMessage m;
    EXPECT_EQ(rx.recv_for(m, 0s), RecvStatus::Disconnected) << c.url;
  }
}

TEST(WebSocketConnection, RedirectionIsFollowedWithinTheSameScheme) {
  TestServer target(ws_handler([](Peer& peer) {
    peer.write(R"({"_c":"c","_t":"p.NGCCALND","U":"u"}{"moved":true})");
    std::string text;
    while (peer.read(text)) {
    }
  }));
  TestServer redirect(redirect_handler(target.url("ws")));
  auto [tx, rx] = make_channel<TransportMessage>();
  auto conn = connect_websocket(redirect.url("ws"), std::nullopt, std::move(tx), quiet());
  ASSERT_TRUE(conn.ok()) << conn.error().text();
  EXPECT_EQ(next(rx).text, R"({"_c":"c","_t":"p.NGCCALND","U":"u"}{"moved":true})");
  (*conn)->shutdown_websocket();
  EXPECT_TRUE((*conn)->wait_until_finished(10s));
}

TEST(WebSocketConnection, TlsVerifiesChainAndHost) {
  auto echo = [](Peer& peer) {
    std::string text;
    while (peer.read(text)) peer.write(text);
  };
  TestServer good(wss_handler(pki().server_context(pki().good.get()), echo));
  {
    auto [tx, rx] = make_channel<TransportMessage>();
    auto conn = connect_websocket(good.url("wss"), std::nullopt, std::move(tx), quiet());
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
    auto conn = connect_websocket(good.url("wss", "localhost"), std::nullopt, std::move(tx), quiet());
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
    auto conn = connect_websocket(url, std::nullopt, std::move(tx), quiet());
    ASSERT_FALSE(conn.ok()) << url;
    EXPECT_EQ(conn.error().text().rfind(c.says, 0), 0u) << conn.error().text();
  }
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
  TestServer secure_redirect([ctx, location](tcp::socket socket) {
    beast::ssl_stream<tcp::socket> tls(std::move(socket), *ctx);
    beast::error_code ec;
    tls.handshake(asio::ssl::stream_base::server, ec);
    if (ec) return;
    beast::flat_buffer buffer;
    http::request<http::string_body> req;
    http::read(tls, buffer, req, ec);
    http::response<http::empty_body> res(http::status::found, 11);
    res.set(http::field::location, location);
    res.prepare_payload();
    http::write(tls, res, ec);
  });
  auto [tx, rx] = make_channel<TransportMessage>();
  auto conn = connect_websocket(secure_redirect.url("wss"), std::nullopt, std::move(tx), quiet());
  ASSERT_FALSE(conn.ok());
  EXPECT_NE(conn.error().text().find("scheme"), std::string::npos) << conn.error().text();
}

// ---- callers that read the line for their replies ----

namespace {

// A frame as the gateway writes it (never masked), for what the test server's stream would not write.
std::string server_frame(unsigned first, std::string_view payload) {
  std::string out(1, static_cast<char>(first));
  const std::uint64_t n = payload.size();
  if (n < 126) {
    out += static_cast<char>(n);
  } else if (n <= 0xFFFF) {
    out += {static_cast<char>(126), static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)};
  } else {
    out += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xFF);
  }
  out.append(payload);
  return out;
}

std::string push_text(int seq) { return R"({"_c":"c","_t":"p.XBFTXFIL","U":"u"}{"seq":)" + std::to_string(seq) + "}"; }

// The receive side as these tests need it: replies go to their calls, everything else is kept in wire
// order with the thread that read it; at the first Shutdown the connection is shut down and every
// waiting call learns that it closed. Texts come through the handler (read in place, as the connector
// does) or through the channel.
class LineRouter {
  struct State {
    std::shared_ptr<WaitingCallRegistry> registry;
    std::mutex mutex;
    std::condition_variable seen;
    std::vector<std::pair<std::string, std::thread::id>> others;
    // Weak: the connection holds this state through its text handler.
    std::atomic<std::weak_ptr<WebSocketConnection>> connection;
    int shutdowns = 0;
    bool channel_ended = false;

    void handle(std::string_view text) {
      IncomingMessage in = parse_incoming_message(text);
      if (in.kind == IncomingMessage::Kind::Response) {
        (void)registry->resolve_call(in.request_id, std::move(in.body));
        return;
      }
      std::lock_guard lock(mutex);
      others.emplace_back(std::string(text), std::this_thread::get_id());
      seen.notify_all();
    }
  };

 public:
  LineRouter(TransportReceiver rx, std::shared_ptr<WaitingCallRegistry> registry) : state_(std::make_shared<State>()) {
    state_->registry = std::move(registry);
    thread_ = std::thread([s = state_, rx = std::move(rx)]() mutable {
      TransportMessage m;
      bool shut = false;
      // After the Shutdown, the channel must end once the connection lets go of it.
      while ((shut ? rx.recv_for(m, 30s) : rx.recv(m)) == RecvStatus::Message) {
        if (m.kind == TransportMessage::Kind::Text) s->handle(m.text);
        if (m.kind != TransportMessage::Kind::Shutdown) continue;
        {
          std::lock_guard lock(s->mutex);
          ++s->shutdowns;
        }
        if (shut) continue;
        shut = true;
        if (auto c = s->connection.load().lock()) c->shutdown_websocket();
        s->registry->cancel_outstanding_calls();
      }
      std::lock_guard lock(s->mutex);
      s->channel_ended = !shut || rx.recv_for(m, 0s) == RecvStatus::Disconnected;
    });
  }
  ~LineRouter() {
    // A test that failed early still ends the line, so that the router ends.
    if (auto c = state_->connection.load().lock()) c->shutdown_websocket();
    if (thread_.joinable()) thread_.join();
  }

  void set_connection(const std::shared_ptr<WebSocketConnection>& c) { state_->connection = c; }

  // Connects with this router's handler and waits until the I/O thread has read once (the test server
  // writes a push first), so that a caller that reads afterwards reads alone.
  Result<std::shared_ptr<WebSocketConnection>> open(const std::string& url, TransportSender tx) {
    auto conn = connect_websocket(url, std::nullopt, std::move(tx), quiet(), handler());
    if (!conn.ok()) return conn;
    set_connection(*conn);
    if (!wait_for_others(1)) return Error::message("the I/O thread never read");
    return conn;
  }

  // Texts read in place, on the thread that reads them.
  TextHandler handler() {
    return [s = state_](std::string_view text) {
      s->handle(text);
      return true;
    };
  }

  // Blocks (within a safety bound) until `n` texts other than replies were seen; the thread that read
  // the n-th.
  std::optional<std::thread::id> wait_for_others(std::size_t n) {
    std::unique_lock lock(state_->mutex);
    if (!state_->seen.wait_for(lock, 30s, [&] { return state_->others.size() >= n; })) return std::nullopt;
    return state_->others[n - 1].second;
  }

  std::size_t others_count() {
    std::lock_guard lock(state_->mutex);
    return state_->others.size();
  }

  std::vector<std::string> others() {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> out;
    for (const auto& o : state_->others) out.push_back(o.first);
    return out;
  }

  std::size_t read_on(std::thread::id id) {
    std::lock_guard lock(state_->mutex);
    return static_cast<std::size_t>(
        std::count_if(state_->others.begin(), state_->others.end(), [&](const auto& o) { return o.second == id; }));
  }

  // Waits for the router to end: the number of Shutdowns the channel carried until it ended.
  int finish() {
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(state_->mutex);
    EXPECT_TRUE(state_->channel_ended) << "the transport channel was never let go";
    return state_->shutdowns;
  }

 private:
  std::shared_ptr<State> state_;
  std::thread thread_;
};

// One call as the connector makes it: registered before its text goes out, then the caller reads the
// line itself until its reply comes.
ReplyResult read_for_reply(WebSocketConnection& conn, WaitingCallRegistry& registry, const std::string& id,
                           std::chrono::nanoseconds deadline) {
  PendingReply pending = registry.register_call(id);
  std::string text = method_call_text(build_request_header(id, "GetXBFTXOrd", "ICPXBF"), nlohmann::json::object());
  if (Status st = conn.send_text(text); !st.ok()) {
    registry.deregister_call(id);
    return std::move(st).error();
  }
  pending.drive_with(conn.reply_driver());
  return pending.wait_for(deadline);
}

std::string outcome(const ReplyResult& r) {
  if (!r.ok()) return r.error().text();
  return r.value().contains("echo") ? "echo " + r.value()["echo"].get<std::string>() : r.value().dump();
}

// Pushes until one of them was read by `caller`: from then on that caller reads the line. Returns the
// pushes written, or -1 when the line broke first.
int push_until_read_by(Peer& peer, LineRouter& router, const std::atomic<std::thread::id>& caller) {
  const std::size_t before = router.others_count();
  // A safety net only: the caller may be kept off the processor for a while on a busy machine.
  const auto until = std::chrono::steady_clock::now() + 60s;
  for (int seq = 0; std::chrono::steady_clock::now() < until; ++seq) {
    peer.write(push_text(seq));
    auto by = router.wait_for_others(before + static_cast<std::size_t>(seq) + 1);
    if (!by) return -1;
    if (*by == caller.load()) return seq + 1;
  }
  return -1;
}

// The push a script writes first, before any call, where the line ends while a caller reads. Once the
// test has seen it read (no caller exists yet: by the I/O thread), the I/O thread has made its first
// read, so that a caller reading from then on reads alone.
const std::string kFirstPush = push_text(-100);

struct LineCase {
  bool secure;
  bool in_place;  // texts handled on the reading thread (else through the channel)
  std::string name() const {
    return std::string(secure ? "wss" : "ws") + (in_place ? ", texts read in place" : ", texts through the channel");
  }
};

// The server for `script` over ws or wss.
std::unique_ptr<TestServer> serve(bool secure, Script script) {
  if (secure) return std::make_unique<TestServer>(wss_handler(pki().server_context(pki().good.get()), script));
  return std::make_unique<TestServer>(ws_handler(script));
}

// What each reading test sets up: the call registry, the transport channel and its router, and once
// connected, the connection.
struct Line {
  std::shared_ptr<WaitingCallRegistry> registry = WaitingCallRegistry::create();
  TransportSender tx;
  LineRouter router;
  std::shared_ptr<WebSocketConnection> conn;

  Line() : Line(make_channel<TransportMessage>()) {}

  // Connects with texts read in place, or through the channel.
  ::testing::AssertionResult connect(const std::string& url, bool in_place = true) {
    return take(connect_websocket(url, std::nullopt, std::move(tx), quiet(),
                                  in_place ? router.handler() : TextHandler{}));
  }
  // Connects as LineRouter::open does: once the I/O thread has read the script's first push.
  ::testing::AssertionResult open(const std::string& url) { return take(router.open(url, std::move(tx))); }

  ReplyResult call(const std::string& id, std::chrono::nanoseconds deadline) {
    return read_for_reply(*conn, *registry, id, deadline);
  }
  // The call made on a thread of its own, named in `caller` before it starts.
  ReplyResult call_on_a_thread(std::atomic<std::thread::id>& caller, const std::string& id,
                               std::chrono::nanoseconds deadline) {
    std::optional<ReplyResult> r;
    std::thread waiting([&] {
      caller = std::this_thread::get_id();
      r = call(id, deadline);
    });
    waiting.join();
    return std::move(*r);
  }

  // Ends the line from our side: it finishes, and the router saw one Shutdown.
  void end() {
    conn->shutdown_websocket();
    EXPECT_TRUE(conn->wait_until_finished(30s));
    EXPECT_EQ(router.finish(), 1);
  }

 private:
  explicit Line(std::pair<TransportSender, TransportReceiver> channel)
      : tx(std::move(channel.first)), router(std::move(channel.second), registry) {}

  ::testing::AssertionResult take(Result<std::shared_ptr<WebSocketConnection>> c) {
    if (!c.ok()) return ::testing::AssertionFailure() << c.error().text();
    conn = *c;
    router.set_connection(conn);
    return ::testing::AssertionSuccess();
  }
};

}  // namespace

TEST(WebSocketConnectionReading, ConcurrentCallersEachGetTheirOwnReplyAndEveryPushOnceInOrder) {
  constexpr int kCallers = 6;
  constexpr int kRounds = 12;
  for (LineCase lc : {LineCase{false, true}, LineCase{true, true}, LineCase{false, false}, LineCase{true, false}}) {
    SCOPED_TRACE(lc.name());
    auto server = serve(lc.secure, [&](Peer& peer) {
      std::mt19937 order(7);
      int seq = 0;
      std::string text;
      for (int round = 0; round < kRounds; ++round) {
        // Every caller waits before any is answered; then the replies go out shuffled, a push before each.
        std::vector<std::string> calls;
        while (calls.size() < kCallers && peer.read(text)) calls.push_back(text);
        if (calls.size() < kCallers) return;
        std::shuffle(calls.begin(), calls.end(), order);
        for (const auto& call : calls) {
          peer.write(push_text(seq++));
          peer.write(reply_to(call));
        }
      }
      while (peer.read(text)) {
      }
    });
    Line line;
    ASSERT_TRUE(line.connect(server->url(lc.secure ? "wss" : "ws"), lc.in_place));

    std::atomic<int> next_id{0};
    std::vector<std::vector<std::string>> got(kCallers);
    std::vector<std::thread::id> caller_ids(kCallers);
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c) {
      callers.emplace_back([&, c] {
        caller_ids[c] = std::this_thread::get_id();
        for (int round = 0; round < kRounds; ++round) {
          std::string id = request_id_text(static_cast<std::uint32_t>(next_id++));
          got[c].push_back(id + " -> " + outcome(line.call(id, 60s)));
        }
      });
    }
    for (auto& t : callers) t.join();
    for (const auto& mine : got) {
      ASSERT_EQ(mine.size(), std::size_t{kRounds});
      for (const auto& g : mine) {
        std::string id = g.substr(0, g.find(' '));
        EXPECT_EQ(g, id + " -> echo " + id);
      }
    }
    std::vector<std::string> pushes = line.router.others();
    ASSERT_EQ(pushes.size(), std::size_t{kCallers * kRounds});
    for (int i = 0; i < kCallers * kRounds; ++i) EXPECT_EQ(pushes[i], push_text(i));
    if (lc.in_place) {
      // The callers did read the line: some texts were handled on their threads.
      std::size_t by_callers = 0;
      for (auto id : caller_ids) by_callers += line.router.read_on(id);
      EXPECT_GT(by_callers, 0u);
    }
    EXPECT_EQ(line.registry->waiting_calls(), 0u);
    line.end();
  }
}

TEST(WebSocketConnectionReading, AWaitThatTimesOutWhileReadingLeavesTheLineUsable) {
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "wss" : "ws");
    auto server = serve(secure, [](Peer& peer) {
      // The first call is answered only after the second one came: too late for its caller.
      std::string first, second, text;
      if (!peer.read(first) || !peer.read(second)) return;
      peer.write(reply_to(first));
      peer.write(push_text(0));
      peer.write(reply_to(second));
      while (peer.read(text)) {
      }
    });
    Line line;
    ASSERT_TRUE(line.connect(server->url(secure ? "wss" : "ws")));

    ReplyResult first = line.call("1", 200ms);
    ASSERT_FALSE(first.ok());
    EXPECT_TRUE(is_timeout(first.error())) << first.error().text();
    EXPECT_EQ(line.registry->waiting_calls(), 0u);  // the abandoned call left the registry

    // The late reply is dropped on the way; the next call reads its own.
    EXPECT_EQ(outcome(line.call("2", 60s)), "echo 2");
    EXPECT_EQ(line.router.others(), std::vector<std::string>{push_text(0)});
    EXPECT_EQ(line.registry->waiting_calls(), 0u);
    line.end();
  }
}

TEST(WebSocketConnectionReading, CancellingFromAnotherThreadEndsAReadingCallerAtOnce) {
  // The connection's end, and a later registration under the same identifier.
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "registered again" : "outstanding calls cancelled");
    std::atomic<std::thread::id> caller{};
    std::promise<void> caller_reads;
    Line line;
    TestServer server(ws_handler([&](Peer& peer) {
      peer.write(kFirstPush);
      std::string text;
      // The first call is never answered; the second one is.
      if (!peer.read(text)) return;
      if (push_until_read_by(peer, line.router, caller) < 0) return;
      caller_reads.set_value();
      if (!peer.read(text)) return;
      peer.write(reply_to(text));
      while (peer.read(text)) {
      }
    }));
    ASSERT_TRUE(line.open(server.url("ws")));

    std::promise<ReplyResult> result;
    std::thread waiting([&] {
      caller = std::this_thread::get_id();
      // The deadline is only a safety net: the cancel must end this wait long before it.
      result.set_value(line.call("1", 120s));
    });
    // Once a push was read on the caller's thread, it is inside its read of the line.
    caller_reads.get_future().wait();
    std::optional<PendingReply> again;
    if (replace)
      again.emplace(line.registry->register_call("1"));
    else
      line.registry->cancel_outstanding_calls();
    ReplyResult r = result.get_future().get();
    waiting.join();
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(is_connection_closed(r.error())) << r.error().text();
    again.reset();

    // Only the calls ended, not the line: the next call still reads its reply.
    EXPECT_EQ(outcome(line.call("2", 60s)), "echo 2");
    EXPECT_EQ(line.registry->waiting_calls(), 0u);
    line.end();
  }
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

TEST(WebSocketConnectionReading, LongAndFragmentedRepliesReachTheCallerWhole) {
  const std::string big(1 << 20, 'x');
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "wss" : "ws");
    std::atomic<std::thread::id> caller{};
    std::promise<void> answered;
    Line line;
    auto server = serve(secure, [&](Peer& peer) {
      peer.write(kFirstPush);
      std::string text;
      // A whole MiB, as the test server's stream writes it: many TLS records.
      if (!peer.read(text) || push_until_read_by(peer, line.router, caller) < 0) return;
      peer.write(reply_to(text, R"(,"big":")" + big + "\""));
      // The same in one frame of a 64-bit length.
      if (!peer.read(text)) return;
      peer.raw(server_frame(0x81, reply_to(text, R"(,"big":")" + big + "\"")));
      // Fragments with a ping and a pong between them, written a few bytes at a time.
      if (!peer.read(text)) return;
      std::string reply = reply_to(text, R"(,"name":"h\u00e9 )"
                                         "\xC3\xA9"
                                         R"(")");
      std::size_t cut = reply.find("\xC3\xA9") + 1;  // inside the character
      std::string frames = server_frame(0x01, reply.substr(0, 10)) + server_frame(0x89, "are you there") +
                           server_frame(0x00, reply.substr(10, cut - 10)) + server_frame(0x8A, "unasked") +
                           server_frame(0x80, reply.substr(cut));
      peer.on_pong = [&](std::string_view payload) {
        if (payload == "are you there") answered.set_value();
      };
      for (std::size_t at = 0; at < frames.size(); at += 5) peer.raw(std::string_view(frames).substr(at, 5));
      while (peer.read(text)) {
      }
    });
    ASSERT_TRUE(line.open(server->url(secure ? "wss" : "ws")));

    std::vector<ReplyResult> results;
    std::thread waiting([&] {
      caller = std::this_thread::get_id();
      for (const char* id : {"1", "2", "3"}) results.push_back(line.call(id, 60s));
    });
    waiting.join();
    ASSERT_EQ(results.size(), 3u);
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(results[i].ok()) << results[i].error().text();
      EXPECT_EQ(results[i].value()["echo"], std::to_string(i + 1));
      EXPECT_TRUE(results[i].value()["big"] == big) << "reply " << i + 1 << " is not whole";
    }
    ASSERT_TRUE(results[2].ok()) << results[2].error().text();
    EXPECT_EQ(results[2].value()["name"], "h\xC3\xA9 \xC3\xA9");
    // The ping between the fragments was answered with its own payload.
    EXPECT_EQ(answered.get_future().wait_for(30s), std::future_status::ready);
    line.end();
  }
}

TEST(WebSocketConnectionReading, ABinaryReplyIsReadAsUtf8WithBadBytesReplaced) {
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "wss" : "ws");
    std::atomic<std::thread::id> caller{};
    Line line;
    auto server = serve(secure, [&](Peer& peer) {
      peer.write(kFirstPush);
      std::string text;
      if (!peer.read(text) || push_until_read_by(peer, line.router, caller) < 0) return;
      peer.write(reply_to(text, std::string(R"(,"raw":"a)") + "\x80\xFF" + "\""), /*binary=*/true);
      while (peer.read(text)) {
      }
    });
    ASSERT_TRUE(line.open(server->url(secure ? "wss" : "ws")));

    ReplyResult r = line.call_on_a_thread(caller, "1", 60s);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r.value()["raw"], "a\xEF\xBF\xBD\xEF\xBF\xBD");
    line.end();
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

TEST(WebSocketConnectionReading, ATextLargerThanTheSocketTakesLeavesWholeWhileItsCallerReads) {
  const std::string pad(12 << 20, 'p');
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "wss" : "ws");
    std::promise<void> sent;
    auto sent_at = sent.get_future().share();
    auto server = serve(secure, [&](Peer& peer) {
      // Nothing is read until the caller's text is out of its hands, so that most of it waits in ours.
      sent_at.wait();
      std::string call, text;
      if (!peer.read(call)) return;
      auto body_at = call.find(R"("pad":")");
      std::size_t pad_size = body_at == std::string::npos ? 0 : call.find('"', body_at + 7) - (body_at + 7);
      peer.write(reply_to(call, R"(,"pad_size":)" + std::to_string(pad_size)));
      while (peer.read(text)) {
      }
    });
    Line line;
    ASSERT_TRUE(line.connect(server->url(secure ? "wss" : "ws")));

    PendingReply pending = line.registry->register_call("1");
    ASSERT_TRUE(line.conn
                    ->send_text(method_call_text(build_request_header("1", "GetXBFTXOrd", "ICPXBF"),
                                                 nlohmann::json{{"pad", pad}}))
                    .ok());
    sent.set_value();
    pending.drive_with(line.conn->reply_driver());
    ReplyResult r = pending.wait_for(120s);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r.value()["echo"], "1");
    EXPECT_EQ(r.value()["pad_size"], pad.size());
    line.end();
  }
}

// ---- the byte stream under the session ----

TEST(LineStream, WritingToAPeerThatResetTheLineFailsWithoutASignal) {
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "TLS" : "TCP");
    asio::io_context ioc;
    tcp::acceptor acceptor(ioc, {asio::ip::make_address("127.0.0.1"), 0});
    std::promise<void> reset;
    auto ctx = pki().server_context(pki().good.get());
    std::thread server([&] {
      tcp::socket socket(ioc);
      beast::error_code ec;
      acceptor.accept(socket, ec);
      if (ec) return reset.set_value();
      beast::ssl_stream<tcp::socket&> tls(socket, *ctx);
      if (secure) tls.handshake(asio::ssl::stream_base::server, ec);
      // Closed with nothing lingering: the peer answers every later segment with a reset.
      socket.set_option(asio::socket_base::linger(true, 0), ec);
      socket.close(ec);
      reset.set_value();
    });
    tcp::socket client(ioc);
    client.connect(acceptor.local_endpoint());
    client.non_blocking(true);
    LineStream line(client.release());
    if (secure) {
      Status st = line.start_tls("127.0.0.1", std::chrono::steady_clock::now() + 10s);
      ASSERT_TRUE(st.ok()) << st.error().text();
    }
    reset.get_future().wait();
    server.join();
    // The first write may still be taken; the reset then fails the later ones. A signal would end the
    // process here instead.
    const std::string bytes(4096, 'x');
    boost::system::error_code ec;
    for (int i = 0; i < 100 && !ec; ++i) {
      ec.clear();
      (void)line.write_some(bytes.data(), bytes.size(), ec);
      if (ec == asio::error::would_block) {
        ec.clear();
        pollfd p{line.fd(), POLLOUT, 0};
        (void)::poll(&p, 1, 1000);
      }
    }
    EXPECT_TRUE(ec) << "every write was taken";
    // And once more after the failure.
    ec.clear();
    (void)line.write_some(bytes.data(), bytes.size(), ec);
    EXPECT_TRUE(ec);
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
