// What a process opened belongs to that process. A forked child shares its parent's sockets and
// descriptors and holds a copy of their TLS state, but has none of the threads that serve them: it
// must never write to, shut down or wait on them. Every fork counts one more generation in the child,
// so an owner tells that it was inherited with one load.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace vorel {

namespace detail {
extern std::atomic<std::uint64_t> fork_generation;
}  // namespace detail

class ProcessOwner {
 public:
  // Owned by the calling process.
  ProcessOwner();

  // True in a process forked (at any depth) after this owner was made.
  bool inherited() const { return generation_ != fork_generation(); }

  // Counts the forks that led to the calling process since the first owner was made.
  static std::uint64_t fork_generation() { return detail::fork_generation.load(std::memory_order_relaxed); }

 private:
  std::uint64_t generation_;
};

// Holds `mutex` across every later fork, so that what it guards is whole in the child (no thread of
// the parent is inside it), and there runs `in_child` under it before letting it go. For process-wide
// state that lives as long as the process.
void guard_across_fork(std::mutex& mutex, std::function<void()> in_child);

}  // namespace vorel
