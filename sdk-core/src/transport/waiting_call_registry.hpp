// Pairs each gateway reply with the call that waits for it, by request identifier.
//
// The fate of every call is decided here, once:
//   - a waiting call gets exactly one result: its reply, the error of an unreadable reply, or
//     ConnectionClosed when the connection ends first;
//   - an abandoned call (its PendingReply dropped before the result came) is removed at once;
//   - a late reply (for a call whose caller stopped waiting) is logged and dropped, and never
//     disturbs anything else;
//   - a reply for an identifier nobody waits for is logged as a duplicate and dropped.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "util/error.hpp"

namespace vorel::transport {

// What a reply channel carries: the reply body, or why there is none.
using ReplyResult = Result<nlohmann::json>;

// What became of a reply handed to resolve_call.
enum class ReplyFate {
  Delivered,       // the waiting call has it
  LateDropped,     // its caller had stopped waiting: logged and dropped
  UnknownDropped,  // nobody registered that identifier (or it was answered already): logged and dropped
};

class WaitingCallRegistry;

// Lets a waiting caller read the line on its own thread, so that its reply wakes no other thread.
class ReplyDriver {
 public:
  virtual ~ReplyDriver() = default;
  // Reads and routes incoming texts on this thread until `ready()` holds or `until` passes; returns at
  // once when another caller reads already or the line has ended (the caller then waits as usual).
  virtual void drive_until(const std::function<bool()>& ready, std::chrono::steady_clock::time_point until) = 0;
  // Wakes the thread inside drive_until: a result reached its call from elsewhere.
  virtual void nudge() = 0;
};

namespace detail {
struct ReplySlot;
}

// The caller's end of one call. Dropping it before the result was taken abandons the call.
class PendingReply {
 public:
  PendingReply(PendingReply&& o) noexcept = default;
  PendingReply& operator=(PendingReply&& o) noexcept;
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply();

  const std::string& request_id() const { return id_; }

  // Blocks until the result arrives; the timeout error when `deadline` passes first. A result that
  // is already there is taken even with a zero deadline.
  ReplyResult wait_for(std::chrono::nanoseconds deadline);
  // The result if it has arrived, without waiting.
  std::optional<ReplyResult> try_take();
  // While waiting, read the line with `driver` when no other caller does.
  void drive_with(std::shared_ptr<ReplyDriver> driver) { driver_ = std::move(driver); }

 private:
  friend class WaitingCallRegistry;
  PendingReply(std::string id, std::shared_ptr<detail::ReplySlot> slot, std::weak_ptr<WaitingCallRegistry> registry);
  void abandon();

  std::string id_;
  std::shared_ptr<detail::ReplySlot> slot_;
  std::weak_ptr<WaitingCallRegistry> registry_;
  std::shared_ptr<ReplyDriver> driver_;
};

class WaitingCallRegistry : public std::enable_shared_from_this<WaitingCallRegistry> {
 public:
  static std::shared_ptr<WaitingCallRegistry> create();

  // Registers `id` before its text is sent. A second registration under a live identifier replaces
  // the first, whose waiter then ends at once with ConnectionClosed.
  PendingReply register_call(std::string id);
  // Takes back a registration whose text was never sent.
  void deregister_call(const std::string& id);
  // Hands a reply (or the error of an unreadable reply) to the call registered under `id`.
  ReplyFate resolve_call(const std::string& id, ReplyResult result);
  // The connection ended: every waiting call gets ConnectionClosed and leaves the registry.
  void cancel_outstanding_calls();

  // Calls still waiting for their result.
  std::size_t waiting_calls() const;

 private:
  friend class PendingReply;
  WaitingCallRegistry() = default;
  void abandon(const std::string& id, const std::shared_ptr<detail::ReplySlot>& slot);
  void remember_abandoned(const std::string& id);

  // Identifiers of abandoned calls are remembered (the latest few) so that their late replies are
  // told apart from stray ones in the log.
  static constexpr std::size_t kAbandonedMemory = 1024;

  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<detail::ReplySlot>> waiting_;
  std::deque<std::string> abandoned_order_;
  std::unordered_set<std::string> abandoned_;
};

// Debug rendering of a reply result for log lines; the body itself is not shown.
std::string reply_result_debug(const ReplyResult& r);

}  // namespace vorel::transport
