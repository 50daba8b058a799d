/*
 * Runs a loopback websocket gateway for tests on one background thread that drives an io_context.
 * The accept loop turns each connection into a Peer::Link and a Peer handle. The link runs a
 * coroutine that answers the handshake, records every received text and hands it to the test's
 * handler. Peer calls post onto the link's executor, so the outgoing queue and its writing flag
 * are only touched on the I/O thread. Received texts, the closed flag and the peer list are shared
 * under mutexes, with condition variables behind the wait calls. OrderedSocket sits under the
 * websocket stream so that raw bytes and frames are written strictly one after another.
 */
#include "gateway_test_server.hpp"

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vorel::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// The gateway's byte stream. Beast orders what the websocket stream writes (its own pong and close
// answers included) but not a raw write beside them: here every write is one whole unit, started only
// when the one before it has ended, so two writes never share the socket.
class OrderedSocket {
 public:
  using executor_type = tcp::socket::executor_type;
  using next_layer_type = tcp::socket;
  using lowest_layer_type = tcp::socket;

  explicit OrderedSocket(tcp::socket socket) : socket_(std::move(socket)) {}

  // These three let beast use OrderedSocket as a stream layer and reach the TCP socket beneath it.
  executor_type get_executor() { return socket_.get_executor(); }
  tcp::socket& next_layer() { return socket_; }
  tcp::socket& lowest_layer() { return socket_; }

  template <class Buffers, class Token>
  auto async_read_some(const Buffers& buffers, Token&& token) {
    // Reads go straight to the socket; only writes are queued.
    return socket_.async_read_some(buffers, std::forward<Token>(token));
  }

  // Writes the whole sequence (beast writes one frame a call) before the next unit starts.
  template <class Buffers, class Token>
  auto async_write_some(const Buffers& buffers, Token&& token) {
    // Each call becomes one queued unit. The handler is kept in a shared_ptr because std::function
    // needs a copyable callable, and completion handlers may be move-only.
    return asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
        [this](auto handler, const Buffers& b) {
          using Handler = decltype(handler);
          // The handler's own executor is kept, so its completion runs where it would have run
          // without the queue.
          auto ex = asio::get_associated_executor(handler, socket_.get_executor());
          auto waiting = std::make_shared<Handler>(std::move(handler));
          units_.push_back([this, b, ex, waiting]() mutable {
            // Once under way the handler belongs to the socket's operation alone.
            auto written = [this, h = std::move(waiting)](boost::system::error_code ec, std::size_t n) {
              // The unit leaves the queue and the next one starts before the handler runs. A write
              // the handler then starts is queued behind any that were already waiting.
              Handler done = std::move(*h);
              units_.pop_front();
              if (!units_.empty()) units_.front()();
              std::move(done)(ec, n);
            };
            // async_write loops until every byte of b is written, which is what makes the sequence
            // one unit.
            asio::async_write(socket_, b, asio::bind_executor(ex, std::move(written)));
          });
          // Only a unit entering an empty queue starts itself; each later one is started by the
          // completion of the one before it.
          if (units_.size() == 1) units_.front()();
        },
        token, buffers);
  }

  // Called with the I/O thread stopped: a unit not yet started holds its operation, and so the link.
  void drop_waiting_units() { units_.clear(); }

 private:
  tcp::socket socket_;
  std::deque<std::function<void()>> units_;  // the front one is under way
};

// Closing the websocket stream needs a teardown for its layer. These overloads, found by
// argument-dependent lookup, pass the teardown on to the TCP socket.
void teardown(beast::role_type role, OrderedSocket& s, boost::system::error_code& ec) {
  websocket::teardown(role, s.next_layer(), ec);
}
template <class Handler>
void async_teardown(beast::role_type role, OrderedSocket& s, Handler&& handler) {
  websocket::async_teardown(role, s.next_layer(), std::forward<Handler>(handler));
}

// One accepted connection, shared by its coroutine, its queued writes and the Peer handle. Each
// posted task keeps it alive through shared_from_this.
struct Peer::Link : std::enable_shared_from_this<Peer::Link> {
  explicit Link(tcp::socket socket) : ws(std::move(socket)) {}

  // Posted to the stream's executor, so outgoing and writing change only on the I/O thread. A
  // write is started only if none is already in progress.
  void send(std::string text) {
    asio::post(ws.get_executor(), [self = shared_from_this(), text = std::move(text)]() mutable {
      self->outgoing.push_back({false, std::move(text)});
      if (!self->writing) self->write_next();
    });
  }
  // Queued after earlier sends, so those leave before the close frame.
  void close() {
    asio::post(ws.get_executor(), [self = shared_from_this()] {
      self->outgoing.push_back({true, {}});
      if (!self->writing) self->write_next();
    });
  }
  // The bytes go out as they are, without websocket framing, in their turn in the same queue.
  void send_raw(std::string bytes) {
    asio::post(ws.get_executor(), [self = shared_from_this(), bytes = std::move(bytes)]() mutable {
      self->outgoing.push_back({false, std::move(bytes), true});
      if (!self->writing) self->write_next();
    });
  }

  asio::awaitable<void> run(Peer& peer, TestGateway::Handler handler) {
    boost::system::error_code ec;
    auto token = asio::redirect_error(asio::use_awaitable, ec);
    co_await ws.async_accept(token);
    // A failed handshake still marks the link closed, so wait_closed does not wait out its
    // timeout.
    if (ec) co_return mark_closed();
    // What the test queued while the handshake was answered starts now: beast lets a write or a close
    // through during the handshake, beside its own reply's write.
    write_next();
    // Runs on the I/O thread; pings is atomic because Peer::pings reads it from the test thread.
    ws.control_callback([this](websocket::frame_type kind, std::string_view) {
      if (kind == websocket::frame_type::ping) ++pings;
    });
    for (;;) {
      // Checked before each read, so a stall set during a read takes effect once that read's frame
      // has arrived.
      if (stalled) {
        // Hold the connection open without reading until the client goes away.
        asio::steady_timer wait(ws.get_executor(), std::chrono::hours(1));
        co_await wait.async_wait(token);
        co_return mark_closed();
      }
      beast::flat_buffer buffer;
      co_await ws.async_read(buffer, token);
      if (ec) co_return mark_closed();
      // The text is recorded and waiters are woken before the handler runs, so wait_received sees
      // the text even while the handler is busy.
      std::string text = beast::buffers_to_string(buffer.data());
      {
        std::lock_guard lock(mutex);
        received.push_back(text);
      }
      cv.notify_all();
      if (handler) handler(peer, text);
    }
  }

  void mark_closed() {
    {
      std::lock_guard lock(mutex);
      closed = true;
    }
    cv.notify_all();
  }

  // Starts the front item, and its completion pops it and starts the next, so items go out one at
  // a time in queue order. Errors are ignored so that the queue still drains.
  void write_next() {
    if (outgoing.empty()) {
      writing = false;
      return;
    }
    writing = true;
    auto& item = outgoing.front();
    auto done = [self = shared_from_this()](boost::system::error_code, auto&&...) {
      self->outgoing.pop_front();
      self->write_next();
    };
    if (item.close) {
      ws.async_close(websocket::close_code::normal, std::move(done));
    } else if (item.raw) {
      // Written through OrderedSocket, so it never interleaves with a frame that beast is writing.
      asio::async_write(ws.next_layer(), asio::buffer(item.text), std::move(done));  // one unit
    } else {
      // Every non-raw send goes out as a text frame.
      ws.text(true);
      ws.async_write(asio::buffer(item.text), std::move(done));
    }
  }

  struct Out {
    bool close;
    std::string text;
    bool raw = false;  // written as it is, in one write
  };
  websocket::stream<OrderedSocket> ws;
  std::deque<Out> outgoing;
  bool writing = true;  // until the handshake is answered
  std::atomic<bool> stalled{false};
  std::atomic<int> pings{0};
  unsigned short client_port = 0;  // set before the peer is published
  mutable std::mutex mutex;
  mutable std::condition_variable cv;
  std::vector<std::string> received;
  bool closed = false;
};

Peer::Peer(std::shared_ptr<Link> link) : link_(std::move(link)) {}
Peer::~Peer() = default;

void Peer::send(std::string text) { link_->send(std::move(text)); }
void Peer::close() { link_->close(); }
void Peer::send_raw(std::string bytes) { link_->send_raw(std::move(bytes)); }
// Only sets the flag; the coroutine sees it before its next read.
void Peer::stall() { link_->stalled = true; }

std::vector<std::string> Peer::received() const {
  std::lock_guard lock(link_->mutex);
  return link_->received;
}
// Returns false if fewer than n texts have arrived within the timeout.
bool Peer::wait_received(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(link_->mutex);
  return link_->cv.wait_for(lock, timeout, [&] { return link_->received.size() >= n; });
}
bool Peer::wait_closed(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(link_->mutex);
  return link_->cv.wait_for(lock, timeout, [&] { return link_->closed; });
}
int Peer::pings() const { return link_->pings; }
unsigned short Peer::client_port() const { return link_->client_port; }

struct TestGateway::Server {
  // Binding port 0 lets the system pick a free loopback port, which url then reports.
  explicit Server(Handler h)
      : handler(std::move(h)), acceptor(ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {}

  asio::awaitable<void> accept_loop() {
    for (;;) {
      boost::system::error_code ec;
      tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
      // The loop ends when accepting fails, as it does when the io_context stops.
      if (ec) co_return;
      // A gateway's small texts leave at once: held back behind an unacknowledged one, a push would
      // wait for the client's delayed acknowledgement.
      socket.set_option(tcp::no_delay(true), ec);
      const auto client = socket.remote_endpoint(ec);
      auto link = std::make_shared<Peer::Link>(std::move(socket));
      link->client_port = client.port();
      auto peer = std::make_shared<Peer>(link);
      {
        std::lock_guard lock(mutex);
        // Links are kept as well, so that the destructor can reach each OrderedSocket.
        peers.push_back(peer);
        links.push_back(link);
      }
      cv.notify_all();
      asio::co_spawn(
          ioc, [link, peer, h = handler]() -> asio::awaitable<void> { co_await link->run(*peer, h); }, asio::detached);
    }
  }

  Handler handler;
  asio::io_context ioc;
  tcp::acceptor acceptor;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::shared_ptr<Peer>> peers;
  std::vector<std::shared_ptr<Peer::Link>> links;
};

TestGateway::TestGateway(Handler handler) : server_(std::make_unique<Server>(std::move(handler))) {
  // The accept loop is queued before the thread starts running the io_context.
  asio::co_spawn(server_->ioc, server_->accept_loop(), asio::detached);
  server_->thread = std::thread([s = server_.get()] { s->ioc.run(); });
}

TestGateway::~TestGateway() {
  // The I/O thread is stopped and joined first. Only then are the write queues cleared, with no
  // operation running, which releases the links their units hold.
  server_->ioc.stop();
  server_->thread.join();
  for (auto& link : server_->links) link->ws.next_layer().drop_waiting_units();
}

std::string TestGateway::url() const {
  return "ws://127.0.0.1:" + std::to_string(server_->acceptor.local_endpoint().port()) + "/TASP/XCPXWS";
}

// Returns the n-th accepted connection, counting from 0, after waiting up to timeout; returns
// nullptr if it has not arrived by then.
std::shared_ptr<Peer> TestGateway::peer(std::size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock lock(server_->mutex);
  if (!server_->cv.wait_for(lock, timeout, [&] { return server_->peers.size() > n; })) return nullptr;
  return server_->peers[n];
}

// Splits a method-call text into its leading JSON header and the body after it. Braces inside
// strings, escaped quotes included, are not counted. For {"a":"}"}{"b":1}, the loop stops at the
// closing brace of the first object, giving header {"a":"}"} and body {"b":1}.
std::pair<nlohmann::json, nlohmann::json> split_method_call(const std::string& text) {
  std::size_t depth = 0, i = 0;
  bool in_string = false, escaped = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"')
      in_string = true;
    else if (c == '{')
      ++depth;
    else if (c == '}' && --depth == 0)
      break;
  }
  return {nlohmann::json::parse(text.substr(0, i + 1)), nlohmann::json::parse(text.substr(i + 1))};
}

// Header, then body, with nothing between them: the same shape split_method_call takes apart. Z
// and _code are always 0.
std::string reply_text(const std::string& request_id, const nlohmann::json& body) {
  nlohmann::json header = {{"_requestID", request_id}, {"Z", 0}, {"_code", 0}};
  return header.dump() + body.dump();
}

}  // namespace vorel::testing
