// The line machine under arbitrary input: the gateway's bytes (numbered texts, fragments, pings, pongs,
// closes and stray bytes) cut at arbitrary points and interleaved with sends, stops, timer ticks, failed
// reads and writes, and readers that come and go. As on the line, each thread carries out what a step
// gave it after the lock, so the handing on of a read's texts is a step of its own, and any other
// thread's steps and hand-ons may come between a read and its hand-on. It never crashes, hands a text
// on twice, out of wire order or after the end, tells the end or a stop's completion before the texts
// read earlier are handed on, or reads for a thread whose turn it is not; and no idle reader or caller
// still waits once the line has ended: each waits as the connection does, until a wake-up from
// another thread or the socket, unless its own step ended the line.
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
#include <utility>
#include <vector>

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
struct Gateway {
  std::string bytes;
  std::vector<std::pair<std::size_t, long>> text_ends;  // where each numbered text's last frame ends

  // The last numbered text wholly within the first `n` bytes (-1: none).
  long last_text_within(std::size_t n) const {
    long last = -1;
    for (const auto& [end, seq] : text_ends)
      if (end <= n) last = seq;
    return last;
  }
};

Gateway gateway_bytes(FuzzedDataProvider& in) {
  Gateway g;
  std::string& out = g.bytes;
  const int frames = in.ConsumeIntegralInRange(0, 40);
  for (int seq = 0; seq < frames; ++seq) {
    const std::string text = "seq:" + std::to_string(seq);
    const unsigned kind = in.ConsumeIntegralInRange(0, 7);
    switch (kind) {
      case 0:
      case 1: out += frame(0x81, text); break;
      case 2: out += frame(0x01, text.substr(0, 3)) + frame(0x89, "p") + frame(0x80, text.substr(3)); break;
      case 3: out += frame(0x82, text); break;
      case 4: out += frame(0x8A, in.ConsumeBool() ? "stop" : ""); break;
      case 5: out += frame(0x89, in.ConsumeRandomLengthString(8)); break;
      case 6: out += frame(0x88, in.ConsumeBool() ? std::string("\x03\xE8", 2) : std::string()); break;
      case 7: out += in.ConsumeRandomLengthString(4); break;
    }
    if (kind <= 3) g.text_ends.emplace_back(out.size(), seq);
  }
  return g;
}

// The number of a text the gateway numbered, or -1 (stray bytes can make texts of their own).
long seq_of(const std::string& text) {
  if (text.size() <= 4 || text.rfind("seq:", 0) != 0) return -1;
  char* end = nullptr;
  const long n = std::strtol(text.c_str() + 4, &end, 10);
  return end == text.c_str() + text.size() ? n : -1;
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
  std::size_t read_no = 0;  // Deliver: its place among the texts handed out
  std::size_t before = 0;   // Shutdown: the texts handed out before it, which must be handed on first
  long through = -1;        // Stopped: the last numbered text read before its stop
  ReaderRole role{};        // Wake: whom
};

struct Thread {
  std::deque<Pending> after_lock;
  std::optional<ReaderRole> holds;  // it read texts and owes the machine its handed_on
  bool refused = false;             // the receive side refused a text of this read: the rest are not handed on
  bool busy() const { return !after_lock.empty() || holds; }
};

struct Run {
  explicit Run(FuzzedDataProvider& in) : in(in), gateway(gateway_bytes(in)) {}

  FuzzedDataProvider& in;
  const Gateway gateway;
  // Some bytes may come with the handshake's answer.
  std::size_t at = std::min(gateway.bytes.size(), in.ConsumeIntegralInRange<std::size_t>(0, 8));
  std::size_t read = 0;  // the bytes the machine has read; those that came with the answer, at its first read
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

  // The idle reader and the caller, as the connection runs them: inside their reading loop, and asleep
  // in its wait (only a Wake from another thread, or the socket while they watch it, wakes them).
  std::array<bool, kReaderRoles> in_loop{};
  std::array<bool, kReaderRoles> waiting{};

  std::size_t texts_out = 0;            // Deliver actions so far
  std::set<std::size_t> not_handed_on;  // texts handed out and neither handed on nor dropped behind a refusal
  std::optional<long> stop_through;     // the latest stop not yet answered by a Stopped: its last text read
  long stopped_through = -1;            // the last text read before a stop whose Stopped is carried out
  long last_seq = -1;
  bool shutdown_emitted = false;
  bool ended = false;  // the receive side has been told of the end
  int silences = 0;

  // Carries out under the lock what touches the socket, and queues the rest for `thread`. Every use
  // of the machine's actions is here.
  void split(const LineActions& actions, std::size_t thread, std::optional<ReaderRole> reader) {
    for (const auto& a : actions) {
      switch (a.kind) {
        case LineAction::Kind::Write: flush(thread); break;
        case LineAction::Kind::Close: machine.socket_closed(); break;
        case LineAction::Kind::Deliver:
          CHECK(reader && a.role == *reader, "only the thread that read gets texts");
          CHECK(!shutdown_emitted, "no text is read after the end");
          not_handed_on.insert(texts_out);
          threads[thread].after_lock.push_back({a.kind, std::string(a.text), texts_out++});
          break;
        case LineAction::Kind::GiveUp:
          if (a.why == LineEnd::Silent)
            CHECK(++silences == 1 && !shutdown_emitted, "silence is told once, and only before the end");
          break;
        case LineAction::Kind::Stopped:
          CHECK(stop_through, "a Stopped answers a stop");
          threads[thread].after_lock.push_back({a.kind, {}, 0, 0, *stop_through});
          stop_through.reset();
          break;
        case LineAction::Kind::Shutdown:
          CHECK(!shutdown_emitted, "the end is told once");
          shutdown_emitted = true;
          threads[thread].after_lock.push_back({a.kind, {}, 0, texts_out});
          break;
        case LineAction::Kind::Wake: threads[thread].after_lock.push_back({a.kind, {}, 0, 0, -1, a.role}); break;
        default: break;  // nothing the receive side sees
      }
    }
  }

  // One action of `t`, after the lock.
  void carry_out_one(Thread& t) {
    Pending p = std::move(t.after_lock.front());
    t.after_lock.pop_front();
    switch (p.kind) {
      case LineAction::Kind::Deliver: {
        not_handed_on.erase(p.read_no);
        if (t.refused) break;
        CHECK(!ended, "no text is handed on after the end");
        if (const long n = seq_of(p.text); n >= 0) {
          CHECK(n > last_seq, "each text is handed on once, in wire order");
          CHECK(n > stopped_through, "Stopped comes behind every text read before the stop");
          last_seq = n;
        }
        t.refused = in.ConsumeIntegralInRange(0, 15) == 15;
        break;
      }
      case LineAction::Kind::Stopped: stopped_through = std::max(stopped_through, p.through); break;
      case LineAction::Kind::Wake:
        // A thread does not wake itself: it looks at the line again before it waits.
        if (&t != &threads[static_cast<std::size_t>(p.role)]) waiting[static_cast<std::size_t>(p.role)] = false;
        break;
      case LineAction::Kind::Shutdown:
        CHECK(not_handed_on.empty() || *not_handed_on.begin() >= p.before,
              "the Shutdown comes behind every text read before it");
        ended = true;
        machine.shutdown_told();
        break;
      default: break;
    }
  }

  // The socket takes all, part or none of the output, or the write fails, on `thread`.
  void flush(std::size_t thread) {
    const std::size_t waiting = machine.output().size();
    if (waiting == 0) return;
    LineActions after;
    switch (in.ConsumeIntegralInRange(0, 7)) {
      case 5: return;
      case 6: machine.wrote(in.ConsumeIntegralInRange<std::size_t>(0, waiting), after); break;
      case 7: machine.write_failed(boost::asio::error::broken_pipe, after); break;
      default: machine.wrote(waiting, after); break;
    }
    split(after, thread, std::nullopt);
  }

  // A step of the machine on `thread`, which has nothing left to carry out.
  template <class Ask>
  void step(std::size_t thread, std::optional<ReaderRole> reader, Ask&& ask) {
    LineActions actions;
    ask(actions);
    split(actions, thread, reader);
  }

  bool loops(ReaderRole role) const { return role != ReaderRole::Io && in_loop[static_cast<std::size_t>(role)]; }

  // After its turn, a reader in its loop leaves it when its own step ended the line, else it waits.
  void after_turn(ReaderRole role) {
    if (!loops(role)) return;
    const std::size_t r = static_cast<std::size_t>(role);
    if (machine.phase() != LinePhase::Ended) {
      waiting[r] = true;
      return;
    }
    in_loop[r] = waiting[r] = false;
    step(r, std::nullopt, [&](LineActions& a) { machine.stop_reading(role, a); });
  }

  void read_turn(ReaderRole role, bool fails) {
    const std::size_t thread = static_cast<std::size_t>(role);
    // Asleep, with nothing of the socket watched: only a Wake gets it here.
    if (loops(role) && waiting[thread] && !machine.interest(role)) return;
    waiting[thread] = false;
    if (!machine.begin_read(role)) return after_turn(role);
    step(thread, role, [&](LineActions& a) {
      if (fails) return machine.read_failed(boost::asio::error::connection_reset, a);
      // An arbitrary cut of what the gateway wrote.
      const std::string_view bytes = gateway.bytes;
      const std::size_t take = std::min(in.ConsumeIntegralInRange<std::size_t>(0, 64), bytes.size() - at);
      machine.bytes_read(bytes.substr(at, take), now, wall, a);
      at += take;
      read = at;
    });
    if (machine.holding(role))
      threads[thread].holds = role;
    else
      after_turn(role);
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
    step(thread, role, [&](LineActions& a) { machine.handed_on(role, accepted, a); });
    if (machine.holding(role))
      t.holds = role;
    else
      after_turn(role);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Run run(in);
  run.step(kIoThread, std::nullopt, [&](LineActions& a) {
    run.machine.start(run.now, run.wall, std::string_view(run.gateway.bytes).substr(0, run.at), a);
  });

  while (in.remaining_bytes() > 0) {
    const auto role = static_cast<ReaderRole>(in.ConsumeIntegralInRange(0, 2));
    const std::size_t reader = static_cast<std::size_t>(role);
    const std::size_t sender = kReaderRoles + in.ConsumeIntegralInRange(0, 1);
    const unsigned what = in.ConsumeIntegralInRange(0, 12);
    if (what == 12) {
      // The process is ending: its exit hook ends the line, whatever thread it runs on.
      if (!run.threads[sender].busy())
        run.step(sender, std::nullopt, [&](LineActions& a) {
          if (run.machine.phase() == LinePhase::Open) {
            run.stop_through = run.gateway.last_text_within(run.read);
            run.machine.stop(run.now, a);
          }
          run.machine.end_after_close(a);
        });
      continue;
    }
    if (what >= 9) {
      run.hand_on(what == 11 ? sender : reader);
      continue;
    }
    const std::size_t thread = what == 5 || what == 6 ? sender : what == 7 || what == 8 ? kIoThread : reader;
    // A thread takes its next step only once it has carried out its last one.
    if (run.threads[thread].busy()) continue;
    switch (what) {
      case 0:
        // A reader enters its loop, unless one of its role reads already.
        if (role == ReaderRole::Io || run.in_loop[reader]) break;
        run.step(thread, std::nullopt, [&](LineActions& a) { run.in_loop[reader] = run.machine.want_read(role, a); });
        break;
      case 1:
        // Its wait is over from outside (its reply came, or its channel has work).
        if (role == ReaderRole::Io || !run.in_loop[reader]) break;
        run.in_loop[reader] = run.waiting[reader] = false;
        run.step(thread, std::nullopt, [&](LineActions& a) { run.machine.stop_reading(role, a); });
        break;
      case 2:
      case 3: run.read_turn(role, false); break;
      case 4: run.read_turn(role, true); break;
      case 5:
        run.step(thread, std::nullopt,
                 [&](LineActions& a) { (void)run.machine.send_text(in.ConsumeRandomLengthString(16), a); });
        break;
      case 6:
        run.stop_through = run.gateway.last_text_within(run.read);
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
      case 8: run.flush(thread); break;  // the I/O thread writes what waited for room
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
  CHECK(!run.stop_through, "every stop is answered by a Stopped");
  for (ReaderRole role : {ReaderRole::Idle, ReaderRole::Caller}) {
    const std::size_t r = static_cast<std::size_t>(role);
    CHECK(!(run.in_loop[r] && run.waiting[r] && run.machine.phase() == LinePhase::Ended),
          "no reader still waits once the line has ended");
  }
  CHECK(run.shutdown_emitted || run.machine.phase() != LinePhase::Ended, "an ended line tells its end");
  return 0;
}
