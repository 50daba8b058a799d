// Python exceptions raised by the binding, and the guard that every entry point from Python runs in.
#pragma once

#include <Python.h>

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "py_runtime/ref.hpp"

namespace vorel::py {

// A failure that is the system's own fault (a type object that cannot be made); reaches Python as an
// exception derived directly from BaseException so that `except Exception` does not swallow it.
struct InternalFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Sets the internal-failure exception with the given text.
void raise_internal_failure(const char* text);

// Raises `type` with `text`, setting the pending exception (if any) as its __cause__.
[[noreturn]] void raise_chained(PyObject* type, const std::string& text);

[[noreturn]] void raise(PyObject* type, const std::string& text);

// TypeError "'{type of obj}' object cannot be converted to '{target}'".
[[noreturn]] void raise_conversion_error(PyObject* obj, std::string_view target);

// Prefixes a pending TypeError (exactly TypeError) with "argument '{name}': "; other errors pass.
[[noreturn]] void rethrow_as_argument_error(const char* name);

// Runs `f` as an entry point from Python: a C++ exception never crosses into the interpreter. A thread
// that the finalizing interpreter ends inside `f` is parked where it asked for the lock (or_stay_out);
// one that unwinds this far all the same parks here, its frames below already unwound.
template <class Ret, class F>
Ret guarded(Ret failure, F&& f) noexcept {
  try {
    return f();
  } catch (abi::__forced_unwind&) {
    stay_out_of_interpreter();
  } catch (const PythonError&) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const InternalFailure& e) {
    raise_internal_failure(e.what());
  } catch (const std::exception& e) {
    raise_internal_failure(e.what());
  } catch (...) {
    raise_internal_failure("unknown C++ exception");
  }
  return failure;
}

}  // namespace vorel::py
