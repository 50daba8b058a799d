#include "transport/closing_lines.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <unordered_map>

#include "util/process_owner.hpp"

namespace vorel::transport::closing_lines {

namespace {

// A close due at its bound is written by the line's I/O thread when its timer fires; this covers the
// wake-up and the write.
constexpr std::chrono::milliseconds kWriteGrace{200};

struct Registry {
  std::mutex mutex;
  std::condition_variable changed;
  std::unordered_map<const void*, Clock::time_point> due;
};

Registry& registry() {
  // Never destroyed: lines may still report while the process ends.
  static Registry* r = [] {
    auto* made = new Registry;
    // Empty in a forked child: the lines' threads stayed with the parent.
    guard_across_fork(made->mutex, [made] { made->due.clear(); });
    return made;
  }();
  return *r;
}

}  // namespace

void add(const void* line, Clock::time_point due) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.due[line] = due + kWriteGrace;
}

void remove(const void* line) {
  Registry& r = registry();
  {
    std::lock_guard lock(r.mutex);
    if (r.due.erase(line) == 0) return;
  }
  r.changed.notify_all();
}

void wait_for_all() {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  for (;;) {
    const auto now = Clock::now();
    // Only the latest due time matters: every earlier one has passed by then.
    auto latest = Clock::time_point::min();
    for (const auto& [line, at] : r.due) latest = std::max(latest, at);
    if (r.due.empty() || latest <= now) return;
    r.changed.wait_until(lock, latest);
  }
}

}  // namespace vorel::transport::closing_lines
