// An in-process channel between threads: many senders, one receiver. The receiver learns that the
// channel is closed once every sender is gone; a send fails once the receiver is gone. Receives block
// on a condition variable, never by polling.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vorel::transport {

enum class RecvStatus { Message, Timeout, Disconnected };

namespace detail {

template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable readable;
  std::condition_variable writable;
  std::deque<T> queue;
  std::size_t capacity = 0;  // 0: unbounded
  std::size_t senders = 0;
  bool receiver_alive = true;
};

}  // namespace detail

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) {}
  Sender(const Sender& o) : state_(o.state_) { attach(); }
  Sender(Sender&& o) noexcept : state_(std::move(o.state_)) {}
  Sender& operator=(Sender o) noexcept {
    std::swap(state_, o.state_);
    return *this;
  }
  ~Sender() { release(); }

  // Hands the value over; false when the receiver is gone (the value is dropped). On a bounded
  // channel this waits while the channel is full.
  bool send(T value) const {
    if (!state_) return false;
    std::unique_lock lock(state_->mutex);
    if (state_->capacity > 0)
      state_->writable.wait(lock,
                            [&] { return !state_->receiver_alive || state_->queue.size() < state_->capacity; });
    if (!state_->receiver_alive) return false;
    state_->queue.push_back(std::move(value));
    lock.unlock();
    state_->readable.notify_one();
    return true;
  }

 private:
  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  void release() {
    if (!state_) return;
    bool last = false;
    {
      std::lock_guard lock(state_->mutex);
      last = --state_->senders == 0;
    }
    if (last) state_->readable.notify_all();
    state_.reset();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& o) noexcept {
    if (this != &o) {
      close();
      state_ = std::move(o.state_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  // Waits up to `timeout` for the next value.
  template <class Rep, class Period>
  RecvStatus recv_for(T& out, std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock lock(state_->mutex);
    // wait_until with a far deadline overflows some clocks; clamp to a century.
    auto limit = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::hours(24 * 365 * 100));
    auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(timeout);
    if (wait > limit) wait = limit;
    bool ready = state_->readable.wait_for(lock, wait, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return take(lock, out, ready);
  }

  // Waits for the next value or for every sender to go.
  RecvStatus recv(T& out) {
    std::unique_lock lock(state_->mutex);
    state_->readable.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return take(lock, out, true);
  }

  RecvStatus try_recv(T& out) {
    std::unique_lock lock(state_->mutex);
    return take(lock, out, !state_->queue.empty() || state_->senders == 0);
  }

 private:
  RecvStatus take(std::unique_lock<std::mutex>& lock, T& out, bool ready) {
    if (!state_->queue.empty()) {
      out = std::move(state_->queue.front());
      state_->queue.pop_front();
      lock.unlock();
      state_->writable.notify_one();
      return RecvStatus::Message;
    }
    if (ready && state_->senders == 0) return RecvStatus::Disconnected;
    return RecvStatus::Timeout;
  }

  void close() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      state_->queue.clear();
    }
    state_->writable.notify_all();
    state_.reset();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

// A new channel; capacity 0 makes it unbounded.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity = 0) {
  auto state = std::make_shared<detail::ChannelState<T>>();
  state->capacity = capacity;
  state->senders = 1;
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace vorel::transport
