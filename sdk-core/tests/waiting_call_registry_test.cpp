#include "transport/waiting_call_registry.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "transport/transport_error.hpp"

using namespace vorel;
using namespace vorel::transport;
using namespace std::chrono_literals;

namespace {

ReplyResult body(int n) { return nlohmann::json{{"n", n}}; }

}  // namespace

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
         p.emplace(r.register_call("7"));
         (void)r.resolve_call("7", body(0));
       },
       ReplyFate::UnknownDropped},
      {"caller stopped waiting",
       [](WaitingCallRegistry& r, std::optional<PendingReply>& p) {
         p.emplace(r.register_call("7"));
         EXPECT_TRUE(transport::is_timeout(p->wait_for(1ms).error()));
         p.reset();
       },
       ReplyFate::LateDropped},
      {"deregistered (never sent)",
       [](WaitingCallRegistry& r, std::optional<PendingReply>& p) {
         p.emplace(r.register_call("7"));
         r.deregister_call("7");
       },
       ReplyFate::UnknownDropped},
  };
  for (const auto& c : cases) {
    auto registry = WaitingCallRegistry::create();
    std::optional<PendingReply> pending;
    c.before(*registry, pending);
    EXPECT_EQ(registry->resolve_call("7", body(7)), c.fate) << c.name;
    EXPECT_EQ(registry->waiting_calls(), 0u) << c.name;
  }
}

TEST(WaitingCallRegistry, AbandonedCallIsRemovedAtOnce) {
  auto registry = WaitingCallRegistry::create();
  {
    PendingReply p = registry->register_call("1");
    EXPECT_EQ(registry->waiting_calls(), 1u);
  }
  EXPECT_EQ(registry->waiting_calls(), 0u);
  // Its late reply is told apart from a stray one, and only once.
  EXPECT_EQ(registry->resolve_call("1", body(1)), ReplyFate::LateDropped);
  EXPECT_EQ(registry->resolve_call("1", body(1)), ReplyFate::UnknownDropped);
}

TEST(WaitingCallRegistry, ReplyAlreadyDeliveredWhenCallerGivesUpIsDropped) {
  auto registry = WaitingCallRegistry::create();
  {
    PendingReply p = registry->register_call("1");
    EXPECT_EQ(registry->resolve_call("1", body(1)), ReplyFate::Delivered);
  }
  EXPECT_EQ(registry->waiting_calls(), 0u);
}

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
  EXPECT_EQ(registry->waiting_calls(), 0u);
}

TEST(WaitingCallRegistry, ErrorsTravelAsTheResult) {
  auto registry = WaitingCallRegistry::create();
  PendingReply p = registry->register_call("3");
  EXPECT_EQ(registry->resolve_call("3", Error(SdkError::protocol_error("3"))), ReplyFate::Delivered);
  ReplyResult r = p.wait_for(0s);
  ASSERT_FALSE(r.ok());
  ASSERT_TRUE(r.error().sdk_error());
  EXPECT_EQ(r.error().sdk_error()->kind, SdkError::Kind::ResponseProtocalError);
  EXPECT_EQ(reply_result_debug(r), "Err(Raw(ResponseProtocalError { call_id: \"3\" }))");
  EXPECT_EQ(reply_result_debug(ReplyResult(connection_closed_error())), "Err(ConnectionClosed)");
  EXPECT_EQ(connection_closed_error().text(), "Unable to make method calls because underlying connection is closed");
  EXPECT_EQ(timeout_error().text(), "The event waited for never came");
}

TEST(WaitingCallRegistry, WaitWakesOnTheReplyNotOnATimer) {
  auto registry = WaitingCallRegistry::create();
  PendingReply p = registry->register_call("1");
  EXPECT_FALSE(p.try_take());
  std::thread resolver([&] { (void)registry->resolve_call("1", body(1)); });
  // A deadline of years: only the reply itself can end this wait.
  ReplyResult r = p.wait_for(100000000s);
  resolver.join();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value()["n"], 1);
  EXPECT_FALSE(p.try_take());  // one result, once
}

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
  for (int i = kCalls - 1; i >= 0; --i)
    EXPECT_EQ(registry->resolve_call(std::to_string(i), body(i)), ReplyFate::Delivered);
  for (auto& t : callers) t.join();
  for (int i = 0; i < kCalls; ++i) EXPECT_EQ(got[i], i);
  EXPECT_EQ(registry->waiting_calls(), 0u);
}

TEST(WaitingCallRegistry, PendingReplyOutlivingItsRegistryIsHarmless) {
  std::optional<PendingReply> p;
  {
    auto registry = WaitingCallRegistry::create();
    p.emplace(registry->register_call("1"));
  }
  EXPECT_TRUE(is_timeout(p->wait_for(0s).error()));
  p.reset();
}
