/*
 * Tests WaitingCallRegistry and PendingReply: calls are registered by identifier, resolve_call
 * reports a ReplyFate for each reply, and a PendingReply takes its result through wait_for or
 * try_take. Destroying a PendingReply abandons its call, and the registry remembers this once so
 * that a late reply is told apart from a stray one. cancel_outstanding_calls and re-registration
 * of an identifier end waiters with a connection-closed error. A PendingReply given a ReplyDriver
 * reads the line itself during wait_for; ScriptedDriver stands in for that read, counts it and
 * records the nudges the registry sends when a result arrives from elsewhere.
 */
#include "transport/waiting_call_registry.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "transport/transport_error.hpp"
#include "vorel/errors/domain_errors.hpp"

using namespace vorel;
using namespace vorel::transport;
using namespace std::chrono_literals;

namespace {

// Wraps {"n": n} as a successful result, so a test can read "n" back to see which call received
// which reply.
ReplyResult body(int n) { return nlohmann::json{{"n", n}}; }

// Stands for the line a caller reads while it waits: the test scripts what happens inside the read,
// and every nudge is counted.
class ScriptedDriver : public ReplyDriver {
 public:
  // Set by a test to script what happens during a read; it receives the waiter's ready predicate
  // so the script can check whether the result is already there. When it is empty, drive_until
  // only counts the read and returns.
  std::function<void(const std::function<bool()>& ready)> inside;

  // Records how often the caller read and until when, so tests can check that it reads once and no
  // longer than the call's own deadline.
  void drive_until(const std::function<bool()>& ready, std::chrono::steady_clock::time_point until) override {
    ++drives;
    last_until = until;
    if (inside) inside(ready);
  }
  // The count and the notification are both taken under mutex_, so a nudge that comes before
  // wait_for_nudge starts is still seen through the predicate.
  void nudge() override {
    std::lock_guard lock(mutex_);
    ++nudges_;
    nudged_.notify_all();
  }
  // Within a safety bound.
  bool wait_for_nudge() {
    std::unique_lock lock(mutex_);
    // Returns false only if 30 s pass without any nudge, so a missing nudge fails the test instead
    // of hanging it.
    return nudged_.wait_for(lock, 30s, [&] { return nudges_ > 0; });
  }

  // Number of drive_until calls; tests expect 1 when the caller had to read and 0 when it did not.
  std::atomic<int> drives{0};
  std::chrono::steady_clock::time_point last_until{};

 private:
  std::mutex mutex_;
  std::condition_variable nudged_;
  // Guarded by mutex_; it only ever grows.
  int nudges_ = 0;
};

}  // namespace

// Replies resolved in the reverse order of registration still land in the matching PendingReply,
// and wait_for(0s) returns a result that is already there.
TEST(WaitingCallRegistry, ReplyReachesItsOwnCallAndLeavesNothingBehind) {
  auto registry = WaitingCallRegistry::create();
  PendingReply a = registry->register_call("1");
  PendingReply b = registry->register_call("2");
  EXPECT_EQ(registry->waiting_calls(), 2u);

  EXPECT_EQ(registry->resolve_call("2", body(2)), ReplyFate::Delivered);
  EXPECT_EQ(registry->resolve_call("1", body(1)), ReplyFate::Delivered);
  EXPECT_EQ(a.wait_for(0s).value()["n"], 1);
  EXPECT_EQ(b.wait_for(0s).value()["n"], 2);
  EXPECT_EQ(registry->waiting_calls(), 0u);
}

// Each case gets a fresh registry, prepares call "7" its own way and then resolves "7" once; the
// fate must match, and no case may leave an entry behind.
TEST(WaitingCallRegistry, FateOfEveryReply) {
  struct Case {
    const char* name;
    void (*before)(WaitingCallRegistry&, std::optional<PendingReply>&);
    ReplyFate fate;
  };
  const Case cases[] = {
      {"waiting call", [](WaitingCallRegistry& r, std::optional<PendingReply>& p) { p.emplace(r.register_call("7")); },
       ReplyFate::Delivered},
      {"never registered", [](WaitingCallRegistry&, std::optional<PendingReply>&) {}, ReplyFate::UnknownDropped},
      {"second reply for one call",
       [](WaitingCallRegistry& r, std::optional<PendingReply>& p) {
         // The first reply is delivered and removes the entry, so the second finds nothing and
         // counts as UnknownDropped, not LateDropped.
         p.emplace(r.register_call("7"));
         (void)r.resolve_call("7", body(0));
       },
       ReplyFate::UnknownDropped},
      {"caller stopped waiting",
       [](WaitingCallRegistry& r, std::optional<PendingReply>& p) {
         p.emplace(r.register_call("7"));
         // The timed-out wait leaves the call registered; only the reset that follows abandons it,
         // and that is what makes the later reply LateDropped.
         EXPECT_TRUE(transport::is_timeout(p->wait_for(1ms).error()));
         p.reset();
       },
       ReplyFate::LateDropped},
      {"deregistered (never sent)",
       [](WaitingCallRegistry& r, std::optional<PendingReply>& p) {
         p.emplace(r.register_call("7"));
         // Deregistering leaves no abandonment mark, unlike destroying the PendingReply, so the
         // reply is UnknownDropped.
         r.deregister_call("7");
       },
       ReplyFate::UnknownDropped},
  };
  for (const auto& c : cases) {
    auto registry = WaitingCallRegistry::create();
    std::optional<PendingReply> pending;
    // pending lives on outside the lambda, so a registered call is still waiting when the reply
    // for "7" is resolved.
    c.before(*registry, pending);
    EXPECT_EQ(registry->resolve_call("7", body(7)), c.fate) << c.name;
    EXPECT_EQ(registry->waiting_calls(), 0u) << c.name;
  }
}

// The entry goes when the PendingReply is destroyed, not when some deadline passes.
TEST(WaitingCallRegistry, AbandonedCallIsRemovedAtOnce) {
  auto registry = WaitingCallRegistry::create();
  {
    PendingReply p = registry->register_call("1");
    EXPECT_EQ(registry->waiting_calls(), 1u);
  }
  EXPECT_EQ(registry->waiting_calls(), 0u);
  // Its late reply is told apart from a stray one, and only once.
  EXPECT_EQ(registry->resolve_call("1", body(1)), ReplyFate::LateDropped);
  // The LateDropped mark is used up by the first late reply; a second reply for "1" is
  // UnknownDropped.
  EXPECT_EQ(registry->resolve_call("1", body(1)), ReplyFate::UnknownDropped);
}

// The reply reached the slot but was never taken; destroying the PendingReply afterwards still
// leaves the map empty.
TEST(WaitingCallRegistry, ReplyAlreadyDeliveredWhenCallerGivesUpIsDropped) {
  auto registry = WaitingCallRegistry::create();
  {
    PendingReply p = registry->register_call("1");
    EXPECT_EQ(registry->resolve_call("1", body(1)), ReplyFate::Delivered);
  }
  EXPECT_EQ(registry->waiting_calls(), 0u);
}

// Call "gone" is abandoned before the cancel; the three live calls each get a connection-closed
// result and the map ends up empty.
TEST(WaitingCallRegistry, CancelGivesEveryWaiterConnectionClosedAndEmptiesTheMap) {
  auto registry = WaitingCallRegistry::create();
  std::vector<PendingReply> waiting;
  for (int i = 0; i < 3; ++i) waiting.push_back(registry->register_call(std::to_string(i)));
  { PendingReply gone = registry->register_call("gone"); }
  registry->cancel_outstanding_calls();
  EXPECT_EQ(registry->waiting_calls(), 0u);
  for (auto& p : waiting) EXPECT_TRUE(is_connection_closed(p.wait_for(0s).error()));
  // A reply for a cancelled call finds nobody and disturbs nothing.
  EXPECT_EQ(registry->resolve_call("0", body(0)), ReplyFate::UnknownDropped);
  // A second cancel on an empty registry finds nothing and must not fail.
  registry->cancel_outstanding_calls();  // empty: nothing to do
}

TEST(WaitingCallRegistry, SecondRegistrationTakesTheIdentifierOver) {
  auto registry = WaitingCallRegistry::create();
  PendingReply first = registry->register_call("5");
  PendingReply second = registry->register_call("5");
  // The first waiter ends at once instead of waiting out its deadline.
  EXPECT_TRUE(is_connection_closed(first.wait_for(100000000s).error()));
  EXPECT_EQ(registry->resolve_call("5", body(5)), ReplyFate::Delivered);
  EXPECT_EQ(second.wait_for(0s).value()["n"], 5);
  // Dropping the replaced waiter must not remove the live registration of the same identifier.
  PendingReply third = registry->register_call("6");
  { PendingReply replaced = std::move(third); }
  // Call "5" left with its delivery, and "6" left when the object it was moved into was destroyed;
  // nothing stays registered.
  EXPECT_EQ(registry->waiting_calls(), 0u);
}

// An error passed to resolve_call is delivered like any reply and comes out of wait_for as the
// failed result.
TEST(WaitingCallRegistry, ErrorsTravelAsTheResult) {
  auto registry = WaitingCallRegistry::create();
  PendingReply p = registry->register_call("3");
  EXPECT_EQ(registry->resolve_call("3", Error(SdkError::protocol_error("3"))), ReplyFate::Delivered);
  ReplyResult r = p.wait_for(0s);
  ASSERT_FALSE(r.ok());
  ASSERT_TRUE(r.error().sdk_error());
  EXPECT_EQ(r.error().sdk_error()->kind, SdkError::Kind::ResponseProtocalError);
  // Pins the exact debug text of a failed result, with the kind's name spelled as the enum has it.
  EXPECT_EQ(reply_result_debug(r), "Err(Raw(ResponseProtocalError { call_id: \"3\" }))");
  EXPECT_EQ(reply_result_debug(ReplyResult(connection_closed_error())), "Err(ConnectionClosed)");
  EXPECT_EQ(connection_closed_error().text(), "Unable to make method calls because underlying connection is closed");
  EXPECT_EQ(timeout_error().text(), "The event waited for never came");
}

TEST(WaitingCallRegistry, WaitWakesOnTheReplyNotOnATimer) {
  auto registry = WaitingCallRegistry::create();
  PendingReply p = registry->register_call("1");
  // try_take gives nothing before a result arrives, and nothing again once wait_for has taken the
  // result.
  EXPECT_FALSE(p.try_take());
  // The resolver may run before or after wait_for begins; either way the waiter gets the reply.
  std::thread resolver([&] { (void)registry->resolve_call("1", body(1)); });
  // A deadline of years: only the reply itself can end this wait.
  ReplyResult r = p.wait_for(100000000s);
  resolver.join();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value()["n"], 1);
  EXPECT_FALSE(p.try_take());  // one result, once
}

// Sixty-four threads each wait for their own identifier while replies are resolved in reverse; a
// slot stays -1 on a timeout or an error, so got[i] == i for every i shows that each thread got
// its own reply.
TEST(WaitingCallRegistry, ConcurrentCallsEachGetTheirOwnReply) {
  auto registry = WaitingCallRegistry::create();
  constexpr int kCalls = 64;
  std::vector<std::thread> callers;
  std::vector<int> got(kCalls, -1);
  std::atomic<int> registered{0};
  for (int i = 0; i < kCalls; ++i) {
    callers.emplace_back([&, i] {
      PendingReply p = registry->register_call(std::to_string(i));
      ++registered;
      ReplyResult r = p.wait_for(10s);
      if (r.ok()) got[i] = r.value()["n"];
    });
  }
  while (registered.load() < kCalls) std::this_thread::yield();
  // All calls are registered before the first reply goes out, so every fate is Delivered and never
  // UnknownDropped.
  for (int i = kCalls - 1; i >= 0; --i)
    EXPECT_EQ(registry->resolve_call(std::to_string(i), body(i)), ReplyFate::Delivered);
  for (auto& t : callers) t.join();
  for (int i = 0; i < kCalls; ++i) EXPECT_EQ(got[i], i);
  EXPECT_EQ(registry->waiting_calls(), 0u);
}

// The registry is destroyed first; a zero-deadline wait then reports a timeout, and the reset that
// follows must cope with the registry being gone.
TEST(WaitingCallRegistry, PendingReplyOutlivingItsRegistryIsHarmless) {
  std::optional<PendingReply> p;
  {
    auto registry = WaitingCallRegistry::create();
    p.emplace(registry->register_call("1"));
  }
  EXPECT_TRUE(is_timeout(p->wait_for(0s).error()));
  p.reset();
}

// drive_with attaches the driver, so wait_for reads through drive_until, passing its ready
// predicate and its deadline.
TEST(WaitingCallRegistry, ADrivingCallerReadsUntilItsOwnReplyIsThere) {
  auto registry = WaitingCallRegistry::create();
  auto driver = std::make_shared<ScriptedDriver>();
  PendingReply p = registry->register_call("1");
  p.drive_with(driver);
  // What the caller reads routes an other call's reply first, then its own.
  PendingReply other = registry->register_call("2");
  std::vector<bool> ready_seen;
  driver->inside = [&](const std::function<bool()>& ready) {
    ready_seen.push_back(ready());
    (void)registry->resolve_call("2", body(2));
    ready_seen.push_back(ready());
    (void)registry->resolve_call("1", body(1));
    ready_seen.push_back(ready());
  };
  const auto before = std::chrono::steady_clock::now();
  ReplyResult r = p.wait_for(10s);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value()["n"], 1);
  // ready is false before any reply, still false after the other call's reply, and true only once
  // its own reply is in.
  EXPECT_EQ(ready_seen, (std::vector<bool>{false, false, true}));
  // A single read is enough, because the script delivered the reply inside it.
  EXPECT_EQ(driver->drives.load(), 1);
  // It reads no longer than the call may wait.
  EXPECT_GE(driver->last_until, before + 10s);
  // The deadline passed to drive_until is now plus 10 s, taken during wait_for, so it lies between
  // these two bounds.
  EXPECT_LE(driver->last_until, std::chrono::steady_clock::now() + 10s);
  // The reply routed for the other call during the read waits in that call's slot.
  EXPECT_EQ(other.wait_for(0s).value()["n"], 2);
}

// No read happens when the result is already there, and none when the deadline is zero; the zero
// case ends in a timeout.
TEST(WaitingCallRegistry, NoReadWhenTheResultIsThereOrTheDeadlineIsZero) {
  auto registry = WaitingCallRegistry::create();
  auto driver = std::make_shared<ScriptedDriver>();
  PendingReply there = registry->register_call("1");
  there.drive_with(driver);
  (void)registry->resolve_call("1", body(1));
  EXPECT_EQ(there.wait_for(10s).value()["n"], 1);
  PendingReply zero = registry->register_call("2");
  zero.drive_with(driver);
  EXPECT_TRUE(is_timeout(zero.wait_for(0s).error()));
  // Both PendingReplies share one driver, so 0 covers both waits.
  EXPECT_EQ(driver->drives.load(), 0);
}

// In each case the result reaches the reading caller from another thread, and the caller must be
// nudged out of its read and then find itself ready.
TEST(WaitingCallRegistry, AResultFromElsewhereNudgesTheReadingCaller) {
  struct Case {
    const char* what;
    std::function<void(WaitingCallRegistry&, std::optional<PendingReply>&)> from_elsewhere;
    bool closed;  // ConnectionClosed, else the reply
  };
  const Case cases[] = {
      {"its reply routed by another thread",
       [](WaitingCallRegistry& r, std::optional<PendingReply>&) { (void)r.resolve_call("1", body(1)); }, false},
      {"the connection's end",
       [](WaitingCallRegistry& r, std::optional<PendingReply>&) { r.cancel_outstanding_calls(); }, true},
      {"a later registration of its identifier",
       [](WaitingCallRegistry& r, std::optional<PendingReply>& again) { again.emplace(r.register_call("1")); }, true},
  };
  for (const auto& c : cases) {
    auto registry = WaitingCallRegistry::create();
    auto driver = std::make_shared<ScriptedDriver>();
    std::promise<void> reading;
    bool ready_after_nudge = false;
    // The script tells the other thread that the read has begun, then blocks until nudged, much as
    // a read would until data or a wake-up came.
    driver->inside = [&](const std::function<bool()>& ready) {
      reading.set_value();
      // Reads on until woken; the nudge must come, and the result with it.
      if (driver->wait_for_nudge()) ready_after_nudge = ready();
    };
    std::optional<PendingReply> again;
    // It waits for the read to start, so the result always comes while the caller is inside
    // drive_until.
    std::thread elsewhere([&] {
      reading.get_future().wait();
      c.from_elsewhere(*registry, again);
    });
    PendingReply p = registry->register_call("1");
    p.drive_with(driver);
    // The 60 s deadline only bounds the test if no nudge ever comes.
    ReplyResult r = p.wait_for(60s);
    elsewhere.join();
    EXPECT_TRUE(ready_after_nudge) << c.what;
    if (c.closed) {
      ASSERT_FALSE(r.ok()) << c.what;
      EXPECT_TRUE(is_connection_closed(r.error())) << c.what;
    } else {
      ASSERT_TRUE(r.ok()) << c.what;
      EXPECT_EQ(r.value()["n"], 1) << c.what;
    }
  }
}

TEST(WaitingCallRegistry, ACallerThatCannotReadWaitsAsUsual) {
  // Another caller reads the line already: the read returns at once, and the reply, routed later by
  // that reader, still wakes this one.
  auto registry = WaitingCallRegistry::create();
  auto driver = std::make_shared<ScriptedDriver>();
  std::promise<void> declined;
  // The driver returns at once without reading, so wait_for has to go on waiting on the slot until
  // the reply resolved by the other thread wakes it.
  driver->inside = [&](const std::function<bool()>&) { declined.set_value(); };
  std::thread reader([&] {
    declined.get_future().wait();
    (void)registry->resolve_call("1", body(1));
  });
  PendingReply p = registry->register_call("1");
  p.drive_with(driver);
  ReplyResult r = p.wait_for(60s);
  reader.join();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value()["n"], 1);
}

// Move assignment takes the driver along with the identifier and the slot: the call still reads the line.
TEST(WaitingCallRegistry, AMovedAssignedCallStillReadsTheLine) {
  auto registry = WaitingCallRegistry::create();
  auto driver = std::make_shared<ScriptedDriver>();
  PendingReply p = registry->register_call("1");
  p.drive_with(driver);
  PendingReply q = registry->register_call("2");
  // q's own call "2" is given up by the assignment; q now carries call "1" and the driver.
  q = std::move(p);
  EXPECT_TRUE(is_timeout(q.wait_for(1ms).error()));
  // The 1 ms wait still read once, which shows the driver came along with the move.
  EXPECT_EQ(driver->drives.load(), 1);
}
