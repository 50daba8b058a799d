// An in-process channel between threads: many senders, one receiver. The receiver learns that the
// channel is closed once every sender is gone and nothing is left queued; a send fails once the receiver
// is gone. Receives block on a condition variable, never by polling. A channel belongs to the process
// that made it: in a forked child it is closed both ways, and its lock, which a thread that stayed with
// the parent may have held at the fork, is never taken there.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "util/process_owner.hpp"

namespace vorel {

enum class RecvStatus { Message, Timeout, Disconnected };

namespace detail {

template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable readable;
  std::condition_variable writable;
  std::deque<T> queue;
  std::size_t capacity = 0;  // 0: unbounded
  std::size_t senders = 1;
  bool receiver_alive = true;
  ProcessOwner owner;
};

// In a forked child the state is left as it is: its lock and its queued values are the parent's.
template <class T>
bool left_in_child(std::shared_ptr<ChannelState<T>>& state) {
  if (!state->owner.inherited()) return false;
  new std::shared_ptr<ChannelState<T>>(std::move(state));
  return true;
}

}  // namespace detail

template <class T>
class Sender;
template <class T>
class Receiver;
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity = 0);

template <class T>
class Sender {
 public:
  Sender() = default;
  Sender(const Sender& other) : state_(other.state_) {
    if (state_ && !state_->owner.inherited()) {
      std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
  }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { release(); }

  // Hands the value over; false when the receiver is gone (or this sender is empty), and the value is
  // dropped then. On a bounded channel this waits while the channel is full.
  bool send(T value) const {
    if (!state_ || state_->owner.inherited()) return false;
    std::unique_lock lock(state_->mutex);
    if (state_->capacity > 0)
      state_->writable.wait(lock, [&] { return !state_->receiver_alive || state_->queue.size() < state_->capacity; });
    if (!state_->receiver_alive) return false;
    state_->queue.push_back(std::move(value));
    lock.unlock();
    state_->readable.notify_one();
    return true;
  }

  explicit operator bool() const { return state_ != nullptr; }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(std::size_t capacity);
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  void release() {
    if (!state_ || detail::left_in_child(state_)) return;
    bool last;
    {
      std::lock_guard lock(state_->mutex);
      last = --state_->senders == 0;
    }
    // The last sender going wakes a receiver that would otherwise wait forever.
    if (last) state_->readable.notify_all();
    state_.reset();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~Receiver() { release(); }

  // Waits for the next value or for every sender to go.
  RecvStatus recv(T& out) { return into(out, blocking()); }

  // Waits up to `timeout` for the next value.
  template <class Rep, class Period>
  RecvStatus recv_for(T& out, std::chrono::duration<Rep, Period> timeout) {
    // wait_until with a far deadline overflows some clocks; clamp to a century.
    auto limit = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::hours(24 * 365 * 100));
    auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(timeout);
    if (wait > limit) wait = limit;
    return into(out, [&](std::unique_lock<std::mutex>& lock) {
      return state_->readable.wait_for(lock, wait, [&] { return has_news(); });
    });
  }

  // Never waits.
  RecvStatus try_recv(T& out) { return into(out, non_blocking()); }

  // The same as values: nullopt once every sender is gone and the queue is empty.
  std::optional<T> recv() {
    std::optional<T> value;
    receive(value, blocking());
    return value;
  }

  // Whether a recv would return at once (a value is queued, or no sender is left).
  bool ready() const {
    if (state_->owner.inherited()) return true;
    std::lock_guard lock(state_->mutex);
    return has_news();
  }

  // Never waits; nullopt when nothing is queued.
  std::optional<T> try_recv() {
    std::optional<T> value;
    receive(value, non_blocking());
    return value;
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(std::size_t capacity);
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  bool has_news() const { return !state_->queue.empty() || state_->senders == 0; }
  auto blocking() {
    return [this](std::unique_lock<std::mutex>& lock) {
      state_->readable.wait(lock, [&] { return has_news(); });
      return true;
    };
  }
  auto non_blocking() {
    return [this](std::unique_lock<std::mutex>&) { return has_news(); };
  }

  template <class Wait>
  RecvStatus into(T& out, Wait wait) {
    std::optional<T> value;
    auto status = receive(value, wait);
    if (value) out = std::move(*value);
    return status;
  }

  // `wait` runs under the lock and says whether there is news (a value, or no sender left).
  template <class Wait>
  RecvStatus receive(std::optional<T>& out, Wait wait) {
    if (!state_ || state_->owner.inherited()) return RecvStatus::Disconnected;
    std::unique_lock lock(state_->mutex);
    bool ready = wait(lock);
    if (!state_->queue.empty()) {
      out.emplace(std::move(state_->queue.front()));
      state_->queue.pop_front();
      lock.unlock();
      state_->writable.notify_one();
      return RecvStatus::Message;
    }
    if (ready && state_->senders == 0) return RecvStatus::Disconnected;
    return RecvStatus::Timeout;
  }

  void release() {
    if (!state_ || detail::left_in_child(state_)) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      dropped.swap(state_->queue);
    }
    // A bounded sender waiting for room learns that nobody will take its value.
    state_->writable.notify_all();
    // Undelivered values are destroyed outside the lock: their destructors may send elsewhere.
    state_.reset();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

// A new channel; capacity 0 makes it unbounded.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity) {
  auto state = std::make_shared<detail::ChannelState<T>>();
  state->capacity = capacity;
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace vorel
