// The wait of a call on a thread that installed a wait check: the check runs between slices, a failing
// check ends the wait with its error, and the abandoned call leaves the registry.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "transport/transport_error.hpp"
#include "transport/waiting_call_registry.hpp"
#include "vorel/ws_connector.hpp"

using namespace vorel;
using namespace std::chrono_literals;

namespace {

// The check passes on its first two runs and fails on the third, so the wait ends at the third
// check with "interrupted" long before kCallTimeout; checks staying at 3 shows that no check runs
// after one has failed.
TEST(WaitCheck, AFailingCheckEndsTheWaitAndTheCallIsDropped) {
  auto registry = transport::WaitingCallRegistry::create();
  std::optional<PendingReply> pending(registry->register_call("1"));
  int checks = 0;
  {
    WaitCheckScope scope([&]() -> Status {
      if (++checks < 3) return {};
      return Error::message("interrupted");
    });
    auto result = wait_reply(*pending, kCallTimeout);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text(), "interrupted");
  }
  EXPECT_EQ(checks, 3);
  // Destroying the PendingReply is what abandons call "1": the registry then holds no waiting
  // call, and a reply that still arrives for "1" is classed LateDropped instead of being
  // delivered.
  pending.reset();
  EXPECT_EQ(registry->waiting_calls(), 0u);
  EXPECT_EQ(registry->resolve_call("1", nlohmann::json::object()), transport::ReplyFate::LateDropped);
}

TEST(WaitCheck, PassingChecksLeaveTheDeadlineAndTheReplyAsTheyWere) {
  auto registry = transport::WaitingCallRegistry::create();
  int checks = 0;
  WaitCheckScope scope([&]() -> Status {
    ++checks;
    return {};
  });
  PendingReply timed_out = registry->register_call("1");
  // A deadline of one and a half slices leaves room for exactly one slice boundary, so the check
  // runs once (checks == 1), and a passing check leaves the timeout as the result.
  EXPECT_TRUE(transport::is_timeout(wait_reply(timed_out, 3 * kWaitCheckSlice / 2).error()));
  EXPECT_EQ(checks, 1);

  PendingReply answered = registry->register_call("2");
  (void)registry->resolve_call("2", nlohmann::json{{"n", 2}});
  // A reply resolved before the wait starts is returned unchanged, with the scope still installed.
  EXPECT_EQ(wait_reply(answered, kCallTimeout).value()["n"], 2);
}

// The scope fails every check, yet a wait on another thread and a wait after the scope has closed
// both run to their timeout, and the check never runs (checks stays 0).
TEST(WaitCheck, TheScopeBelongsToItsThreadAndEnds) {
  auto registry = transport::WaitingCallRegistry::create();
  std::atomic<int> checks = 0;
  {
    WaitCheckScope scope([&]() -> Status {
      ++checks;
      return Error::message("interrupted");
    });
    std::thread other([&] {
      PendingReply p = registry->register_call("1");
      EXPECT_TRUE(transport::is_timeout(wait_reply(p, 2 * kWaitCheckSlice).error()));
    });
    other.join();
  }
  PendingReply after = registry->register_call("2");
  EXPECT_TRUE(transport::is_timeout(wait_reply(after, 2 * kWaitCheckSlice).error()));
  EXPECT_EQ(checks, 0);
}

}  // namespace
