// The floor: a bare synchronous WebSocket client with no parsing beyond what a measurement needs.
//
//   bench_bare_client PORT rt TEXT_FILE N   replays the text N times (after a warm-up), one at a time,
//                                           waiting for each reply; prints
//                                           {"median_us", "p99_us", "cpu_us_per_call"}
//   bench_bare_client PORT push N           prints "READY", reads N pushes carrying "fxse":"<monotonic
//                                           ns at the gateway's send>"; prints {"median_us", "p99_us"}
#include <sys/resource.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

long long now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double cpu_us() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e6 + ru.ru_utime.tv_usec + ru.ru_stime.tv_usec;
}

void print_stats(std::vector<long long>& samples, const char* extra) {
  std::sort(samples.begin(), samples.end());
  double median = samples[samples.size() / 2] / 1e3;
  double p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)] / 1e3;
  std::printf("{\"median_us\": %.2f, \"p99_us\": %.2f%s}\n", median, p99, extra);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench_bare_client PORT rt TEXT_FILE N | PORT push N\n");
    return 2;
  }
  asio::io_context ioc;
  tcp::resolver resolver(ioc);
  beast::websocket::stream<tcp::socket> ws(ioc);
  asio::connect(ws.next_layer(), resolver.resolve("127.0.0.1", argv[1]));
  ws.next_layer().set_option(tcp::no_delay(true));
  ws.handshake("127.0.0.1:" + std::string(argv[1]), "/TASP/XCPXWS");
  ws.text(true);
  beast::flat_buffer buffer;
  const std::string mode = argv[2];

  if (mode == "rt" && argc == 5) {
    std::ifstream in(argv[3], std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    const int n = std::stoi(argv[4]);
    auto once = [&] {
      ws.write(asio::buffer(text));
      buffer.consume(buffer.size());
      ws.read(buffer);
    };
    for (int i = 0; i < 200; ++i) once();
    std::vector<long long> samples;
    samples.reserve(n);
    const double cpu0 = cpu_us();
    for (int i = 0; i < n; ++i) {
      long long t = now_ns();
      once();
      samples.push_back(now_ns() - t);
    }
    char extra[64];
    std::snprintf(extra, sizeof extra, ", \"cpu_us_per_call\": %.2f", (cpu_us() - cpu0) / n);
    print_stats(samples, extra);
  } else if (mode == "push") {
    const int n = std::stoi(argv[3]);
    std::printf("READY\n");
    std::fflush(stdout);
    std::vector<long long> samples;
    for (int i = 0; i < n; ++i) {
      buffer.consume(buffer.size());
      ws.read(buffer);
      long long t = now_ns();
      std::string_view got(static_cast<const char*>(buffer.data().data()), buffer.size());
      auto at = got.find("\"fxse\":\"");
      if (at == std::string_view::npos) continue;
      samples.push_back(t - std::stoll(std::string(got.substr(at + 8, 20))));
    }
    print_stats(samples, "");
  } else {
    return 2;
  }
  beast::error_code ec;
  ws.close(beast::websocket::close_code::normal, ec);
  return 0;
}
