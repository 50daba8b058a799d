// A test-only module that stands for another library: on the plain C API, with nothing of the SDK's
// runtime, it reports a failure of its own to a Python callable from inside its catch handler, as a C++
// library with a registered error hook, or a host that embeds Python, does; and it calls Python inside a
// frame that passes on what unwinds it after cleaning up, as C++ code that must not swallow a thread's
// end does (pybind11's function dispatcher among them).
#include <Python.h>
#include <cxxabi.h>
#include <unistd.h>

#include <stdexcept>

namespace {

PyObject* call_inside_a_handler(PyObject*, PyObject* callable) {
  try {
    throw std::runtime_error("another library's failure");
  } catch (const std::runtime_error&) {
    return PyObject_CallObject(callable, nullptr);
  }
}

// Its cleanup: says on standard error that an unwind passed through, without allocating or locking.
void passing_on() {
  static constexpr char kText[] = "_vorel_foreign_handler: passing an unwind on\n";
  (void)!::write(2, kText, sizeof kText - 1);
}

PyObject* call_passing_anything_on(PyObject*, PyObject* callable) {
  try {
    return PyObject_CallObject(callable, nullptr);
  } catch (...) {
    passing_on();
    throw;
  }
}

PyObject* call_passing_a_thread_end_on(PyObject*, PyObject* callable) {
  try {
    return PyObject_CallObject(callable, nullptr);
  } catch (abi::__forced_unwind&) {
    passing_on();
    throw;
  }
}

PyMethodDef methods[] = {
    {"call_inside_a_handler", call_inside_a_handler, METH_O, nullptr},
    {"call_passing_anything_on", call_passing_anything_on, METH_O, nullptr},
    {"call_passing_a_thread_end_on", call_passing_a_thread_end_on, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_vorel_foreign_handler", nullptr, 0, methods, nullptr, nullptr, nullptr, nullptr};

}  // namespace

PyMODINIT_FUNC PyInit__vorel_foreign_handler() { return PyModule_Create2(&module_def, 3); }
