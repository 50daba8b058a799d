// What the tests of the line share: test certificates made with OpenSSL, a tiny WebSocket server (plain
// and TLS, on 127.0.0.1) whose scripts play the gateway, and the receive side as these tests need it.
// The definitions are compiled once, in support/line_test_support.cpp; a test that speaks HTTP or TLS
// itself includes Beast on its own.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "server_frame.hpp"
#include "transport/transport_error.hpp"
#include "transport/waiting_call_registry.hpp"
#include "transport/websocket_connection.hpp"
#include "util/channel.hpp"
#include "vorel/incoming_message.hpp"
#include "vorel/method_call.hpp"

namespace boost::asio::ssl {
class context;
}

using namespace vorel;
using namespace vorel::transport;
using namespace std::chrono_literals;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace vorel::line_test {

// ---- test certificates, made here with OpenSSL ----

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

KeyPtr make_key();

// Valid from `from` to `until`, in seconds from now.
CertPtr make_cert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuer_key, const char* san, long from = -3600,
                  long until = 24 * 3600);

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

  TestPki();
  ~TestPki();

  std::shared_ptr<asio::ssl::context> server_context(X509* cert) const;
};

TestPki& pki();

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
  // Over TLS, the stream's own end (close_notify) with no WebSocket close; over plain TCP, a drop.
  virtual void end_tls() = 0;

  std::string target;
  bool had_user_agent = false;
  std::function<void(int)> on_ping;  // called with the count of pings read so far
  std::function<void(std::string_view)> on_pong;
  std::function<void()> on_close;  // our close has come; the answer follows once this returns
  int pings = 0;
};

using Script = std::function<void(Peer&)>;
using Handler = std::function<void(tcp::socket)>;

Handler ws_handler(Script script);
Handler wss_handler(std::shared_ptr<asio::ssl::context> ctx, Script script);
Handler redirect_handler(std::string location);

// Accepts on 127.0.0.1 until destroyed; each connection runs its handler on a thread of its own.
class TestServer {
 public:
  explicit TestServer(Handler handler);
  ~TestServer();
  unsigned short port() const;
  std::string url(const char* scheme, const char* host = "127.0.0.1") const;

 private:
  Handler handler_;
  asio::io_context ioc_;
  tcp::acceptor acceptor_;
  std::atomic<bool> stopping_{false};
  std::thread accept_thread_;
  std::mutex mutex_;
  std::vector<std::thread> connections_;
};

// ---- the receive side, as a channel these tests read ----

struct TransportMessage {
  enum class Kind { Text, PongMissed, Shutdown };
  Kind kind = Kind::Shutdown;
  std::string text;
};
using TransportSender = Sender<TransportMessage>;
using TransportReceiver = Receiver<TransportMessage>;
// Texts handled in place, on the thread that read them; false ends reading.
using TextHandler = std::function<bool(std::string_view text)>;
// The line's end handled in place, on the thread that tells it; false once the side had ended.
using EndHandler = std::function<bool(LineEnd why)>;

// Every end of the line comes down the channel as a Shutdown, unless a handler takes it; texts too.
std::shared_ptr<LineListener> channel_side(TransportSender tx, TextHandler on_text = {}, EndHandler on_end = {});

// Pings far apart, so that only the tests about them see them.
ConnectionSettings quiet();

TransportMessage next(TransportReceiver& rx);

// Does what the receive side will: replies go to their calls; when the line ends, the connection
// is shut down and every waiting call learns that it is closed.
class Router {
 public:
  Router(TransportReceiver rx, std::shared_ptr<WaitingCallRegistry> registry);
  ~Router();
  std::atomic<std::shared_ptr<WebSocketConnection>> connection;

 private:
  TransportReceiver rx_;
  std::shared_ptr<WaitingCallRegistry> registry_;
  std::thread thread_;
};

std::string reply_to(const std::string& call_text, const std::string& extra = "");

// ---- callers that read the line for their replies ----

std::string push_text(int seq);

// The receive side as these tests need it: replies go to their calls, everything else is kept in wire
// order with the thread that read it; at the first Shutdown the connection is shut down and every
// waiting call learns that it closed. Texts come through the handler (read in place, as the connector
// does) or through the channel.
class LineRouter {
  struct State;

 public:
  LineRouter(TransportReceiver rx, std::shared_ptr<WaitingCallRegistry> registry);
  ~LineRouter();

  void set_connection(const std::shared_ptr<WebSocketConnection>& c);

  // Connects with this router's handler and waits until the I/O thread has read once (the test server
  // writes a push first), so that a caller that reads afterwards reads alone. With `ends_in_place`, the
  // line's end is acted on by the thread that tells it, as the real receive side does.
  Result<std::shared_ptr<WebSocketConnection>> open(const std::string& url, TransportSender tx,
                                                    const ConnectionSettings& settings = quiet(),
                                                    bool ends_in_place = false);

  // Texts read in place, on the thread that reads them; kRefusedPush is refused.
  TextHandler handler();
  // The end acted on in place: the connection is shut down and every waiting call learns that it
  // closed, before the thread that tells it goes on.
  EndHandler end_handler();

  // Blocks (within a safety bound) until `n` texts other than replies were seen; the thread that read
  // the n-th.
  std::optional<std::thread::id> wait_for_others(std::size_t n);
  std::size_t others_count();
  // Blocks (within `bound`) until the router has seen the line's end and shut the connection down.
  bool wait_for_shutdown(std::chrono::nanoseconds bound);
  std::vector<std::string> others();
  std::size_t read_on(std::thread::id id);

  // Waits for the router to end: the number of Shutdowns the channel carried until it ended.
  int finish();

 private:
  std::shared_ptr<State> state_;
  std::thread thread_;
};

// One call as the connector makes it: registered before its text goes out, then the caller reads the
// line itself until its reply comes.
ReplyResult read_for_reply(WebSocketConnection& conn, WaitingCallRegistry& registry, const std::string& id,
                           std::chrono::nanoseconds deadline);

std::string outcome(const ReplyResult& r);

// Pushes until one of them was read by `caller`: from then on that caller reads the line. Returns the
// pushes written, or -1 when the line broke first.
int push_until_read_by(Peer& peer, LineRouter& router, const std::atomic<std::thread::id>& caller);

// The push a script writes first, before any call, where the line ends while a caller reads. Once the
// test has seen it read (no caller exists yet: by the I/O thread), the I/O thread has made its first
// read, so that a caller reading from then on reads alone.
extern const std::string kFirstPush;
// A push the receive side refuses (it takes no more), which ends reading.
extern const std::string kRefusedPush;

struct LineCase {
  bool secure;
  bool in_place;  // texts handled on the reading thread (else through the channel)
  std::string name() const {
    return std::string(secure ? "wss" : "ws") + (in_place ? ", texts read in place" : ", texts through the channel");
  }
};

// The server for `script` over ws or wss.
std::unique_ptr<TestServer> serve(bool secure, Script script);

// What each reading test sets up: the call registry, the transport channel and its router, and once
// connected, the connection.
struct Line {
  std::shared_ptr<WaitingCallRegistry> registry = WaitingCallRegistry::create();
  TransportSender tx;
  LineRouter router;
  std::shared_ptr<WebSocketConnection> conn;
  // Quiet pings unless a test sets its own before it connects.
  ConnectionSettings settings = quiet();

  Line() : Line(make_channel<TransportMessage>()) {}

  // Connects with texts read in place, or through the channel.
  ::testing::AssertionResult connect(const std::string& url, bool in_place = true);
  // Connects as LineRouter::open does: once the I/O thread has read the script's first push.
  ::testing::AssertionResult open(const std::string& url, bool ends_in_place = false);

  ReplyResult call(const std::string& id, std::chrono::nanoseconds deadline);
  // The call made on a thread of its own, named in `caller` before it starts.
  ReplyResult call_on_a_thread(std::atomic<std::thread::id>& caller, const std::string& id,
                               std::chrono::nanoseconds deadline);

  // Ends the line from our side: it finishes, and the router saw one Shutdown.
  void end();

 private:
  explicit Line(std::pair<TransportSender, TransportReceiver> channel)
      : tx(std::move(channel.first)), router(std::move(channel.second), registry) {}

  ::testing::AssertionResult take(Result<std::shared_ptr<WebSocketConnection>> c);
};

}  // namespace vorel::line_test
