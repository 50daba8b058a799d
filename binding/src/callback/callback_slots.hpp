// The callables of one CoreSDK, one per push route and one for the session events, shared by its
// setters and its callback thread. The stored references are released only while the interpreter lock
// is held.
#pragma once

#include <Python.h>

#include <array>
#include <cstddef>
#include <mutex>

#include "py_runtime/ref.hpp"
#include "vorel/events/push_routes.hpp"

namespace vorel::py {

inline constexpr std::size_t kEventSlot = kPushKindCount;
inline constexpr std::size_t kCallbackSlotCount = kEventSlot + 1;

class CallbackSlots {
 public:
  // Replaces slot `index` with `callable` (None or nullptr empties it). The caller holds the interpreter lock.
  void set(std::size_t index, PyObject* callable);
  // A new reference to the slot's object, or an empty Ref. The caller holds the interpreter lock.
  Ref get(std::size_t index) const;
  // Garbage collection: visits the stored objects, and empties every slot to break a cycle. The
  // caller holds the interpreter lock.
  int traverse(visitproc visit, void* arg) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::array<Ref, kCallbackSlotCount> slots_;
};

}  // namespace vorel::py
