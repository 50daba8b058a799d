/*
 * Test support for the websocket line: certificates from a private test CA, blocking servers that
 * run a script for each connection on its own thread, and client-side pieces that route the
 * connection's events back to the tests. TestServer accepts on a loopback port and hands each
 * socket to a Handler. ws_handler and wss_handler wrap the socket in PeerImpl, which upgrades the
 * connection and gives the script read, write and close calls. On the client side, ChannelSide
 * turns listener events into TransportMessages or passes them to a handler. Router and LineRouter
 * read those messages, resolve replies in a WaitingCallRegistry and record every other text with
 * the thread that handled it.
 */
#include "line_test_support.hpp"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "transport/line_stream.hpp"

namespace vorel::line_test {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

// ---- test certificates ----

KeyPtr make_key() { return KeyPtr(EVP_EC_gen("P-256"), EVP_PKEY_free); }

namespace {

// Builds the extension from its config text, with issuer and subject set in the context, adds it
// to the certificate and frees the local one. ASSERT_NE is usable here because the function
// returns void.
void add_ext(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  ASSERT_NE(ext, nullptr);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

}  // namespace

// from and until are offsets in seconds from now. Without an issuer, the certificate signs itself
// and is marked as a CA that may sign certificates. With an issuer, it is a non-CA leaf that
// carries san and is signed by issuer_key.
CertPtr make_cert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuer_key, const char* san, long from,
                  long until) {
  static long serial = 1;
  CertPtr cert(X509_new(), X509_free);
  // Version value 2 means an X.509 v3 certificate, which the extensions require.
  X509_set_version(cert.get(), 2);
  // Serials count up within the process, so no two certificates made here share one.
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

TestPki::TestPki() {
  // The CA is written to a per-process temporary file, and SSL_CERT_FILE points OpenSSL's default
  // trust store at that file. Clients in this process then trust certificates the CA signs.
  ca_file = std::filesystem::temp_directory_path() / ("vorel-test-ca-" + std::to_string(::getpid()) + ".pem");
  FILE* f = std::fopen(ca_file.c_str(), "w");
  PEM_write_X509(f, ca.get());
  std::fclose(f);
  ::setenv("SSL_CERT_FILE", ca_file.c_str(), 1);
}

TestPki::~TestPki() { std::filesystem::remove(ca_file); }

// A TLS server context that presents cert with server_key, so cert must have been made for that
// key.
std::shared_ptr<asio::ssl::context> TestPki::server_context(X509* cert) const {
  auto ctx = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
  SSL_CTX_use_certificate(ctx->native_handle(), cert);
  SSL_CTX_use_PrivateKey(ctx->native_handle(), server_key.get());
  return ctx;
}

// One PKI per process, built on first use, so the environment variable and the file are set only
// once.
TestPki& pki() {
  static TestPki p;
  return p;
}

// ---- the server side of one connection ----

namespace {

// Server side of one connection over a plain or a TLS stream, used with blocking calls from the
// script's thread.
template <class Stream>
class PeerImpl : public Peer {
 public:
  explicit PeerImpl(Stream&& s) : ws_(std::move(s)) {
    // The callbacks see pings with a running count, pong payloads, and the peer's close frame;
    // they run inside read calls.
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
      if (kind == websocket::frame_type::ping && on_ping) on_ping(++pings);
      if (kind == websocket::frame_type::pong && on_pong) on_pong(std::string_view(payload.data(), payload.size()));
      if (kind == websocket::frame_type::close && on_close) on_close();  // before the close is answered
    });
  }
  // Reads the HTTP upgrade itself so that the requested target, and whether a User-Agent was sent,
  // can be recorded. It then answers the upgrade with that same request.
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
  // Blocks for one whole message and returns false on any error, the peer's close included.
  bool read(std::string& out) override {
    beast::flat_buffer buffer;
    beast::error_code ec;
    ws_.read(buffer, ec);
    if (ec) return false;
    out = beast::buffers_to_string(buffer.data());
    return true;
  }
  // The mutex keeps a frame from interleaving with another frame or with raw bytes written from a
  // second thread.
  void write(const std::string& text, bool binary) override {
    std::lock_guard lock(write_mutex_);
    beast::error_code ec;
    ws_.binary(binary);
    ws_.write(asio::buffer(text), ec);
  }
  // The bytes go out beneath the websocket layer, with no framing.
  void raw(std::string_view bytes) override {
    std::lock_guard lock(write_mutex_);
    beast::error_code ec;
    asio::write(ws_.next_layer(), asio::buffer(bytes.data(), bytes.size()), ec);
  }
  void close() override {
    beast::error_code ec;
    ws_.close(websocket::close_code::normal, ec);
  }
  // Ends the TCP connection with no websocket close and, on TLS, no close_notify.
  void drop() override {
    beast::error_code ec;
    beast::get_lowest_layer(ws_).shutdown(tcp::socket::shutdown_both, ec);
    beast::get_lowest_layer(ws_).close(ec);
  }
  // A plain stream has no TLS to end, so it is only dropped.
  void end_tls() override {
    if constexpr (std::is_same_v<Stream, tcp::socket>) {
      drop();
    } else {
      // Sends close_notify, then waits for the client's answer or its end of the connection.
      beast::error_code ec;
      ws_.next_layer().shutdown(ec);
      drop();
    }
  }

 private:
  websocket::stream<Stream> ws_;
  std::mutex write_mutex_;
};

}  // namespace

// The script runs only after the upgrade succeeds. The connection closes when peer goes out of
// scope.
Handler ws_handler(Script script) {
  return [script](tcp::socket socket) {
    PeerImpl<tcp::socket> peer(std::move(socket));
    if (peer.accept()) script(peer);
  };
}

// The TLS handshake comes first; if it fails, the connection ends without running the script.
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

// Answers any request with an HTTP/1.1 302 pointing at location, ignoring errors.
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

// One thread accepts connections and gives each its own thread, which runs the handler.
TestServer::TestServer(Handler handler)
    : handler_(std::move(handler)), acceptor_(ioc_, {asio::ip::make_address("127.0.0.1"), 0}) {
  accept_thread_ = std::thread([this] {
    for (;;) {
      beast::error_code ec;
      tcp::socket socket(ioc_);
      acceptor_.accept(socket, ec);
      // stopping_ is checked after accept, so the destructor's waking connection is never handled.
      if (stopping_ || ec) return;
      // Small frames leave at once, as a gateway's do, rather than waiting for our acknowledgement.
      socket.set_option(tcp::no_delay(true), ec);
      std::lock_guard lock(mutex_);
      connections_.emplace_back([this, s = std::move(socket)]() mutable { handler_(std::move(s)); });
    }
  });
}

TestServer::~TestServer() {
  // Joins the accept thread, then every connection thread, so the destructor waits for each script
  // to end.
  stopping_ = true;
  // Wake the blocking accept with one last connection.
  beast::error_code ec;
  tcp::socket waker(ioc_);
  waker.connect(acceptor_.local_endpoint(), ec);
  accept_thread_.join();
  std::lock_guard lock(mutex_);
  for (auto& t : connections_) t.join();
}

unsigned short TestServer::port() const { return acceptor_.local_endpoint().port(); }

// scheme and host are used as given; only the port and the path are added.
std::string TestServer::url(const char* scheme, const char* host) const {
  return std::string(scheme) + "://" + host + ":" + std::to_string(port()) + "/TASP/XCPXWS";
}

// ---- the receive side, as a channel these tests read ----

namespace {

// The listener a connection reports to. Each event goes to the test's handler if one was given,
// and otherwise onto the transport channel as a message; the result is passed back to the
// connection.
class ChannelSide final : public LineListener {
 public:
  ChannelSide(TransportSender tx, TextHandler on_text, EndHandler on_end)
      : tx_(std::move(tx)), on_text_(std::move(on_text)), on_end_(std::move(on_end)) {}
  bool text(std::string_view text) override {
    if (on_text_) return on_text_(text);
    return tx_.send({TransportMessage::Kind::Text, std::string(text)});
  }
  bool pong_missed() override { return tx_.send({TransportMessage::Kind::PongMissed, {}}); }
  bool ended(LineEnd why) override {
    if (on_end_) return on_end_(why);
    return tx_.send({TransportMessage::Kind::Shutdown, {}});
  }

 private:
  TransportSender tx_;
  TextHandler on_text_;
  EndHandler on_end_;
};

}  // namespace

std::shared_ptr<LineListener> channel_side(TransportSender tx, TextHandler on_text, EndHandler on_end) {
  return std::make_shared<ChannelSide>(std::move(tx), std::move(on_text), std::move(on_end));
}

// The first ping and the pong check are an hour away, so no keepalive traffic appears during a
// test.
ConnectionSettings quiet() {
  ConnectionSettings s;
  s.ping.first_ping_delay = 1h;
  s.ping.pong_interval = 1h;
  s.handshake_timeout = 10s;
  return s;
}

// Expects a message within 10 seconds. Otherwise the test is marked failed and a default message
// is returned.
TransportMessage next(TransportReceiver& rx) {
  TransportMessage m;
  EXPECT_EQ(rx.recv_for(m, 10s), RecvStatus::Message);
  return m;
}

// Reads the channel on its own thread. Replies resolve the registry's waiting calls, and other
// texts are dropped. On Shutdown, or when the channel ends, it shuts the connection down if one
// was set and fails every call still waiting.
Router::Router(TransportReceiver rx, std::shared_ptr<WaitingCallRegistry> registry)
    : rx_(std::move(rx)), registry_(std::move(registry)) {
  thread_ = std::thread([this] {
    TransportMessage m;
    while (rx_.recv(m) == RecvStatus::Message) {
      if (m.kind == TransportMessage::Kind::Shutdown) break;
      if (m.kind != TransportMessage::Kind::Text) continue;
      IncomingMessage in = parse_incoming_message(m.text);
      if (in.kind == IncomingMessage::Kind::Response) (void)registry_->resolve_call(in.request_id, std::move(in.body));
    }
    if (auto c = connection.load()) c->shutdown_websocket();
    registry_->cancel_outstanding_calls();
  });
}

// Waits for the thread, which ends only on Shutdown or when the channel stops giving messages.
Router::~Router() { thread_.join(); }

// Takes the id that follows the 14 characters of "_requestID":" and echoes it back. For id 7 and
// extra ,"n":1, the reply is {"_requestID":"7","Z":0,"_code":0}{"echo":"7","n":1}, which outcome
// shows as echo 7.
std::string reply_to(const std::string& call_text, const std::string& extra) {
  std::size_t at = call_text.find("\"_requestID\":\"") + 14;
  std::string id = call_text.substr(at, call_text.find('"', at) - at);
  return R"({"_requestID":")" + id + R"(","Z":0,"_code":0})" + R"({"echo":")" + id + "\"" + extra + "}";
}

// ---- callers that read the line for their replies ----

std::string push_text(int seq) { return R"({"_c":"c","_t":"p.XBFTXFIL","U":"u"}{"seq":)" + std::to_string(seq) + "}"; }

// Shared by the router thread, the text handler on the connection's I/O thread and the test
// thread. The mutex guards others and the flags, and seen wakes waiters on both.
struct LineRouter::State {
  std::shared_ptr<WaitingCallRegistry> registry;
  std::mutex mutex;
  std::condition_variable seen;
  // Texts that were not replies, each paired with the thread that handled it.
  std::vector<std::pair<std::string, std::thread::id>> others;
  // Weak: the connection holds this state through its text handler.
  std::atomic<std::weak_ptr<WebSocketConnection>> connection;
  // Counts every Shutdown received, so a test can check there was exactly one.
  int shutdowns = 0;
  bool ending = false;     // the first Shutdown is being acted on
  bool shut_down = false;  // the first Shutdown was acted on
  bool channel_ended = false;

  // Replies go to the registry without taking the lock; anything else is recorded and its waiters
  // are woken.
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

  // One Shutdown; the first shuts the connection down and fails every waiting call. False after the
  // first.
  bool end() {
    {
      std::lock_guard lock(mutex);
      ++shutdowns;
      // Later Shutdowns are only counted.
      if (ending) return false;
      ending = true;
    }
    // Done outside the lock. shut_down is set only after both steps, so wait_for_shutdown returns
    // only once the waiting calls have been failed.
    if (auto c = connection.load().lock()) c->shutdown_websocket();
    registry->cancel_outstanding_calls();
    {
      std::lock_guard lock(mutex);
      shut_down = true;
    }
    seen.notify_all();
    return true;
  }
};

LineRouter::LineRouter(TransportReceiver rx, std::shared_ptr<WaitingCallRegistry> registry)
    : state_(std::make_shared<State>()) {
  state_->registry = std::move(registry);
  thread_ = std::thread([s = state_, rx = std::move(rx)]() mutable {
    TransportMessage m;
    bool shut = false;
    // After the Shutdown, the channel must end once the connection lets go of it.
    while ((shut ? rx.recv_for(m, 30s) : rx.recv(m)) == RecvStatus::Message) {
      if (m.kind == TransportMessage::Kind::Text) s->handle(m.text);
      if (m.kind != TransportMessage::Kind::Shutdown) continue;
      // Only the first Shutdown switches the loop to the bounded wait.
      if (s->end()) shut = true;
    }
    std::lock_guard lock(s->mutex);
    // True when the channel ended before any Shutdown, or when after one it reports Disconnected
    // at once. If the 30 seconds ran out instead, it stays false and finish reports it.
    s->channel_ended = !shut || rx.recv_for(m, 0s) == RecvStatus::Disconnected;
  });
}

LineRouter::~LineRouter() {
  // A test that failed early still ends the line, so that the router ends.
  if (auto c = state_->connection.load().lock()) c->shutdown_websocket();
  if (thread_.joinable()) thread_.join();
}

void LineRouter::set_connection(const std::shared_ptr<WebSocketConnection>& c) { state_->connection = c; }

Result<std::shared_ptr<WebSocketConnection>> LineRouter::open(const std::string& url, TransportSender tx,
                                                              const ConnectionSettings& settings, bool ends_in_place) {
  // Texts are handled in place on the connection's thread. Success needs the server to send at
  // least one text that is not a reply within 30 seconds, which shows that the I/O thread is
  // reading.
  auto conn =
      connect_websocket(url, std::nullopt,
                        channel_side(std::move(tx), handler(), ends_in_place ? end_handler() : EndHandler{}), settings);
  if (!conn.ok()) return conn;
  set_connection(*conn);
  if (!wait_for_others(1)) return Error::message("the I/O thread never read");
  return conn;
}

TextHandler LineRouter::handler() {
  return [s = state_](std::string_view text) {
    // kRefusedPush is refused: false goes back to the connection, and the text is not recorded.
    if (text == kRefusedPush) return false;
    s->handle(text);
    return true;
  };
}

EndHandler LineRouter::end_handler() {
  return [s = state_](LineEnd) { return s->end(); };
}

// Waits up to 30 seconds for n recorded texts and returns the thread that handled the n-th one; n
// must be at least 1.
std::optional<std::thread::id> LineRouter::wait_for_others(std::size_t n) {
  std::unique_lock lock(state_->mutex);
  if (!state_->seen.wait_for(lock, 30s, [&] { return state_->others.size() >= n; })) return std::nullopt;
  return state_->others[n - 1].second;
}

std::size_t LineRouter::others_count() {
  std::lock_guard lock(state_->mutex);
  return state_->others.size();
}

bool LineRouter::wait_for_shutdown(std::chrono::nanoseconds bound) {
  std::unique_lock lock(state_->mutex);
  return state_->seen.wait_for(lock, bound, [&] { return state_->shut_down; });
}

std::vector<std::string> LineRouter::others() {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> out;
  for (const auto& o : state_->others) out.push_back(o.first);
  return out;
}

// Counts the recorded texts that were handled on thread id.
std::size_t LineRouter::read_on(std::thread::id id) {
  std::lock_guard lock(state_->mutex);
  return static_cast<std::size_t>(
      std::count_if(state_->others.begin(), state_->others.end(), [&](const auto& o) { return o.second == id; }));
}

// Joins the router thread, flags a channel that never ended, and returns how many Shutdowns
// arrived.
int LineRouter::finish() {
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(state_->mutex);
  EXPECT_TRUE(state_->channel_ended) << "the transport channel was never let go";
  return state_->shutdowns;
}

ReplyResult read_for_reply(WebSocketConnection& conn, WaitingCallRegistry& registry, const std::string& id,
                           std::chrono::nanoseconds deadline) {
  // Registered before sending, so a reply that comes back at once still finds its call; a failed
  // send removes the registration again.
  PendingReply pending = registry.register_call(id);
  std::string text = method_call_text(build_request_header(id, "GetXBFTXOrd", "ICPXBF"), nlohmann::json::object());
  if (Status st = conn.send_text(text); !st.ok()) {
    registry.deregister_call(id);
    return std::move(st).error();
  }
  // Then waits up to deadline, with the connection's reply driver handed to the pending call.
  pending.drive_with(conn.reply_driver());
  return pending.wait_for(deadline);
}

std::string outcome(const ReplyResult& r) {
  if (!r.ok()) return r.error().text();
  // Replies made by reply_to show as echo followed by their id; other bodies show as their JSON.
  return r.value().contains("echo") ? "echo " + r.value()["echo"].get<std::string>() : r.value().dump();
}

// Pushes numbered texts one at a time, waiting for each before the next, until one is handled on
// caller's thread. It returns how many were pushed, or -1 if a wait or the minute runs out. With
// before at 1, seq 0 waits for the second recorded text; if caller handled it, the result is 1.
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

// Negative sequence numbers keep these apart from push_until_read_by's pushes, which count up from
// 0.
const std::string kFirstPush = push_text(-100);
const std::string kRefusedPush = push_text(-200);

std::unique_ptr<TestServer> serve(bool secure, Script script) {
  // The secure server presents the PKI's good certificate.
  if (secure) return std::make_unique<TestServer>(wss_handler(pki().server_context(pki().good.get()), script));
  return std::make_unique<TestServer>(ws_handler(script));
}

::testing::AssertionResult Line::connect(const std::string& url, bool in_place) {
  // With in_place, the router's handler runs on the connection's I/O thread; otherwise texts go
  // through the channel to the router thread. tx is moved out, so a Line connects only once.
  return take(connect_websocket(url, std::nullopt,
                                channel_side(std::move(tx), in_place ? router.handler() : TextHandler{}), settings));
}

::testing::AssertionResult Line::open(const std::string& url, bool ends_in_place) {
  return take(router.open(url, std::move(tx), settings, ends_in_place));
}

ReplyResult Line::call(const std::string& id, std::chrono::nanoseconds deadline) {
  return read_for_reply(*conn, *registry, id, deadline);
}

ReplyResult Line::call_on_a_thread(std::atomic<std::thread::id>& caller, const std::string& id,
                                   std::chrono::nanoseconds deadline) {
  std::optional<ReplyResult> r;
  std::thread waiting([&] {
    // The thread's id is published before the call starts, so another thread can tell when a text
    // is handled on it.
    caller = std::this_thread::get_id();
    r = call(id, deadline);
  });
  // Joined before returning, so r has been set.
  waiting.join();
  return std::move(*r);
}

// Shuts down, waits up to 30 seconds for the connection to finish, and expects exactly one
// Shutdown to have reached the router.
void Line::end() {
  conn->shutdown_websocket();
  EXPECT_TRUE(conn->wait_until_finished(30s));
  EXPECT_EQ(router.finish(), 1);
}

::testing::AssertionResult Line::take(Result<std::shared_ptr<WebSocketConnection>> c) {
  // On success the connection is kept and handed to the router, so the router's Shutdown handling
  // can close it.
  if (!c.ok()) return ::testing::AssertionFailure() << c.error().text();
  conn = *c;
  router.set_connection(conn);
  return ::testing::AssertionSuccess();
}

}  // namespace vorel::line_test
