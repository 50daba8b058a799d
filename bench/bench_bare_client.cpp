// The floor: a bare synchronous WebSocket client with no parsing beyond what a measurement needs.
//
//   bench_bare_client PORT serve QUERY_TEXT ORDER_TEXT KEY_PEM SIGNED_FILE
//                                           prints "READY", then runs blocks named on standard input:
//     rt N          replays the query text N times, one at a time, waiting for each reply
//     rt-signed N   the same with the order text, signed before each send: the bytes of SIGNED_FILE
//                   (RSA PKCS#1 v1.5, SHA-1, the system OpenSSL), the Base64 signature put in place of
//                   the text's "_sign" value
//                 each block prints one line {"median_us", "p99_us", "cpu_us_per_call"}; a signed block
//                 adds "sign_median_us" (the signature's own wall time) and "sign_cpu_us" (its mean CPU
//                 time on the calling thread); a kind's first block is preceded by 200 unmeasured calls
//   bench_bare_client PORT push N           prints "READY", reads N pushes carrying "fxse":"<monotonic
//                                           ns at the gateway's send>"; prints {"median_us", "p99_us"}
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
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

long long thread_cpu_ns() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

double median_us(std::vector<long long> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2] / 1e3;
}

void print_stats(std::vector<long long>& samples, const char* extra) {
  std::sort(samples.begin(), samples.end());
  double median = samples[samples.size() / 2] / 1e3;
  double p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)] / 1e3;
  std::printf("{\"median_us\": %.2f, \"p99_us\": %.2f%s}\n", median, p99, extra);
}

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The least a client does per signature: a SHA-1 signing context made once, a copy of it per text.
class Signer {
 public:
  explicit Signer(const char* pem_path) {
    FILE* f = std::fopen(pem_path, "r");
    if (!f) throw std::runtime_error("cannot open the key");
    key_ = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    prepared_ = EVP_MD_CTX_new();
    if (!key_ || !prepared_ || EVP_DigestSignInit_ex(prepared_, nullptr, "SHA1", nullptr, nullptr, key_, nullptr) != 1)
      throw std::runtime_error("cannot set up signing");
    ctx_ = EVP_MD_CTX_new();
    raw_.resize(static_cast<std::size_t>(EVP_PKEY_get_size(key_)));
  }
  ~Signer() {
    EVP_MD_CTX_free(ctx_);
    EVP_MD_CTX_free(prepared_);
    EVP_PKEY_free(key_);
  }
  Signer(const Signer&) = delete;
  Signer& operator=(const Signer&) = delete;

  // The raw signature, left in raw_.
  void sign(std::string_view bytes) {
    std::size_t len = raw_.size();
    if (EVP_MD_CTX_copy_ex(ctx_, prepared_) != 1 ||
        EVP_DigestSign(ctx_, raw_.data(), &len, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) !=
            1 ||
        len != raw_.size())
      throw std::runtime_error("signing failed");
  }
  // Standard Base64 of the last signature, copied over base64_size() characters of `out`.
  void base64_into(char* out) {
    // The encoder ends its output with a NUL, which must not land in the text.
    b64_.resize(base64_size() + 1);
    EVP_EncodeBlock(b64_.data(), raw_.data(), static_cast<int>(raw_.size()));
    std::memcpy(out, b64_.data(), base64_size());
  }
  std::size_t base64_size() const { return 4 * ((raw_.size() + 2) / 3); }

 private:
  EVP_PKEY* key_ = nullptr;
  EVP_MD_CTX* prepared_ = nullptr;
  EVP_MD_CTX* ctx_ = nullptr;
  std::vector<unsigned char> raw_;
  std::vector<unsigned char> b64_;
};

// Times `n` calls (after `warm` unmeasured ones): each call's round trip, and the CPU per call.
template <class Call>
std::vector<long long> timed_calls(int warm, int n, Call& once, double& cpu_per_call) {
  for (int i = 0; i < warm; ++i) once();
  std::vector<long long> samples;
  samples.reserve(n);
  const double cpu0 = cpu_us();
  for (int i = 0; i < n; ++i) {
    long long t = now_ns();
    once();
    samples.push_back(now_ns() - t);
  }
  cpu_per_call = (cpu_us() - cpu0) / n;
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: bench_bare_client PORT serve QUERY_TEXT ORDER_TEXT KEY_PEM SIGNED_FILE | PORT push N\n");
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

  if (mode == "serve" && argc == 7) {
    const std::string query_text = read_file(argv[3]);
    std::string order_text = read_file(argv[4]);
    Signer signer(argv[5]);
    const std::string signed_bytes = read_file(argv[6]);
    // The signature goes where the client put it: the value of "_sign", whose length is fixed by the key.
    const std::string_view marker = "\"_sign\":\"";
    const auto at = order_text.find(marker);
    const auto value = at == std::string::npos ? at : at + marker.size();
    if (value == std::string::npos || order_text.find('"', value) != value + signer.base64_size()) {
      std::fprintf(stderr, "the order text has no \"_sign\" of this key's length\n");
      return 2;
    }
    auto query = [&] {
      ws.write(asio::buffer(query_text));
      buffer.consume(buffer.size());
      ws.read(buffer);
    };
    std::vector<long long> signing, signing_cpu;
    auto order = [&] {
      const long long cpu = thread_cpu_ns();
      const long long t = now_ns();
      signer.sign(signed_bytes);
      signing.push_back(now_ns() - t);
      signing_cpu.push_back(thread_cpu_ns() - cpu);
      std::string out = order_text;  // a new text per order, as a client builds one
      signer.base64_into(out.data() + value);
      ws.write(asio::buffer(out));
      buffer.consume(buffer.size());
      ws.read(buffer);
    };
    std::printf("READY\n");
    std::fflush(stdout);
    bool query_warm = false, order_warm = false;
    std::string line;
    while (std::getline(std::cin, line)) {
      std::istringstream words(line);
      std::string kind;
      int n = 0;
      words >> kind >> n;
      if (n <= 0) continue;
      double cpu_per_call = 0;
      char extra[256];
      std::vector<long long> samples;
      if (kind == "rt") {
        samples = timed_calls(query_warm ? 0 : 200, n, query, cpu_per_call);
        query_warm = true;
        std::snprintf(extra, sizeof extra, ", \"cpu_us_per_call\": %.2f", cpu_per_call);
      } else if (kind == "rt-signed") {
        signing.clear();
        signing_cpu.clear();
        samples = timed_calls(order_warm ? 0 : 200, n, order, cpu_per_call);
        order_warm = true;
        signing.erase(signing.begin(), signing.end() - n);  // the warm-up's signatures are not counted
        signing_cpu.erase(signing_cpu.begin(), signing_cpu.end() - n);
        long long cpu_total = 0;
        for (long long v : signing_cpu) cpu_total += v;
        std::snprintf(extra, sizeof extra,
                      ", \"cpu_us_per_call\": %.2f, \"sign_median_us\": %.2f, \"sign_cpu_us\": %.2f, "
                      "\"library\": \"%s\"",
                      cpu_per_call, median_us(signing), cpu_total / 1e3 / n, OpenSSL_version(OPENSSL_VERSION));
      } else {
        continue;
      }
      print_stats(samples, extra);
      std::fflush(stdout);
    }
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
