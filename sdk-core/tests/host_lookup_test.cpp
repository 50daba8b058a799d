#include "transport/host_lookup.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace vorel::transport {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The promise of every opening wait, and what a busy two-core machine under a sanitizer may add to it.
constexpr auto kBound = 500ms;
constexpr auto kBusyMachineMargin = 1s;

// A resolver that stalls as a failing network's does, until the test lets it go; it outlives the
// lookups that gave up on it, as getaddrinfo does.
struct StalledResolver {
  std::mutex mutex;
  std::condition_variable cv;
  int entered = 0;
  int finished = 0;
  bool let_go = false;

  static Resolve of(const std::shared_ptr<StalledResolver>& self) {
    return [self](const std::string&, const std::string&) -> Result<Endpoints> {
      std::unique_lock lock(self->mutex);
      ++self->entered;
      self->cv.notify_all();
      self->cv.wait(lock, [&] { return self->let_go; });
      ++self->finished;
      self->cv.notify_all();
      return Error::io("Host not found (authoritative)");
    };
  }
  bool wait_entered() {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, 20s, [&] { return entered >= 1; });
  }
  void release() {
    std::lock_guard lock(mutex);
    let_go = true;
    cv.notify_all();
  }
  bool wait_finished() {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, 20s, [&] { return finished == entered; });
  }
};

// A lookup on a thread of its own. However the row ends, the resolver is let go and the thread joined:
// a failed assertion reports rather than ending the binary, and a lookup deaf to its deadline and its
// watch still ends once its resolver answers.
struct LookupThread {
  std::shared_ptr<StalledResolver> resolver;
  std::thread thread;
  ~LookupThread() {
    resolver->release();
    if (thread.joinable()) thread.join();
  }
};

// A stalled lookup ends at the handshake's deadline (its timeout text), at a cancel from another
// thread, or once the waiting thread's check fails; the resolver's thread then finishes on its own.
TEST(HostLookup, AStalledLookupEndsAtTheDeadlineACancelOrAFailingCheck) {
  enum class End { Deadline, Cancel, Check };
  for (End end : {End::Deadline, End::Cancel, End::Check}) {
    SCOPED_TRACE(static_cast<int>(end));
    auto resolver = std::make_shared<StalledResolver>();
    std::atomic<bool> interrupted{false};
    OpeningWatch watch([&]() -> Status {
      if (interrupted.load()) return Error::message("interrupted");
      return {};
    });
    const auto deadline = Clock::now() + (end == End::Deadline ? 300ms : 60s);
    std::optional<Result<Endpoints>> answer;
    Clock::time_point returned;
    std::promise<void> ended;
    auto looked = ended.get_future();
    LookupThread looking{
        resolver, std::thread([&] {
          answer.emplace(look_up("stalled.example", "443", deadline, &watch, StalledResolver::of(resolver)));
          returned = Clock::now();
          ended.set_value();
        })};
    ASSERT_TRUE(resolver->wait_entered());
    auto asked = Clock::now();
    if (end == End::Cancel) watch.cancel();
    if (end == End::Check) interrupted.store(true);
    if (end == End::Deadline) asked = deadline;
    // Waited for no longer than the bound allows: a lookup that ignores what ends it fails here.
    ASSERT_EQ(looked.wait_until(asked + kBound + kBusyMachineMargin), std::future_status::ready)
        << "the lookup was still waiting on its resolver";
    looking.thread.join();
    EXPECT_LT(returned - asked, kBound + kBusyMachineMargin);
    ASSERT_TRUE(answer.has_value());
    ASSERT_FALSE(answer->ok());
    switch (end) {
      case End::Deadline: EXPECT_EQ(answer->error().text(), "The socket was closed due to a timeout"); break;
      case End::Cancel: EXPECT_TRUE(watch.stopped()); break;
      case End::Check: EXPECT_EQ(watch.reason().text(), "interrupted"); break;
    }
    // The lookup gave up on its resolver, whose thread still ends once it answers.
    resolver->release();
    EXPECT_TRUE(resolver->wait_finished());
  }
}

// An answer in time comes back as the resolver gave it: the endpoints, or its failure's text.
TEST(HostLookup, AnAnswerInTimeComesBackAsTheResolverGaveIt) {
  OpeningWatch watch;
  auto found = look_up("127.0.0.1", "443", Clock::now() + 30s, &watch);
  ASSERT_TRUE(found.ok()) << found.error().text();
  ASSERT_FALSE(found->empty());
  EXPECT_EQ(found->begin()->endpoint().port(), 443);
  auto refused = look_up("nowhere.example", "443", Clock::now() + 30s, &watch,
                         [](const std::string&, const std::string&) -> Result<Endpoints> {
                           return Error::io("Host not found (authoritative)");
                         });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "Host not found (authoritative)");
}

}  // namespace
}  // namespace vorel::transport
