// A fast gateway for benchmarks: answers every call at once with a canned body for its service code,
// the reply header carrying the request's identifier. Never verifies anything.
//
//   bench_gateway REPLIES.json     prints "PORT <n>", then reads commands from standard input:
//     push N GAP_US    sends N pushes to every connection, GAP_US apart, each time starting with another
//                      connection; "@T@" in the push text becomes the monotonic clock in nanoseconds at
//                      the send
//     capture PATH     writes {service code: last text received} to PATH, then prints "OK"
// REPLIES.json: {"<service code>": "<body text>", ...}; "" is the default body, "__push__" the push text.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gateway_test_server.hpp"

namespace {

// The string value of `"key":"` in the header, or empty.
std::string_view header_value(std::string_view text, std::string_view key) {
  std::string needle = "\"" + std::string(key) + "\":\"";
  auto at = text.find(needle);
  if (at == std::string_view::npos) return {};
  at += needle.size();
  auto end = text.find('"', at);
  if (end == std::string_view::npos) return {};
  return text.substr(at, end - at);
}

long long monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_gateway REPLIES.json\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  const auto canned = nlohmann::json::parse(in);
  std::map<std::string, std::string, std::less<>> replies;
  for (const auto& [k, v] : canned.items()) replies[k] = v.get<std::string>();
  const std::string push_text = replies.count("__push__") ? replies["__push__"] : "";

  std::mutex captured_mutex;
  std::map<std::string, std::string> captured;

  vorel::testing::TestGateway gateway([&](vorel::testing::Peer& peer, const std::string& text) {
    const auto oprn = header_value(text, "_oprn");
    const auto id = header_value(text, "_requestID");
    {
      std::lock_guard lock(captured_mutex);
      captured[std::string(oprn)] = text;
    }
    auto it = replies.find(oprn);
    if (it == replies.end()) it = replies.find("");
    std::string reply = "{\"_oprn\":\"";
    reply.append(oprn);
    reply += "\",\"_requestID\":\"";
    reply.append(id);
    reply += "\",\"Z\":0,\"_code\":0}";
    reply += it == replies.end() ? std::string("{}") : it->second;
    peer.send(std::move(reply));
  });
  const std::string url = gateway.url();
  std::printf("PORT %s\n", url.substr(url.rfind(':') + 1, url.find('/', 10) - url.rfind(':') - 1).c_str());
  std::fflush(stdout);

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "push") {
      int n = 0, gap_us = 0;
      words >> n >> gap_us;
      std::vector<std::shared_ptr<vorel::testing::Peer>> peers;
      for (std::size_t k = 0;; ++k) {
        auto peer = gateway.peer(k, std::chrono::milliseconds(0));
        if (!peer) break;
        peers.push_back(std::move(peer));
      }
      for (int i = 0; i < n; ++i) {
        // The first connection served changes with every push, so no receiver is always served first.
        for (std::size_t k = 0; k < peers.size(); ++k) {
          std::string text = push_text;
          auto at = text.find("@T@");
          if (at != std::string::npos) text.replace(at, 3, std::to_string(monotonic_ns()));
          peers[(k + static_cast<std::size_t>(i)) % peers.size()]->send(std::move(text));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(gap_us));
      }
      std::printf("OK\n");
      std::fflush(stdout);
    } else if (command == "capture") {
      std::string path;
      words >> path;
      nlohmann::json out = nlohmann::json::object();
      {
        std::lock_guard lock(captured_mutex);
        for (const auto& [k, v] : captured) out[k] = v;
      }
      std::ofstream(path) << out.dump();
      std::printf("OK\n");
      std::fflush(stdout);
    }
  }
  return 0;
}
