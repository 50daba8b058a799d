#include "transport/waiting_call_registry.hpp"

#include <condition_variable>
#include <utility>

#include "transport/transport_error.hpp"
#include "util/log.hpp"

namespace vorel::transport {

namespace {

constexpr std::string_view kTarget = "sdk_core::transport::waiting_call_registry";

std::string quoted_id(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

}  // namespace

namespace detail {

// One call's reply channel: at most one result travels through it.
struct ReplySlot {
  std::mutex mutex;
  std::condition_variable arrived;
  std::optional<ReplyResult> result;
  bool replaced = false;  // a later registration took the identifier over
  bool receiver_alive = true;
  bool taken = false;
  // Set while the caller reads the line itself: it waits there, not on `arrived`.
  std::shared_ptr<ReplyDriver> driving;
};

// Wakes the caller wherever it waits; `driving` was read under the slot's lock.
void wake(ReplySlot& slot, const std::shared_ptr<ReplyDriver>& driving) {
  if (driving)
    driving->nudge();
  else
    slot.arrived.notify_all();
}

// Puts the result into the slot; false when nobody waits there any more.
bool deliver(ReplySlot& slot, ReplyResult result) {
  std::shared_ptr<ReplyDriver> driving;
  {
    std::lock_guard lock(slot.mutex);
    if (!slot.receiver_alive) return false;
    slot.result.emplace(std::move(result));
    driving = slot.driving;
  }
  wake(slot, driving);
  return true;
}

}  // namespace detail

std::string reply_result_debug(const ReplyResult& r) {
  if (r.ok()) return "Ok(reply body)";
  const Error& e = r.error();
  if (is_connection_closed(e)) return "Err(ConnectionClosed)";
  if (is_timeout(e)) return "Err(Timeout)";
  if (e.sdk_error()) return "Err(Raw(" + e.debug() + "))";
  return "Err(" + e.debug() + ")";
}

// ---- PendingReply ----

PendingReply::PendingReply(std::string id, std::shared_ptr<detail::ReplySlot> slot,
                           std::weak_ptr<WaitingCallRegistry> registry)
    : id_(std::move(id)), slot_(std::move(slot)), registry_(std::move(registry)) {}

PendingReply& PendingReply::operator=(PendingReply&& o) noexcept {
  if (this != &o) {
    abandon();
    id_ = std::move(o.id_);
    slot_ = std::move(o.slot_);
    registry_ = std::move(o.registry_);
    driver_ = std::move(o.driver_);
  }
  return *this;
}

PendingReply::~PendingReply() { abandon(); }

ReplyResult PendingReply::wait_for(std::chrono::nanoseconds deadline) {
  if (!slot_) return connection_closed_error();
  // A very long deadline (the gateway's is about three years) must not overflow the clock.
  const auto century = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::hours(24 * 365 * 100));
  if (deadline > century) deadline = century;
  if (deadline < std::chrono::nanoseconds::zero()) deadline = std::chrono::nanoseconds::zero();
  const auto until = std::chrono::steady_clock::now() + deadline;
  std::unique_lock lock(slot_->mutex);
  if (slot_->taken) return connection_closed_error();
  auto arrived = [&] { return slot_->result.has_value() || slot_->replaced; };
  if (driver_ && !arrived() && deadline > std::chrono::nanoseconds::zero()) {
    slot_->driving = driver_;
    lock.unlock();
    driver_->drive_until(
        [&] {
          std::lock_guard held(slot_->mutex);
          return arrived();
        },
        until);
    lock.lock();
    slot_->driving.reset();
  }
  bool ready = slot_->arrived.wait_until(lock, until, arrived);
  if (!ready) return timeout_error();
  slot_->taken = true;
  if (slot_->result) return std::move(*slot_->result);
  // The identifier was registered again (only after the counter wrapped): this call can no longer
  // receive its reply.
  return connection_closed_error();
}

std::optional<ReplyResult> PendingReply::try_take() {
  if (!slot_) return std::nullopt;
  std::lock_guard lock(slot_->mutex);
  if (slot_->taken) return std::nullopt;
  if (slot_->result) {
    slot_->taken = true;
    return std::move(*slot_->result);
  }
  if (slot_->replaced) {
    slot_->taken = true;
    return ReplyResult(connection_closed_error());
  }
  return std::nullopt;
}

void PendingReply::abandon() {
  if (!slot_) return;
  bool taken = false;
  std::optional<ReplyResult> unclaimed;
  {
    std::lock_guard lock(slot_->mutex);
    slot_->receiver_alive = false;
    taken = slot_->taken;
    if (!taken && slot_->result) unclaimed = std::move(slot_->result);
  }
  if (unclaimed) {
    // The reply beat the caller's decision to stop waiting by a hair.
    log::warn(kTarget, "late reply for call " + quoted_id(id_) + ", its caller stopped waiting; dropped " +
                           reply_result_debug(*unclaimed));
  } else if (!taken) {
    if (auto registry = registry_.lock()) registry->abandon(id_, slot_);
  }
  slot_.reset();
}

// ---- WaitingCallRegistry ----

std::shared_ptr<WaitingCallRegistry> WaitingCallRegistry::create() {
  return std::shared_ptr<WaitingCallRegistry>(new WaitingCallRegistry());
}

PendingReply WaitingCallRegistry::register_call(std::string id) {
  auto slot = std::make_shared<detail::ReplySlot>();
  std::shared_ptr<detail::ReplySlot> replaced;
  {
    std::lock_guard lock(mutex_);
    auto& entry = waiting_[id];
    replaced = std::move(entry);
    entry = slot;
    abandoned_.erase(id);
    if (log::enabled(log::Level::Trace)) log::trace(kTarget, "registered " + quoted_id(id));
  }
  if (replaced) {
    std::shared_ptr<ReplyDriver> driving;
    {
      std::lock_guard lock(replaced->mutex);
      replaced->replaced = true;
      driving = replaced->driving;
    }
    detail::wake(*replaced, driving);
  }
  return PendingReply(std::move(id), std::move(slot), weak_from_this());
}

void WaitingCallRegistry::deregister_call(const std::string& id) {
  log::trace(kTarget, "Deregistering call");
  std::lock_guard lock(mutex_);
  waiting_.erase(id);
}

ReplyFate WaitingCallRegistry::resolve_call(const std::string& id, ReplyResult result) {
  const bool tracing = log::enabled(log::Level::Trace);
  if (tracing) log::trace(kTarget, "Resolving call: " + reply_result_debug(result));
  std::shared_ptr<detail::ReplySlot> slot;
  {
    std::lock_guard lock(mutex_);
    if (tracing) log::trace(kTarget, "response callid: " + quoted_id(id));
    auto it = waiting_.find(id);
    if (it == waiting_.end()) {
      if (abandoned_.erase(id) > 0) {
        log::warn(kTarget, "late reply for call " + quoted_id(id) + ", its caller stopped waiting; dropped " +
                               reply_result_debug(result));
        return ReplyFate::LateDropped;
      }
      log::warn(kTarget, "duplicate requestID, " + id + " " + reply_result_debug(result));
      return ReplyFate::UnknownDropped;
    }
    slot = std::move(it->second);
    waiting_.erase(it);
  }
  // The caller is woken with the registry free: should it take this thread's processor at once, its
  // next call still registers without waiting for this thread to run again.
  std::string rendered = reply_result_debug(result);
  if (!detail::deliver(*slot, std::move(result))) {
    log::warn(kTarget, "late reply for call " + quoted_id(id) + ", its caller stopped waiting; dropped " + rendered);
    return ReplyFate::LateDropped;
  }
  return ReplyFate::Delivered;
}

void WaitingCallRegistry::cancel_outstanding_calls() {
  log::trace(kTarget, "Cancelling outstanding method calls");
  std::lock_guard lock(mutex_);
  for (auto& [id, slot] : waiting_) {
    log::trace(kTarget, "Telling waiting method call " + quoted_id(id) + " that the connection closed");
    if (!detail::deliver(*slot, connection_closed_error()))
      log::trace(kTarget, "Couldn't send ConnectionClosed to waiting method call: " + quoted_id(id) +
                              " because its caller stopped waiting");
  }
  // Every call has its answer now; none is left behind for a later connection.
  waiting_.clear();
}

std::size_t WaitingCallRegistry::waiting_calls() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

void WaitingCallRegistry::abandon(const std::string& id, const std::shared_ptr<detail::ReplySlot>& slot) {
  std::lock_guard lock(mutex_);
  auto it = waiting_.find(id);
  if (it == waiting_.end() || it->second != slot) return;
  waiting_.erase(it);
  remember_abandoned(id);
}

void WaitingCallRegistry::remember_abandoned(const std::string& id) {
  if (!abandoned_.insert(id).second) return;
  abandoned_order_.push_back(id);
  while (abandoned_order_.size() > kAbandonedMemory) {
    abandoned_.erase(abandoned_order_.front());
    abandoned_order_.pop_front();
  }
}

}  // namespace vorel::transport
