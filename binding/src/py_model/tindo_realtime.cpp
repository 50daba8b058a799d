/*
 * Builds the class that hands Python code the real-time market-data service's fixed addresses. The
 * three module-private functions each return a new str built from a constant, and the type cell's
 * lambda puts them into the class spec as static, argument-free methods. The instance layout
 * carries one Py_ssize_t after the object header, but no method here reads it.
 */
#include "py_model/tindo_realtime.hpp"

#include "py_runtime/interpreter_lock.hpp"

namespace vorel::py {
namespace {

constexpr const char* kRestUrl = "https://api.tindo-realtime.com/marketdata";
constexpr const char* kWsNormalUrl = "wss://ws.tindo-realtime.com/marketdata";
constexpr const char* kWsSpeedUrl = "wss://ws-speed.tindo-realtime.com/marketdata";

PyObject* rest_url(PyObject*, PyObject*) {
  // The guard is created before any interpreter call, following the binding's pattern for
  // functions entered from Python.
  CalledFromPython entered;
  return PyUnicode_FromString(kRestUrl);
}
PyObject* ws_normal_url(PyObject*, PyObject*) {
  CalledFromPython entered;
  return PyUnicode_FromString(kWsNormalUrl);
}
PyObject* ws_speed_url(PyObject*, PyObject*) {
  CalledFromPython entered;
  return PyUnicode_FromString(kWsSpeedUrl);
}

}  // namespace

TypeCell tindo_realtime_class{[] {
  ClassSpec spec;
  spec.name = "TindoRealtime";
  // The object header plus one Py_ssize_t; instances are never created or read in this file.
  spec.basicsize = static_cast<int>(sizeof(PyObject) + sizeof(Py_ssize_t));
  // METH_STATIC makes each callable on the class itself; the "\n--\n\n" ending lets the
  // interpreter read "name()" as the text signature.
  spec.methods = {
      {"realtime_rest_url", rest_url, METH_STATIC | METH_NOARGS, "realtime_rest_url()\n--\n\n"},
      {"realtime_ws_normal_url", ws_normal_url, METH_STATIC | METH_NOARGS, "realtime_ws_normal_url()\n--\n\n"},
      {"realtime_ws_speed_url", ws_speed_url, METH_STATIC | METH_NOARGS, "realtime_ws_speed_url()\n--\n\n"},
  };
  return spec;
}};

}  // namespace vorel::py
