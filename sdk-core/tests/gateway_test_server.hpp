// A tiny scripted gateway for the connector tests: plain WebSocket on 127.0.0.1, one I/O thread. Each
// connection is a Peer; the test's handler sees every text a peer receives and answers through it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

namespace vorel::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

class Peer : public std::enable_shared_from_this<Peer> {
 public:
  explicit Peer(tcp::socket socket) : ws_(std::move(socket)) {}

  // Queues one text frame to the client.
  void send(std::string text) {
    asio::post(ws_.get_executor(), [self = shared_from_this(), text = std::move(text)]() mutable {
      self->outgoing_.push_back({false, std::move(text)});
      if (!self->writing_) self->write_next();
    });
  }
  // Closing handshake from the gateway's side.
  void close() {
    asio::post(ws_.get_executor(), [self = shared_from_this()] {
      self->outgoing_.push_back({true, {}});
      if (!self->writing_) self->write_next();
    });
  }
  // From now on nothing is read (so no pong goes back either).
  void stall() { stalled_ = true; }

  std::vector<std::string> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // Waits until `n` texts have arrived; false after `timeout`.
  bool wait_received(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return received_.size() >= n; });
  }
  bool wait_closed(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return closed_; });
  }

  asio::awaitable<void> run(std::function<void(Peer&, const std::string&)> handler) {
    boost::system::error_code ec;
    auto token = asio::redirect_error(asio::use_awaitable, ec);
    co_await ws_.async_accept(token);
    if (ec) co_return mark_closed();
    ws_.control_callback([this](websocket::frame_type kind, std::string_view) {
      if (kind == websocket::frame_type::ping) ++pings_;
    });
    for (;;) {
      if (stalled_) {
        // Hold the connection open without reading until the client goes away.
        asio::steady_timer wait(ws_.get_executor(), std::chrono::hours(1));
        co_await wait.async_wait(token);
        co_return mark_closed();
      }
      beast::flat_buffer buffer;
      co_await ws_.async_read(buffer, token);
      if (ec) co_return mark_closed();
      std::string text = beast::buffers_to_string(buffer.data());
      {
        std::lock_guard lock(mutex_);
        received_.push_back(text);
      }
      cv_.notify_all();
      if (handler) handler(*this, text);
    }
  }

  int pings() const { return pings_; }

 private:
  void mark_closed() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    cv_.notify_all();
  }

  void write_next() {
    if (outgoing_.empty()) {
      writing_ = false;
      return;
    }
    writing_ = true;
    auto& item = outgoing_.front();
    auto done = [self = shared_from_this()](boost::system::error_code, auto&&...) {
      self->outgoing_.pop_front();
      self->write_next();
    };
    if (item.close) {
      ws_.async_close(websocket::close_code::normal, std::move(done));
    } else {
      ws_.text(true);
      ws_.async_write(asio::buffer(item.text), std::move(done));
    }
  }

  struct Out {
    bool close;
    std::string text;
  };
  websocket::stream<beast::tcp_stream> ws_;
  std::deque<Out> outgoing_;
  bool writing_ = false;
  std::atomic<bool> stalled_{false};
  std::atomic<int> pings_{0};
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  std::vector<std::string> received_;
  bool closed_ = false;
};

class TestGateway {
 public:
  using Handler = std::function<void(Peer&, const std::string&)>;

  explicit TestGateway(Handler handler = {})
      : handler_(std::move(handler)), acceptor_(ioc_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    asio::co_spawn(ioc_, accept_loop(), asio::detached);
    thread_ = std::thread([this] { ioc_.run(); });
  }
  ~TestGateway() {
    ioc_.stop();
    thread_.join();
  }

  std::string url() const {
    return "ws://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/TASP/XCPXWS";
  }

  // The n-th connection (from 0), once it is there.
  std::shared_ptr<Peer> peer(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, timeout, [&] { return peers_.size() > n; })) return nullptr;
    return peers_[n];
  }

 private:
  asio::awaitable<void> accept_loop() {
    for (;;) {
      boost::system::error_code ec;
      tcp::socket socket = co_await acceptor_.async_accept(asio::redirect_error(asio::use_awaitable, ec));
      if (ec) co_return;
      auto peer = std::make_shared<Peer>(std::move(socket));
      {
        std::lock_guard lock(mutex_);
        peers_.push_back(peer);
      }
      cv_.notify_all();
      asio::co_spawn(ioc_, [peer, h = handler_]() -> asio::awaitable<void> { co_await peer->run(h); },
                     asio::detached);
    }
  }

  Handler handler_;
  asio::io_context ioc_;
  tcp::acceptor acceptor_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::shared_ptr<Peer>> peers_;
};

// Splits a method-call text into its header object and its body object.
inline std::pair<nlohmann::json, nlohmann::json> split_method_call(const std::string& text) {
  std::size_t depth = 0, i = 0;
  bool in_string = false, escaped = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '{') ++depth;
    else if (c == '}' && --depth == 0) break;
  }
  return {nlohmann::json::parse(text.substr(0, i + 1)), nlohmann::json::parse(text.substr(i + 1))};
}

// A reply text to the call with `request_id`.
inline std::string reply_text(const std::string& request_id, const nlohmann::json& body) {
  nlohmann::json header = {{"_requestID", request_id}, {"Z", 0}, {"_code", 0}};
  return header.dump() + body.dump();
}

}  // namespace vorel::testing
