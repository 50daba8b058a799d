// The line machine over an in-memory byte stream whose Nth read or write fails: a whole session (a call,
// replies and pushes cut small, a stop, the closing handshake) is run once for every point of
// failure, until one run meets none. Each run must end the line cleanly: one Shutdown, the socket let
// go, the texts handed on a prefix of what the gateway sent, nothing after the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/error.hpp>
#include <string>
#include <vector>

#include "transport/line_machine.hpp"

using namespace vorel::transport;
using namespace std::chrono_literals;

namespace {

std::string frame(unsigned first, std::string_view payload) {
  std::string out{static_cast<char>(first), static_cast<char>(payload.size())};
  return out.append(payload);
}

// Bytes in and out, the Nth operation failing.
class FailingStream {
 public:
  FailingStream(std::string in, int fail_at) : in_(std::move(in)), fail_at_(fail_at) {}

  // Up to `n` bytes (at most 5 a time: every frame is cut somewhere); false when this read fails.
  bool read(std::size_t n, std::string& out) {
    if (fails()) return false;
    out = in_.substr(at_, std::min<std::size_t>(n, 5));
    at_ += out.size();
    return true;
  }
  bool write(std::string_view bytes) {
    if (fails()) return false;
    written += bytes;
    return true;
  }
  // The gateway writes more.
  void add(std::string_view bytes) { in_ += bytes; }
  bool failed() const { return failed_; }
  std::string written;

 private:
  bool fails() {
    if (count_++ != fail_at_) return false;
    failed_ = true;
    return true;
  }
  std::string in_;
  std::size_t at_ = 0;
  int fail_at_;
  int count_ = 0;
  bool failed_ = false;
};

// The connection's part, done as the executor does it, counting what matters.
struct Session {
  explicit Session(FailingStream& s) : stream(s), machine(config()) {}

  static LineMachine::Config config() {
    LineMachine::Config c;
    c.ping.first_ping_delay = 1h;
    c.ping.pong_interval = 1h;
    return c;
  }

  void carry_out(const LineActions& actions) {
    for (const auto& a : actions) {
      switch (a.kind) {
        case LineAction::Kind::Write:
          if (!machine.output().empty()) {
            LineActions more;
            if (stream.write(machine.output()))
              machine.wrote(machine.output().size(), more);
            else
              machine.write_failed(boost::asio::error::broken_pipe, more);
            carry_out(more);
          }
          break;
        case LineAction::Kind::Close:
          ++closes;
          machine.socket_closed();
          break;
        case LineAction::Kind::Deliver:
          EXPECT_EQ(shutdowns, 0) << "a text after the end";
          delivered.emplace_back(a.text);
          break;
        case LineAction::Kind::Shutdown:
          ++shutdowns;
          machine.shutdown_told();
          break;
        default: break;
      }
    }
  }

  // Reads (as the I/O thread) until the stream is dry or the line ended.
  void read_all() {
    for (int turns = 0; turns < 1000 && machine.begin_read(ReaderRole::Io); ++turns) {
      LineActions actions;
      std::string bytes;
      if (!stream.read(64, bytes)) {
        machine.read_failed(boost::asio::error::connection_reset, actions);
      } else {
        machine.bytes_read(bytes, now, wall, actions);
      }
      while (machine.holding(ReaderRole::Io)) machine.handed_on(ReaderRole::Io, true, actions);
      carry_out(actions);
      if (bytes.empty()) return;
    }
  }

  template <class F>
  void step(F f) {
    LineActions actions;
    f(actions);
    carry_out(actions);
  }

  FailingStream& stream;
  LineMachine machine;
  LineMachine::Time now{};
  LineMachine::Wall wall{};
  std::vector<std::string> delivered;
  int shutdowns = 0;
  int closes = 0;
};

}  // namespace

TEST(LineFailCount, EveryPointOfFailureEndsTheLineCleanly) {
  const std::vector<std::string> sent = {"reply", "push 1", "push 2", "push 3"};
  std::string gateway;
  for (const auto& t : sent) gateway += frame(0x81, t) + frame(0x89, "x");
  // Once the gateway sees the stop: the answer to the marked ping, a text our close makes too late,
  // then the gateway's close.
  const std::string after_stop = frame(0x8A, "stop") + frame(0x81, "after our close") + frame(0x88, "\x03\xE8");

  bool clean_run = false;
  for (int fail_at = 0; !clean_run && fail_at < 200; ++fail_at) {
    SCOPED_TRACE("operation " + std::to_string(fail_at) + " fails");
    FailingStream stream(gateway, fail_at);
    Session s(stream);
    s.step([&](LineActions& a) { s.machine.start(s.now, s.wall, "", a); });
    s.step([&](LineActions& a) { (void)s.machine.send_text("call", a); });
    s.read_all();
    s.step([&](LineActions& a) { s.machine.stop(s.now, a); });
    stream.add(after_stop);
    s.read_all();
    // Whatever the gateway still owes, the bounds end the line.
    for (auto d : {0s, 2s, 30s}) {
      s.now += d;
      s.wall += d;
      s.step([&](LineActions& a) { s.machine.timer_due(s.now, s.wall, a); });
      s.read_all();
    }
    EXPECT_EQ(s.shutdowns, 1);
    EXPECT_EQ(s.closes, 1);
    EXPECT_TRUE(s.machine.finished());
    // A close that could not be written leaves the text behind it readable.
    std::vector<std::string> readable = sent;
    readable.push_back("after our close");
    ASSERT_LE(s.delivered.size(), readable.size());
    EXPECT_TRUE(std::equal(s.delivered.begin(), s.delivered.end(), readable.begin()));
    clean_run = !stream.failed();
    if (clean_run) {
      EXPECT_EQ(s.delivered, sent);
    }
  }
  EXPECT_TRUE(clean_run);
}
