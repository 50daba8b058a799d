#include "util/process_owner.hpp"

#include <pthread.h>

#include <atomic>
#include <vector>

namespace vorel {

std::atomic<std::uint64_t> detail::fork_generation{0};

namespace {

struct Guarded {
  std::mutex* mutex;
  std::function<void()> in_child;
};

struct ForkGuards {
  std::mutex mutex;  // the list; held across the fork too
  std::vector<Guarded> list;
};

void before_fork();
void after_fork_in_parent();
void after_fork_in_child();

ForkGuards& fork_guards() {
  // Never destroyed: a fork may come while the process ends.
  static ForkGuards* guards = [] {
    auto* made = new ForkGuards;
    ::pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);
    return made;
  }();
  return *guards;
}

void before_fork() {
  ForkGuards& g = fork_guards();
  g.mutex.lock();
  for (Guarded& e : g.list) e.mutex->lock();
}

void after_fork_in_parent() {
  ForkGuards& g = fork_guards();
  for (auto it = g.list.rbegin(); it != g.list.rend(); ++it) it->mutex->unlock();
  g.mutex.unlock();
}

void after_fork_in_child() {
  detail::fork_generation.fetch_add(1, std::memory_order_relaxed);
  ForkGuards& g = fork_guards();
  for (auto it = g.list.rbegin(); it != g.list.rend(); ++it) {
    it->in_child();
    it->mutex->unlock();
  }
  g.mutex.unlock();
}

}  // namespace

ProcessOwner::ProcessOwner() {
  // Counting starts before the first owner exists, so no fork after it goes uncounted.
  fork_guards();
  generation_ = fork_generation();
}

void guard_across_fork(std::mutex& mutex, std::function<void()> in_child) {
  ForkGuards& g = fork_guards();
  std::lock_guard lock(g.mutex);
  g.list.push_back({&mutex, std::move(in_child)});
}

}  // namespace vorel
