#include "callback/callback_slots.hpp"

#include <utility>

namespace vorel::py {

void CallbackSlots::set(std::size_t index, PyObject* callable) {
  Ref next = (callable && callable != Py_None) ? Ref::borrow(callable) : Ref();
  {
    std::lock_guard lock(mutex_);
    std::swap(slots_[index], next);
  }
  // The previous callable is released after the slot mutex: its finalizer may run Python code.
}

Ref CallbackSlots::get(std::size_t index) const {
  std::lock_guard lock(mutex_);
  return slots_[index].new_ref();
}

int CallbackSlots::traverse(visitproc visit, void* arg) const {
  std::lock_guard lock(mutex_);
  for (const Ref& slot : slots_) Py_VISIT(slot.get());
  return 0;
}

void CallbackSlots::clear() {
  std::array<Ref, kCallbackSlotCount> dropped;
  {
    std::lock_guard lock(mutex_);
    std::swap(slots_, dropped);
  }
}

}  // namespace vorel::py
