#include "transport/closing_lines.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "util/process_owner.hpp"
#include "util/tls_work.hpp"

namespace vorel::transport::closing_lines {

namespace {

// A close due at its bound is written by the line's I/O thread when its timer fires, or given up soon
// after at a process's end; this covers the wake-up and the write.
constexpr std::chrono::milliseconds kWriteGrace{200};
// A line's thread lets go of the socket and the TLS library right after that; one that has not by this
// much after the latest due time, or after the exit began when that is later, is no longer waited for, so
// that an exit never waits for ever. The exit began when stop_all_and_wait() was called, or else when
// wait_for_all() was: a line given up by the one is not waited for again by the other.
constexpr std::chrono::seconds kLetGoBound{1};

struct Registry {
  std::mutex mutex;
  std::condition_variable changed;
  std::unordered_map<std::uint64_t, std::function<void()>> ends;  // every line whose thread runs
  std::unordered_map<std::uint64_t, Clock::time_point> due;       // those no longer open
};

// Set under the registry's lock, so that no line is added once it holds; read without it by every
// opening wait between its slices.
std::atomic<bool> ending{false};
// When stop_all_and_wait() began; set under the registry's lock before `ending`.
Clock::time_point ending_since{};

Registry& registry() {
  // Never destroyed: lines may still report while the process ends.
  static Registry* r = [] {
    auto* made = new Registry;
    // Empty in a forked child: the lines' threads stayed with the parent.
    guard_across_fork(made->mutex, [made] {
      made->ends.clear();
      made->due.clear();
    });
    // The exit runs its handlers in reverse: with the TLS library's clean-up and the close of the work
    // inside it armed first, this wait comes before both. Lines write their closes through the library.
    tls_work::arm_at_exit();
    std::atexit(wait_for_all);
    return made;
  }();
  return *r;
}

}  // namespace

bool process_ending() { return ending.load(); }

std::uint64_t new_key() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool add_open(std::uint64_t key, std::function<void()> end) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (ending.load()) return false;
  r.ends[key] = std::move(end);
  return true;
}

void add(std::uint64_t key, Clock::time_point due) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.due[key] = due + kWriteGrace;
}

void remove(std::uint64_t key) {
  Registry& r = registry();
  {
    std::lock_guard lock(r.mutex);
    r.ends.erase(key);
    if (r.due.erase(key) == 0) return;
  }
  r.changed.notify_all();
}

namespace {

// A line stopped long before the exit may be due already; the exit's own stop has just woken it to give
// up its close, so the bound runs from when the exit began.
void wait_for_all_since(Clock::time_point began) {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  // Woken by each line whose thread lets go; only the latest due time bounds the wait.
  while (!r.due.empty()) {
    auto latest = began;
    for (const auto& [line, at] : r.due) latest = std::max(latest, at);
    if (r.changed.wait_until(lock, latest + kLetGoBound) == std::cv_status::timeout) return;
  }
}

}  // namespace

void wait_for_all() {
  Clock::time_point began = Clock::now();
  {
    std::lock_guard lock(registry().mutex);
    if (ending.load()) began = ending_since;
  }
  wait_for_all_since(began);
}

void arm_at_exit() { registry(); }

void stop_all_and_wait() {
  const auto began = Clock::now();
  Registry& r = registry();
  std::vector<std::function<void()>> ends;
  {
    std::lock_guard lock(r.mutex);
    if (!ending.load()) ending_since = began;
    ending.store(true);
    for (auto& [line, end] : r.ends) ends.push_back(end);
  }
  // Without the lock: a stop registers its line's close here.
  for (auto& end : ends) end();
  ends.clear();
  wait_for_all_since(began);
}

}  // namespace vorel::transport::closing_lines
