// How the reading threads wait: each role's set waits for exactly the events last applied to it, a
// wake-up is taken once, and a nudge reaches a reader unless it would only wake itself.
#include "transport/reader_waits.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace vorel::transport;

namespace {

// One end of a connected pair, for the waits; the test writes into the other.
struct SocketPair {
  SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0); }
  ~SocketPair() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  int ours() const { return fds[0]; }
  void send_byte() { EXPECT_EQ(::write(fds[1], "x", 1), 1); }
  void take_byte() {
    char c;
    EXPECT_EQ(::read(fds[0], &c, 1), 1);
  }
  int fds[2];
};

bool socket_ready(ReaderWaits& waits, ReaderRole role) { return waits.wait(role, 0).socket; }

bool woken(ReaderWaits& waits, ReaderRole role) {
  return role == ReaderRole::Caller ? waits.wait_caller(0, std::chrono::nanoseconds(0)).wake : waits.wait(role, 0).wake;
}

// Runs `f` on a thread of its own, as another thread of the session would.
template <class F>
void elsewhere(F f) {
  std::thread(f).join();
}

}  // namespace

TEST(ReaderWaits, EachRoleWaitsForWhatWasLastAppliedToIt) {
  SocketPair pair;
  ReaderWaits waits;
  ASSERT_TRUE(waits.open(pair.ours()).ok());
  pair.send_byte();

  // Until a role watches, its set holds the socket with no events.
  EXPECT_FALSE(socket_ready(waits, ReaderRole::Io));
  EXPECT_FALSE(socket_ready(waits, ReaderRole::Idle));

  waits.apply(ReaderRole::Io, kReadable);
  EXPECT_TRUE(socket_ready(waits, ReaderRole::Io));
  EXPECT_FALSE(socket_ready(waits, ReaderRole::Idle)) << "the idle set is its own";

  // Off and on again: each change reaches the set, whatever was applied before it.
  waits.apply(ReaderRole::Io, 0);
  EXPECT_FALSE(socket_ready(waits, ReaderRole::Io));
  waits.apply(ReaderRole::Idle, kReadable);
  EXPECT_TRUE(socket_ready(waits, ReaderRole::Idle));
  waits.apply(ReaderRole::Io, kReadable);
  EXPECT_TRUE(socket_ready(waits, ReaderRole::Io));

  // Read empty, the socket only has room.
  pair.take_byte();
  EXPECT_FALSE(socket_ready(waits, ReaderRole::Io));
  waits.apply(ReaderRole::Io, kReadable | kWritable);
  EXPECT_TRUE(socket_ready(waits, ReaderRole::Io));
  waits.apply(ReaderRole::Io, kReadable);
  EXPECT_FALSE(socket_ready(waits, ReaderRole::Io));

  // A caller names what it waits for each time.
  pair.send_byte();
  EXPECT_FALSE(waits.wait_caller(0, std::chrono::nanoseconds(0)).socket);
  EXPECT_TRUE(waits.wait_caller(kReadable, std::chrono::nanoseconds(0)).socket);
}

TEST(ReaderWaits, AWakeUpIsTakenOnceByItsOwnRole) {
  SocketPair pair;
  ReaderWaits waits;
  ASSERT_TRUE(waits.open(pair.ours()).ok());
  for (ReaderRole role : {ReaderRole::Io, ReaderRole::Idle, ReaderRole::Caller}) {
    SCOPED_TRACE(static_cast<int>(role));
    waits.wake(role);
    waits.wake(role);
    for (ReaderRole other : {ReaderRole::Io, ReaderRole::Idle, ReaderRole::Caller}) {
      if (other == role) continue;
      EXPECT_FALSE(woken(waits, other));
    }
    EXPECT_TRUE(woken(waits, role));
    // Left behind, it would wake the role again at once, for ever.
    EXPECT_FALSE(woken(waits, role));
  }
}

TEST(ReaderWaits, ANudgeReachesAReaderUnlessItWouldOnlyWakeItself) {
  SocketPair pair;
  ReaderWaits waits, other_line;
  ASSERT_TRUE(waits.open(pair.ours()).ok());
  ASSERT_TRUE(other_line.open(pair.ours()).ok());
  auto nudged_from_elsewhere = [&](ReaderRole role) {
    elsewhere([&] { waits.nudge(role); });
    return woken(waits, role);
  };

  // Nobody reads idly: nothing to wake. A caller is nudged anyway; a stale nudge costs it one look.
  EXPECT_FALSE(nudged_from_elsewhere(ReaderRole::Idle));
  EXPECT_TRUE(nudged_from_elsewhere(ReaderRole::Caller));

  for (ReaderRole role : {ReaderRole::Idle, ReaderRole::Caller}) {
    SCOPED_TRACE(static_cast<int>(role));
    waits.enter(role);
    waits.nudge(role);
    EXPECT_FALSE(woken(waits, role)) << "the reader's own nudge";
    EXPECT_TRUE(nudged_from_elsewhere(role));
    waits.leave(role);
  }
  EXPECT_FALSE(nudged_from_elsewhere(ReaderRole::Idle)) << "the idle reader has left";

  // Idle on one line, this thread still wakes the idle reader of another.
  elsewhere([&] { other_line.enter(ReaderRole::Idle); });
  waits.enter(ReaderRole::Idle);
  other_line.nudge(ReaderRole::Idle);
  EXPECT_TRUE(other_line.wait(ReaderRole::Idle, 0).wake);
  waits.leave(ReaderRole::Idle);
}
