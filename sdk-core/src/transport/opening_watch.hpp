// What may end a line's opening waits (TCP, TLS, upgrade) before their deadline.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

#include "transport/closing_lines.hpp"
#include "transport/transport_error.hpp"
#include "util/error.hpp"

namespace vorel::transport {

// Ends the opening waits of a line before their deadline: a cancel from any thread, or a failing check
// of the waiting thread's own (Ctrl-C). Both are looked at between slices of every opening wait.
class OpeningWatch {
 public:
  using Check = std::function<Status()>;
  static constexpr std::chrono::milliseconds kSlice{50};

  explicit OpeningWatch(Check check = {}) : check_(std::move(check)) {}
  OpeningWatch(const OpeningWatch&) = delete;
  OpeningWatch& operator=(const OpeningWatch&) = delete;

  void cancel() { cancelled_.store(true); }
  // A cancel came, or the process is ending (an opening line is then abandoned at once).
  bool cancelled() const { return cancelled_.load() || closing_lines::process_ending(); }
  // Whether a cancel came or the check failed, without asking the check.
  bool stopped() const { return failed_.has_value() || cancelled(); }
  // On the waiting thread: true once the wait is to end.
  bool ended() {
    if (failed_ || cancelled()) return true;
    if (!check_) return false;
    if (Status st = check_(); !st.ok()) failed_.emplace(std::move(st).error());
    return failed_.has_value();
  }
  // Why: the check's error, or the closed-connection error of a cancel.
  Error reason() const { return failed_ ? *failed_ : connection_closed_error(); }

 private:
  Check check_;
  std::atomic<bool> cancelled_{false};
  std::optional<Error> failed_;
};

}  // namespace vorel::transport
