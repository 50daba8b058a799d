// Python exceptions raised by the binding, and the guard that every entry point from Python runs in.
#pragma once

#include <Python.h>

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "py_runtime/ref.hpp"
#include "util/thread_end.hpp"

namespace vorel::py {

// A failure that is the system's own fault (a type object that cannot be made); reaches Python as an
// exception derived directly from BaseException so that `except Exception` does not swallow it.
struct InternalFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Sets the internal-failure exception with the given text.
void raise_internal_failure(const char* text) noexcept;

// Raises `type` with `text`, setting the pending exception (if any) as its __cause__.
[[noreturn]] void raise_chained(PyObject* type, const std::string& text);

[[noreturn]] void raise(PyObject* type, const std::string& text);

// TypeError "'{type of obj}' object cannot be converted to '{target}'".
[[noreturn]] void raise_conversion_error(PyObject* obj, std::string_view target);

// Prefixes a pending TypeError (exactly TypeError) with "argument '{name}': "; other errors pass.
[[noreturn]] void rethrow_as_argument_error(const char* name);

// Runs `f`; false, its Python error still pending, when it raised one. Whatever reports that error runs
// once this has returned, never inside the handler (see interpreter_lock.hpp).
template <class F>
bool ran_clean(F&& f) {
  try {
    f();
    return true;
  } catch (const PythonError&) {
    return false;
  }
}

// What an entry point failed with, kept as a value: it is reported once the handler has ended.
class EntryFailure {
 public:
  void python_error() noexcept { kind_ = Kind::Python; }
  void no_memory() noexcept { kind_ = Kind::NoMemory; }
  void internal(const char* text) noexcept {
    try {
      text_ = text;
      kind_ = Kind::Internal;
    } catch (...) {
      kind_ = Kind::NoMemory;
    }
  }
  // Sets the Python error that says it.
  void report() const noexcept;

 private:
  enum class Kind { Python, NoMemory, Internal } kind_ = Kind::Python;
  std::string text_;
};

// Runs `f` as an entry point from Python: a C++ exception never crosses into the interpreter. A thread
// that the finalizing interpreter ends inside `f` is parked where it asked for the lock (or_stay_out);
// one that unwinds this far all the same parks here, its frames below already unwound.
template <class Ret, class F>
Ret guarded(Ret failure, F&& f) noexcept {
  CalledFromPython entered;
  EntryFailure failed;
  try {
    return util::parking_on_thread_end<stay_out_of_interpreter>(f);
  } catch (const PythonError&) {
    failed.python_error();
  } catch (const std::bad_alloc&) {
    failed.no_memory();
  } catch (const std::exception& e) {
    failed.internal(e.what());
  } catch (...) {
    failed.internal("unknown C++ exception");
  }
  failed.report();
  return failure;
}

}  // namespace vorel::py
