// A tiny scripted gateway for the connector tests: plain WebSocket on 127.0.0.1, one I/O thread. Each
// connection is a Peer; the test's handler sees every text a peer receives and answers through it.
// Compiled once (support/gateway_test_server.cpp), so the tests that use it never parse Beast.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace vorel::testing {

class Peer {
 public:
  struct Link;  // the socket side, defined with the server
  explicit Peer(std::shared_ptr<Link> link);
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  // Queues one text frame to the client.
  void send(std::string text);
  // Closing handshake from the gateway's side.
  void close();
  // Bytes straight onto the line in one write, for frames that must arrive together.
  void send_raw(std::string bytes);
  // From now on nothing is read (so no pong goes back either).
  void stall();

  std::vector<std::string> received() const;
  // Waits until `n` texts have arrived; false after `timeout`.
  bool wait_received(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool wait_closed(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  int pings() const;
  // The client's port of this connection: its socket can be found and looked at from the test.
  unsigned short client_port() const;

 private:
  std::shared_ptr<Link> link_;
};

class TestGateway {
 public:
  using Handler = std::function<void(Peer&, const std::string&)>;

  explicit TestGateway(Handler handler = {});
  ~TestGateway();
  TestGateway(const TestGateway&) = delete;
  TestGateway& operator=(const TestGateway&) = delete;

  std::string url() const;

  // The n-th connection (from 0), once it is there.
  std::shared_ptr<Peer> peer(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  struct Server;
  std::unique_ptr<Server> server_;
};

// Splits a method-call text into its header object and its body object.
std::pair<nlohmann::json, nlohmann::json> split_method_call(const std::string& text);

// A reply text to the call with `request_id`.
std::string reply_text(const std::string& request_id, const nlohmann::json& body);

}  // namespace vorel::testing
