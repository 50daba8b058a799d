// The init of a test-only module that registers classes of the runtime: each module registers its
// own, since type objects are not shared between modules.
#pragma once

#include <Python.h>

#include "py_runtime/errors.hpp"

namespace testkit {

// The new module, or nullptr with the Python error set when a class fails to register.
template <class RegisterClasses>
PyObject* create_module(PyModuleDef* def, RegisterClasses register_classes) {
  PyObject* module = PyModule_Create2(def, 3);
  if (!module) return nullptr;
  int rc = vorel::py::guarded(-1, [&] {
    register_classes(module);
    return 0;
  });
  if (rc < 0) {
    Py_DECREF(module);
    return nullptr;
  }
  return module;
}

}  // namespace testkit
