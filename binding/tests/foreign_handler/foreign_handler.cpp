// A test-only module that stands for another library: on the plain C API, with nothing of the SDK's
// runtime, it reports a failure of its own to a Python callable from inside its catch handler, as a C++
// library with a registered error hook, or a host that embeds Python, does.
#include <Python.h>

#include <stdexcept>

namespace {

PyObject* call_inside_a_handler(PyObject*, PyObject* callable) {
  try {
    throw std::runtime_error("another library's failure");
  } catch (const std::runtime_error&) {
    return PyObject_CallObject(callable, nullptr);
  }
}

PyMethodDef methods[] = {
    {"call_inside_a_handler", call_inside_a_handler, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_vorel_foreign_handler", nullptr, 0, methods, nullptr, nullptr, nullptr, nullptr};

}  // namespace

PyMODINIT_FUNC PyInit__vorel_foreign_handler() { return PyModule_Create2(&module_def, 3); }
