#include "util/channel.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace vorel;
using namespace std::chrono_literals;

TEST(Channel, QueuedValuesOutliveTheSendersThenReceiveFails) {
  auto [tx, rx] = make_channel<int>();
  auto copy = tx;
  EXPECT_TRUE(tx.send(1));
  EXPECT_TRUE(copy.send(2));
  { auto gone = std::move(tx); }
  { auto gone = std::move(copy); }
  EXPECT_EQ(rx.recv(), 1);
  EXPECT_EQ(rx.recv(), 2);
  EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(Channel, SendFailsAfterTheReceiverIsDropped) {
  auto [tx, rx] = make_channel<std::string>();
  EXPECT_TRUE(tx.send("kept until the receiver goes"));
  { auto gone = std::move(rx); }
  EXPECT_FALSE(tx.send("lost"));
}

TEST(Channel, ABlockedReceiveWakesWhenTheLastSenderGoes) {
  auto [tx, rx] = make_channel<int>();
  std::vector<int> got;
  std::thread consumer([&rx = rx, &got] {
    while (auto v = rx.recv()) got.push_back(*v);
  });
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(tx.send(i));
  { auto gone = std::move(tx); }
  consumer.join();
  ASSERT_EQ(got.size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(got[i], i);
}

TEST(Channel, TryRecvNeverWaits) {
  auto [tx, rx] = make_channel<int>();
  EXPECT_EQ(rx.try_recv(), std::nullopt);
  tx.send(7);
  EXPECT_EQ(rx.try_recv(), 7);
}

TEST(Channel, ClosesWhenEverySenderIsGoneAndRefusesWhenTheReceiverIsGone) {
  auto [tx, rx] = make_channel<int>();
  int v = 0;
  {
    Sender<int> copy = tx;
    EXPECT_TRUE(copy.send(1));
  }
  EXPECT_EQ(rx.recv_for(v, 0s), RecvStatus::Message);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(rx.recv_for(v, 1ms), RecvStatus::Timeout);
  std::thread sender([tx = std::move(tx)]() mutable { EXPECT_TRUE(tx.send(2)); });
  sender.join();
  // Queued values still arrive after the last sender left.
  EXPECT_EQ(rx.recv(v), RecvStatus::Message);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(rx.recv(v), RecvStatus::Disconnected);

  auto [tx2, rx2] = make_channel<int>();
  { auto dropped = std::move(rx2); }
  EXPECT_FALSE(tx2.send(3));
}

TEST(Channel, BoundedChannelWaitsWhileFull) {
  auto [tx, rx] = make_channel<int>(1);
  EXPECT_TRUE(tx.send(1));
  std::atomic<bool> second_sent{false};
  std::thread t([&, tx = tx] {
    EXPECT_TRUE(tx.send(2));
    second_sent = true;
  });
  int v = 0;
  EXPECT_EQ(rx.recv(v), RecvStatus::Message);
  EXPECT_EQ(rx.recv_for(v, 10s), RecvStatus::Message);
  EXPECT_EQ(v, 2);
  t.join();
  EXPECT_TRUE(second_sent);
}

// A value whose first move waits until it is let go: a thread sending it holds the channel's lock
// meanwhile.
struct HeldMove {
  std::atomic<int>* stage;
  explicit HeldMove(std::atomic<int>* s) : stage(s) {}
  HeldMove(HeldMove&& other) noexcept : stage(other.stage) {
    int first = 0;
    if (!stage->compare_exchange_strong(first, 1)) return;
    while (stage->load() != 2) std::this_thread::sleep_for(1ms);
  }
};

// A child forked while a thread of its parent is inside the channel's lock: the channel is closed to
// it both ways, and letting go of its copies never waits for that lock.
TEST(Channel, AForkedChildNeverTakesALockTheParentsThreadsHeld) {
  std::atomic<int> stage{0};
  auto [tx, rx] = make_channel<HeldMove>();
  std::thread sender([&, tx = tx] { tx.send(HeldMove(&stage)); });
  while (stage.load() != 1) std::this_thread::sleep_for(1ms);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::alarm(10);  // a child that waited on the lock would end here, by the signal
    int faults = 0;
    stage.store(2);  // this child's copy of the value moves on; the lock stays as the fork left it
    auto copy = tx;
    if (copy.send(HeldMove(&stage))) ++faults;
    if (!rx.ready() || rx.try_recv()) ++faults;
    { auto gone_tx = std::move(tx); auto gone_copy = std::move(copy); auto gone_rx = std::move(rx); }
    ::_exit(faults);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  // The parent's channel goes on as before.
  stage.store(2);
  sender.join();
  ASSERT_TRUE(rx.try_recv());
  EXPECT_TRUE(tx.send(HeldMove(&stage)));
  EXPECT_TRUE(rx.try_recv());
}
