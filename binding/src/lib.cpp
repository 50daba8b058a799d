// The extension module's entry point.
//
//     # _vorel_qon, as Python would see it
//     __all__ = [...classes..., "version"]
//     def version() -> str: return "2.2.8"
#include <Python.h>

namespace {

constexpr const char* kVersion = "2.2.8";

PyObject* version(PyObject*, PyObject*) { return PyUnicode_FromString(kVersion); }

PyMethodDef version_def = {"version", version, METH_NOARGS, "version()\n--\n\n"};

int add_to_all(PyObject* module, const char* name, PyObject* value) {
  PyObject* all = PyObject_GetAttrString(module, "__all__");
  if (!all) {
    PyErr_Clear();
    all = PyList_New(0);
    if (!all) return -1;
    if (PyObject_SetAttrString(module, "__all__", all) < 0) {
      Py_DECREF(all);
      return -1;
    }
  }
  PyObject* text = PyUnicode_FromString(name);
  int rc = text ? PyList_Append(all, text) : -1;
  Py_XDECREF(text);
  Py_DECREF(all);
  if (rc < 0) return -1;
  return PyObject_SetAttrString(module, name, value);
}

int module_exec(PyObject* module) {
  PyObject* fn = PyCFunction_NewEx(&version_def, module, nullptr);
  if (!fn) return -1;
  int rc = add_to_all(module, "version", fn);
  Py_DECREF(fn);
  return rc;
}

PyModuleDef module_def = {PyModuleDef_HEAD_INIT, "_vorel_qon",
                          "Client SDK of the trading gateway.\nOrders, queries and pushes for stocks and "
                          "futures/options.\nStart with CoreSDK().",
                          0, nullptr, nullptr, nullptr, nullptr, nullptr};

bool initialised = false;

}  // namespace

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__vorel_qon() {
  if (initialised) {
    PyErr_SetString(PyExc_ImportError, "_vorel_qon can be initialised only once per interpreter process");
    return nullptr;
  }
  PyObject* module = PyModule_Create2(&module_def, 3);
  if (!module) return nullptr;
  if (module_exec(module) < 0) {
    Py_DECREF(module);
    return nullptr;
  }
  initialised = true;
  return module;
}
