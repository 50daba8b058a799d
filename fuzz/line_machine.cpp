// The line machine under arbitrary input: the gateway's bytes (numbered texts, fragments, pings, pongs,
// closes and stray bytes) cut at arbitrary points and interleaved with sends, stops, timer ticks, failed
// reads and writes, and readers that come and go. As on the line, each thread carries out what a step
// gave it after the lock, so the handing on of a read's texts is a step of its own, and any other
// thread's steps and hand-ons may come between a read and its hand-on. It never crashes, hands a text
// on twice, out of wire order or after the end, tells the end or a stop's completion before the texts
// read earlier are handed on, or reads for a thread whose turn it is not.
#include "transport/line_machine.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <boost/asio/error.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <set>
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
#define CHECK(holds, rule)                        \
  do {                                            \
    if (!(holds)) {                               \
      std::fprintf(stderr, "broken: %s\n", rule); \
      std::abort();                               \
    }                                             \
  } while (false)

// The threads of the line: the three readers (by role; the I/O thread also keeps the timers and writes
// what waited for room), and two that only send and stop.
constexpr std::size_t kThreads = kReaderRoles + 2;
constexpr std::size_t kIoThread = static_cast<std::size_t>(ReaderRole::Io);

// An action a thread carries out after the lock. A text is kept by value: the machine's own may not
// outlive the next step.
struct Pending {
  LineAction::Kind kind{};
  std::string text;
  std::size_t read_no = 0;  // Deliver: its place among every text read
  std::size_t before = 0;   // Shutdown, Stopped: the texts read before it that must be handed on first
};

struct Thread {
  std::deque<Pending> after_lock;
  std::optional<ReaderRole> holds;  // it read texts and owes the machine its handed_on
  bool refused = false;             // the receive side refused a text of this read: the rest are not handed on
  bool busy() const { return !after_lock.empty() || holds; }
};

struct Run {
  explicit Run(FuzzedDataProvider& in) : in(in) {}

  FuzzedDataProvider& in;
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
  std::array<Thread, kThreads> threads;

  std::size_t texts_read = 0;
  std::set<std::size_t> not_handed_on;     // texts read and neither handed on nor dropped behind a refusal
  std::optional<std::size_t> stop_before;  // the latest stop not yet answered by a Stopped: texts read before it
  long last_seq = -1;
  bool shutdown_emitted = false;
  bool ended = false;  // the receive side has been told of the end
  int silences = 0;

  // Carries out under the lock what touches the socket, and queues the rest for `thread`. Every use
  // of the machine's actions is here.
  void split(const LineActions& actions, std::size_t thread, std::optional<ReaderRole> reader) {
    for (const auto& a : actions) {
      switch (a.kind) {
        case LineAction::Kind::Write: flush(); break;
        case LineAction::Kind::Close: machine.socket_closed(); break;
        case LineAction::Kind::ShutdownSend:
        case LineAction::Kind::Watch:
        case LineAction::Kind::Unwatch:
        case LineAction::Kind::Wake:
        case LineAction::Kind::Log:
        case LineAction::Kind::PongMissed:
        case LineAction::Kind::GiveUp: break;
        case LineAction::Kind::Deliver:
          CHECK(reader && a.role == *reader, "only the thread that read gets texts");
          CHECK(!shutdown_emitted, "no text is read after the end");
          not_handed_on.insert(texts_read);
          threads[thread].after_lock.push_back({a.kind, a.text, texts_read++});
          break;
        case LineAction::Kind::Silent:
          CHECK(++silences == 1 && !shutdown_emitted, "silence is told once, and only before the end");
          break;
        case LineAction::Kind::Stopped:
          CHECK(stop_before, "a Stopped answers a stop");
          threads[thread].after_lock.push_back({a.kind, {}, 0, *stop_before});
          stop_before.reset();
          break;
        case LineAction::Kind::Shutdown:
          CHECK(!shutdown_emitted, "the end is told once");
          shutdown_emitted = true;
          threads[thread].after_lock.push_back({a.kind, {}, 0, texts_read});
          break;
      }
    }
  }

  bool handed_on_before(std::size_t n) const { return not_handed_on.empty() || *not_handed_on.begin() >= n; }

  // One action of `t`, after the lock.
  void carry_out_one(Thread& t) {
    Pending p = std::move(t.after_lock.front());
    t.after_lock.pop_front();
    switch (p.kind) {
      case LineAction::Kind::Deliver: {
        not_handed_on.erase(p.read_no);
        if (t.refused) break;
        CHECK(!ended, "no text is handed on after the end");
        // Stray bytes can make texts of their own; only the numbered ones are ours.
        char* end = nullptr;
        const long n = p.text.size() > 4 ? std::strtol(p.text.c_str() + 4, &end, 10) : -1;
        if (p.text.rfind("seq:", 0) == 0 && end == p.text.c_str() + p.text.size()) {
          CHECK(n > last_seq, "each text is handed on once, in wire order");
          last_seq = n;
        }
        t.refused = in.ConsumeIntegralInRange(0, 15) == 15;
        break;
      }
      case LineAction::Kind::Stopped:
        CHECK(handed_on_before(p.before), "Stopped comes behind every text read before the stop");
        break;
      case LineAction::Kind::Shutdown:
        CHECK(handed_on_before(p.before), "the Shutdown comes behind every text read before it");
        ended = true;
        machine.shutdown_told();
        break;
      default: break;
    }
  }

  // The socket takes all, part or none of the output, or the write fails.
  void flush() {
    const std::size_t waiting = machine.output().size();
    if (waiting == 0) return;
    LineActions failed;
    switch (in.ConsumeIntegralInRange(0, 7)) {
      case 5: return;
      case 6: machine.wrote(in.ConsumeIntegralInRange<std::size_t>(0, waiting)); return;
      case 7: machine.write_failed(boost::asio::error::broken_pipe, failed); break;
      default: machine.wrote(waiting); return;
    }
    for (const auto& a : failed) CHECK(a.kind == LineAction::Kind::Log, "a failed write only logs");
  }

  // A step of the machine on `thread`, which has nothing left to carry out.
  template <class Ask>
  void step(std::size_t thread, std::optional<ReaderRole> reader, Ask&& ask) {
    LineActions actions;
    ask(actions);
    split(actions, thread, reader);
  }

  void read_turn(ReaderRole role, bool fails, std::string_view stream, std::size_t& at) {
    const std::size_t thread = static_cast<std::size_t>(role);
    if (!machine.begin_read(role)) return;
    step(thread, role, [&](LineActions& a) {
      if (fails) return machine.read_failed(boost::asio::error::connection_reset, a);
      // An arbitrary cut of what the gateway wrote.
      const std::size_t take = std::min(in.ConsumeIntegralInRange<std::size_t>(0, 64), stream.size() - at);
      machine.bytes_read(stream.substr(at, take), now, wall, a);
      at += take;
    });
    if (machine.holding(role)) threads[thread].holds = role;
  }

  // The next action `thread` carries out, or, with all carried out, its report of the texts handed on.
  void hand_on(std::size_t thread) {
    Thread& t = threads[thread];
    if (!t.after_lock.empty()) return carry_out_one(t);
    if (!t.holds) return;
    const ReaderRole role = *t.holds;
    const bool accepted = !t.refused;
    t.holds.reset();
    t.refused = false;
    step(thread, std::nullopt, [&](LineActions& a) { machine.handed_on(role, accepted, a); });
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Run run(in);
  const std::string stream = gateway_bytes(in);
  // Some bytes may come with the handshake's answer.
  std::size_t at = std::min(stream.size(), in.ConsumeIntegralInRange<std::size_t>(0, 8));
  run.step(kIoThread, std::nullopt,
           [&](LineActions& a) { run.machine.start(run.now, run.wall, std::string_view(stream).substr(0, at), a); });

  while (in.remaining_bytes() > 0) {
    const auto role = static_cast<ReaderRole>(in.ConsumeIntegralInRange(0, 2));
    const std::size_t reader = static_cast<std::size_t>(role);
    const std::size_t sender = kReaderRoles + in.ConsumeIntegralInRange(0, 1);
    const unsigned what = in.ConsumeIntegralInRange(0, 11);
    if (what >= 9) {
      run.hand_on(what == 11 ? sender : reader);
      continue;
    }
    const std::size_t thread = what == 5 || what == 6 ? sender : what == 7 || what == 8 ? kIoThread : reader;
    // A thread takes its next step only once it has carried out its last one.
    if (run.threads[thread].busy()) continue;
    switch (what) {
      case 0: run.step(thread, std::nullopt, [&](LineActions& a) { run.machine.want_read(role, a); }); break;
      case 1: run.step(thread, std::nullopt, [&](LineActions& a) { run.machine.stop_reading(role, a); }); break;
      case 2:
      case 3: run.read_turn(role, false, stream, at); break;
      case 4: run.read_turn(role, true, stream, at); break;
      case 5:
        run.step(thread, std::nullopt,
                 [&](LineActions& a) { (void)run.machine.send_text(in.ConsumeRandomLengthString(16), a); });
        break;
      case 6:
        run.stop_before = run.texts_read;
        run.step(thread, std::nullopt, [&](LineActions& a) { run.machine.stop(run.now, a); });
        break;
      case 7:
        run.step(thread, std::nullopt, [&](LineActions& a) {
          const auto d = std::chrono::milliseconds(in.ConsumeIntegralInRange(0, 1500));
          run.now += d;
          run.wall += d;
          run.machine.timer_due(run.now, run.wall, a);
        });
        break;
      case 8: run.flush(); break;  // the I/O thread writes what waited for room
    }
  }
  // Every thread finishes what it was doing.
  for (bool more = true; more;) {
    more = false;
    for (std::size_t t = 0; t < kThreads; ++t) {
      if (!run.threads[t].busy()) continue;
      run.hand_on(t);
      more = true;
    }
  }
  CHECK(!run.stop_before, "every stop is answered by a Stopped");
  CHECK(run.shutdown_emitted || run.machine.phase() != LinePhase::Ended, "an ended line tells its end");
  return 0;
}
