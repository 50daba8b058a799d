/*
 * Carries each reader role's waits to the kernel. Every role gets an eventfd wake-up; Io and Idle
 * also get an epoll set holding that wake-up and the socket. A thread-local table marks which
 * waits a role's thread is inside between enter and leave, so that nudge skips a wake-up the
 * thread would give itself.
 */
#include "transport/reader_waits.hpp"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vorel::transport {

namespace {

// Adds one to the eventfd counter; several signals before a drain merge into one wake-up.
void signal_fd(int fd) {
  std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(fd, &one, sizeof one);
}

// One read returns the counter and resets it to zero, consuming every signal so far; on an empty
// nonblocking counter the read just fails.
void drain_fd(int fd) {
  std::uint64_t count;
  [[maybe_unused]] auto n = ::read(fd, &count, sizeof count);
}

std::uint32_t epoll_events(std::uint32_t events) {
  std::uint32_t out = 0;
  if (events & kReadable) out |= EPOLLIN;
  if (events & kWritable) out |= EPOLLOUT;
  return out;
}

// The waits a thread reads in, per role, so that a wake-up it would give itself is skipped.
thread_local std::array<const ReaderWaits*, kReaderRoles> reading_here{};

}  // namespace

ReaderWaits::~ReaderWaits() {
  for (auto& w : waiters_)
    for (int fd : {w.wake, w.set})
      if (fd >= 0) ::close(fd);
}

Status ReaderWaits::open(int socket) {
  socket_ = socket;
  for (auto role : {ReaderRole::Io, ReaderRole::Idle, ReaderRole::Caller}) {
    Waiter& w = of(role);
    w.wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (role != ReaderRole::Caller) w.set = ::epoll_create1(EPOLL_CLOEXEC);
    if (w.wake < 0 || (role != ReaderRole::Caller && w.set < 0))
      return Error::io("could not create the I/O thread's wake-ups: " + std::string(std::strerror(errno)));
    if (w.set < 0) continue;
    epoll_event wake{EPOLLIN, {}};
    wake.data.fd = w.wake;
    // The socket joins with no events, so the set reports nothing for it until apply gives its
    // role some.
    epoll_event watched{0, {}};
    watched.data.fd = socket;
    if (::epoll_ctl(w.set, EPOLL_CTL_ADD, w.wake, &wake) != 0 ||
        ::epoll_ctl(w.set, EPOLL_CTL_ADD, socket, &watched) != 0)
      return Error::io("could not watch the socket: " + std::string(std::strerror(errno)));
  }
  return {};
}

void ReaderWaits::change(ReaderRole role, std::uint32_t events) {
  Waiter& w = of(role);
  epoll_event ev{epoll_events(events), {}};
  ev.data.fd = socket_;
  // applied changes only when the kernel accepted the change, so a failed call is retried by the
  // next apply.
  if (::epoll_ctl(w.set, EPOLL_CTL_MOD, socket_, &ev) == 0) w.applied = events;
}

void ReaderWaits::wake(ReaderRole role) { signal_fd(of(role).wake); }

void ReaderWaits::nudge(ReaderRole role) {
  if (reading_here[static_cast<std::size_t>(role)] == this) return;
  if (role == ReaderRole::Idle && !idle_in_.load()) return;
  wake(role);
}

void ReaderWaits::enter(ReaderRole role) {
  if (role == ReaderRole::Idle) idle_in_.store(true);
  reading_here[static_cast<std::size_t>(role)] = this;
}

void ReaderWaits::leave(ReaderRole role) {
  reading_here[static_cast<std::size_t>(role)] = nullptr;
  if (role == ReaderRole::Idle) idle_in_.store(false);
}

ReaderWaits::Woken ReaderWaits::wait(ReaderRole role, int timeout_ms) {
  const Waiter& w = of(role);
  epoll_event events[2];
  Woken woken;
  int n = ::epoll_wait(w.set, events, 2, timeout_ms);
  for (int i = 0; i < n; ++i) {
    if (events[i].data.fd == w.wake) {
      drain_fd(w.wake);
      woken.wake = true;
    } else {
      woken.socket = true;
    }
  }
  return woken;
}

ReaderWaits::Woken ReaderWaits::wait_caller(std::uint32_t events, std::chrono::nanoseconds left) {
  const int wake = of(ReaderRole::Caller).wake;
  auto ns = left.count();
  // 1,500,000,000 ns becomes {1, 500000000}.
  timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  // Without events the socket slot gets fd -1, which ppoll ignores, so only the wake-up or the
  // time limit ends the wait.
  pollfd fds[2] = {{wake, POLLIN, 0}, {events ? socket_ : -1, 0, 0}};
  if (events & kReadable) fds[1].events |= POLLIN;
  if (events & kWritable) fds[1].events |= POLLOUT;
  Woken woken;
  // A timeout or a failed ppoll reports neither the wake-up nor the socket.
  if (::ppoll(fds, 2, &ts, nullptr) <= 0) return woken;
  if (fds[0].revents) {
    drain_fd(wake);
    woken.wake = true;
  }
  woken.socket = fds[1].revents != 0;
  return woken;
}

}  // namespace vorel::transport
