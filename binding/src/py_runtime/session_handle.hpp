// How the trading classes reach the session core: each object holds a share of it. The methods
// themselves are made by the method adapter (py_runtime/method_adapter.hpp), which copies the arguments
// out of Python, releases the interpreter lock and only then lets the operation lock the session.
#pragma once

#include <Python.h>

#include <memory>

#include "py_runtime/record_class.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"

namespace vorel::py {

// What a Stock, Accounting (and the other trading objects) hold: a share of the one session core.
struct SessionHandle {
  std::shared_ptr<SdkCore> core;
};

// The share of the session core held by a Stock or Accounting object.
template <class Handle>
std::shared_ptr<SdkCore> core_of(PyObject* self) {
  return borrow<Handle>(self)->core;
}

}  // namespace vorel::py
