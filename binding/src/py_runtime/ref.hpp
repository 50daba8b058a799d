// Owning handles for Python references, and the one C++ exception that says "a Python error is set".
#pragma once

#include <Python.h>

#include <utility>

#include "py_runtime/interpreter_lock.hpp"

namespace vorel::py {

// Holds one strong reference and drops it on scope exit; move-only, so a reference can be neither
// leaked nor released twice.
class Ref {
 public:
  Ref() = default;
  static Ref steal(PyObject* p) { return Ref(p); }
  static Ref borrow(PyObject* p) {
    Py_XINCREF(p);
    return Ref(p);
  }
  static Ref none() { return borrow(Py_None); }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { reset(); }

  PyObject* get() const { return p_; }
  PyObject* release() { return std::exchange(p_, nullptr); }
  Ref new_ref() const { return borrow(p_); }
  explicit operator bool() const { return p_ != nullptr; }
  // Letting go may run Python code (a __del__), on a thread the finalizing interpreter may end there.
  void reset() noexcept {
    PyObject* p = std::exchange(p_, nullptr);
    if (p) or_stay_out([p] { Py_DECREF(p); });
  }

 private:
  explicit Ref(PyObject* p) : p_(p) {}
  PyObject* p_ = nullptr;
};

// Clears the pending exception. Letting it go may let go of a traceback whose frames hold objects with
// finalizers: Python code, run where the finalizing interpreter may end the thread.
inline void clear_pending() noexcept {
  or_stay_out([] { PyErr_Clear(); });
}

// Thrown once a Python exception has been set; the entry point that catches it returns NULL or -1.
struct PythonError {};

[[noreturn]] inline void throw_pending() { throw PythonError{}; }

// Takes a new reference from an API call, turning NULL into PythonError.
inline Ref check(PyObject* p) {
  if (!p) throw_pending();
  return Ref::steal(p);
}
inline void check(int rc) {
  if (rc < 0) throw_pending();
}

}  // namespace vorel::py
