// The line machine under arbitrary input: the gateway's bytes (numbered texts, fragments, pings, pongs,
// closes and stray bytes) cut at arbitrary points and interleaved with sends, stops, timer ticks, failed
// reads and writes, and readers that come and go. It never crashes, hands a text on twice or out of
// order, hands one on after the end, or reads for a thread whose turn it is not.
#include "transport/line_machine.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <boost/asio/error.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using namespace vorel::transport;

std::string frame(unsigned first, const std::string& payload) {
  std::string out(1, static_cast<char>(first));
  if (payload.size() < 126) {
    out += static_cast<char>(payload.size());
  } else {
    out += {static_cast<char>(126), static_cast<char>(payload.size() >> 8), static_cast<char>(payload.size() & 0xFF)};
  }
  return out + payload;
}

// What the gateway writes: numbered texts ("seq:N"), whole or in fragments, between control frames.
std::string gateway_bytes(FuzzedDataProvider& in) {
  std::string out;
  int seq = 0;
  const int frames = in.ConsumeIntegralInRange(0, 40);
  for (int i = 0; i < frames; ++i) {
    const std::string text = "seq:" + std::to_string(seq++);
    switch (in.ConsumeIntegralInRange(0, 7)) {
      case 0:
      case 1: out += frame(0x81, text); break;
      case 2: out += frame(0x01, text.substr(0, 3)) + frame(0x89, "p") + frame(0x80, text.substr(3)); break;
      case 3: out += frame(0x82, text); break;
      case 4: out += frame(0x8A, in.ConsumeBool() ? "stop" : ""); break;
      case 5: out += frame(0x89, in.ConsumeRandomLengthString(8)); break;
      case 6: out += frame(0x88, in.ConsumeBool() ? std::string("\x03\xE8", 2) : std::string()); break;
      case 7: out += in.ConsumeRandomLengthString(4); break;
    }
  }
  return out;
}

// A broken rule names itself before the run ends.
#define CHECK(rule)                                \
  do {                                             \
    if (!(rule)) {                                 \
      std::fprintf(stderr, "broken: %s\n", #rule); \
      std::abort();                                \
    }                                              \
  } while (false)

struct Run {
  LineMachine machine{[] {
    LineMachine::Config c;
    c.ping.first_ping_delay = std::chrono::milliseconds(5);
    c.ping.pong_interval = std::chrono::milliseconds(10);
    c.ping.missed_count = 3;
    c.drain_bound = std::chrono::milliseconds(50);
    c.silence_bound = std::chrono::milliseconds(80);
    c.message_max = 4096;
    return c;
  }()};
  LineMachine::Time now{};
  LineMachine::Wall wall{};
  long last_seq = -1;
  bool shut_down = false;
  int shutdowns = 0;
  int silences = 0;

  void take(const LineActions& actions, std::optional<ReaderRole> reader) {
    for (const auto& a : actions) {
      switch (a.kind) {
        case LineAction::Kind::Deliver: {
          // Only the thread that read gets texts, and none after the end.
          CHECK(reader && a.role == *reader && !shut_down);
          // Stray bytes can make texts of their own; only the numbered ones are ours.
          char* end = nullptr;
          const long n = a.text.size() > 4 ? std::strtol(a.text.c_str() + 4, &end, 10) : -1;
          if (a.text.rfind("seq:", 0) == 0 && end == a.text.c_str() + a.text.size()) {
            CHECK(n > last_seq);
            last_seq = n;
          }
          break;
        }
        case LineAction::Kind::Shutdown:
          shut_down = true;
          CHECK(++shutdowns == 1);
          machine.shutdown_told();
          break;
        case LineAction::Kind::Silent: CHECK(++silences == 1 && !shut_down); break;
        case LineAction::Kind::Write: machine.wrote(machine.output().size()); break;
        case LineAction::Kind::Close: machine.socket_closed(); break;
        default: break;
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Run run;
  std::string stream = gateway_bytes(in);
  // Some bytes may come with the handshake's answer.
  std::size_t at = std::min(stream.size(), in.ConsumeIntegralInRange<std::size_t>(0, 8));
  LineActions actions;
  run.machine.start(run.now, run.wall, stream.substr(0, at), actions);
  run.take(actions, std::nullopt);

  while (in.remaining_bytes() > 0) {
    actions.clear();
    const auto role = static_cast<ReaderRole>(in.ConsumeIntegralInRange(0, 2));
    std::optional<ReaderRole> reader;
    switch (in.ConsumeIntegralInRange(0, 8)) {
      case 0: run.machine.want_read(role, actions); break;
      case 1: run.machine.stop_reading(role, actions); break;
      case 2:
      case 3: {
        // One read turn: an arbitrary cut of what the gateway wrote, then the texts handed on.
        if (!run.machine.begin_read(role)) break;
        reader = role;
        const std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 64);
        const std::size_t take = std::min(n, stream.size() - std::min(at, stream.size()));
        run.machine.bytes_read(std::string_view(stream).substr(std::min(at, stream.size()), take), run.now, run.wall,
                               actions);
        at += take;
        if (run.machine.holding(role)) run.machine.handed_on(role, in.ConsumeIntegralInRange(0, 15) != 0, actions);
        break;
      }
      case 4:
        if (run.machine.begin_read(role)) run.machine.read_failed(boost::asio::error::connection_reset, actions);
        break;
      case 5: (void)run.machine.send_text(in.ConsumeRandomLengthString(16), actions); break;
      case 6: run.machine.stop(run.now, actions); break;
      case 7: {
        const auto d = std::chrono::milliseconds(in.ConsumeIntegralInRange(0, 1500));
        run.now += d;
        run.wall += d;
        run.machine.timer_due(run.now, run.wall, actions);
        break;
      }
      case 8: run.machine.write_failed(boost::asio::error::broken_pipe, actions); break;
    }
    run.take(actions, reader);
  }
  return 0;
}
