// The connection against a tiny WebSocket server in the test process (plain and TLS, on 127.0.0.1).
#include "transport/websocket_connection.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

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
  virtual void close() = 0;  // closing handshake
  virtual void drop() = 0;   // TCP gone without a closing handshake

  std::string target;
  bool had_user_agent = false;
  std::function<void(int)> on_ping;  // called with the count of pings read so far
  int pings = 0;
};

template <class Stream>
class PeerImpl : public Peer {
 public:
  explicit PeerImpl(Stream&& s) : ws_(std::move(s)) {
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::ping && on_ping) on_ping(++pings);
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
