// How the threads that read the line wait for it and are woken. Each role has a wake-up; the I/O
// thread and the idle reader wait on an epoll set that holds the socket as well, with the socket's
// events there as the line last applied them; a caller polls the socket with its wake-up itself.
// Which role watches is the line machine's decision; this only carries it to the kernel.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

#include "transport/line_machine.hpp"
#include "util/error.hpp"

namespace vorel::transport {

// The socket's readiness that a role waits for: none (0), or either or both of these.
inline constexpr std::uint32_t kReadable = 1;
inline constexpr std::uint32_t kWritable = 2;

class ReaderWaits {
 public:
  ReaderWaits() = default;
  ~ReaderWaits();
  ReaderWaits(const ReaderWaits&) = delete;
  ReaderWaits& operator=(const ReaderWaits&) = delete;

  // The wake-ups, and the sets of the I/O thread and the idle reader over `socket`, which wait for
  // nothing of it until their role watches.
  Status open(int socket);

  // The socket's events that the set of `role` (Io or Idle) waits for; costs a system call only when
  // they differ from those last applied.
  void apply(ReaderRole role, std::uint32_t events) {
    if (of(role).applied != events) change(role, events);
  }

  void wake(ReaderRole role);
  // A wake-up that the role's own thread does not give itself while it reads here, and that nobody
  // gets while no thread reads idly.
  void nudge(ReaderRole role);

  // The calling thread reads as `role` until it leaves. The idle role enters before it first looks
  // for work, so that work queued after that look nudges it.
  void enter(ReaderRole role);
  void leave(ReaderRole role);

  // What ended a wait: the role's wake-up (taken now), the socket, or neither when the time ran out.
  struct Woken {
    bool wake = false;
    bool socket = false;
  };
  // The I/O thread or the idle reader waits on its set, at most `timeout_ms` (-1: no bound).
  Woken wait(ReaderRole role, int timeout_ms);
  // A caller waits for its wake-up and, with `events`, for the socket, at most `left`.
  Woken wait_caller(std::uint32_t events, std::chrono::nanoseconds left);

 private:
  struct Waiter {
    int wake = -1;
    int set = -1;
    std::uint32_t applied = 0;  // the events epoll has for the socket
  };
  void change(ReaderRole role, std::uint32_t events);
  Waiter& of(ReaderRole role) { return waiters_[static_cast<std::size_t>(role)]; }

  int socket_ = -1;
  std::array<Waiter, kReaderRoles> waiters_;
  std::atomic<bool> idle_in_{false};  // only spares a wake-up nobody waits for
};

}  // namespace vorel::transport
