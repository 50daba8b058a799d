// The generic instance: object header, the record held by value, and its borrow flag; the read and
// write guards over it; and the creation of a new instance from a record.
#pragma once

#include <Python.h>

#include <new>
#include <type_traits>
#include <utility>

#include "py_runtime/errors.hpp"
#include "py_runtime/ref.hpp"

namespace vorel::py {

template <class R>
struct Instance {
  PyObject_HEAD R record;
  // 0 free, n > 0 read borrows open, -1 one write borrow open. Changed only under the interpreter lock.
  Py_ssize_t borrow_flag;
};

template <class R>
Instance<R>* instance_of(PyObject* obj) {
  return reinterpret_cast<Instance<R>*>(obj);
}

// Shared access to the record while the guard lives.
template <class R>
class ReadBorrow {
 public:
  // The caller has already made sure `obj` is an instance holding an R.
  static ReadBorrow open(PyObject* obj) {
    Instance<R>* inst = instance_of<R>(obj);
    if (inst->borrow_flag == -1) raise(PyExc_RuntimeError, "Already mutably borrowed");
    ++inst->borrow_flag;
    return ReadBorrow(Ref::borrow(obj));
  }
  ReadBorrow(ReadBorrow&&) noexcept = default;
  ~ReadBorrow() {
    if (obj_) --instance_of<R>(obj_.get())->borrow_flag;
  }
  const R& operator*() const { return instance_of<R>(obj_.get())->record; }
  const R* operator->() const { return &**this; }

 private:
  explicit ReadBorrow(Ref obj) : obj_(std::move(obj)) {}
  Ref obj_;
};

// Exclusive access to the record while the guard lives.
template <class R>
class WriteBorrow {
 public:
  static WriteBorrow open(PyObject* obj) {
    Instance<R>* inst = instance_of<R>(obj);
    if (inst->borrow_flag != 0) raise(PyExc_RuntimeError, "Already borrowed");
    inst->borrow_flag = -1;
    return WriteBorrow(Ref::borrow(obj));
  }
  WriteBorrow(WriteBorrow&&) noexcept = default;
  ~WriteBorrow() {
    if (obj_) instance_of<R>(obj_.get())->borrow_flag = 0;
  }
  R& operator*() const { return instance_of<R>(obj_.get())->record; }
  R* operator->() const { return &**this; }

 private:
  explicit WriteBorrow(Ref obj) : obj_(std::move(obj)) {}
  Ref obj_;
};

// Allocates an instance of `type` and moves the record in; on failure the record is dropped and the
// pending Python exception (normally MemoryError) is raised.
template <class R>
Ref new_instance(PyTypeObject* type, R&& record) {
  static_assert(std::is_nothrow_move_constructible_v<R>);
  auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
  if (!alloc) alloc = PyType_GenericAlloc;
  // A collection that the allocation sets off may run finalizers: Python code.
  PyObject* obj = or_stay_out([alloc, type] { return alloc(type, 0); });
  if (!obj) {
    or_stay_out([] {
      if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
    });
    throw_pending();
  }
  Instance<R>* inst = instance_of<R>(obj);
  new (&inst->record) R(std::move(record));
  inst->borrow_flag = 0;
  return Ref::steal(obj);
}

// Drops the record, frees the object through its type's free slot and releases the type, as heap
// types must.
template <class R>
void dealloc_instance(PyObject* self) {
  CalledFromPython entered;
  PyTypeObject* type = Py_TYPE(self);
  instance_of<R>(self)->record.~R();
  auto free_fn = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  free_fn(self);
  Py_DECREF(type);
}

}  // namespace vorel::py
