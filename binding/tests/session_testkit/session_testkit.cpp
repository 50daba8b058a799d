// A test-only module: the market-data token client, pointed at a local HTTPS server. The SDK itself
// always posts to the fixed market-data host.
#include <Python.h>

#include <chrono>
#include <string>

#include "vorel/vorel_sdk/auth/realtime_token.hpp"

namespace {

PyObject* post_sdk_token(PyObject*, PyObject* args) {
  const char* base_url = nullptr;
  const char* payload = nullptr;
  double limit_seconds = 30.0;  // the exchange's own limit unless a test passes a shorter one
  if (!PyArg_ParseTuple(args, "ss|d", &base_url, &payload, &limit_seconds)) return nullptr;
  std::string url(base_url), body(payload);
  const auto limit = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(limit_seconds));
  vorel::Result<std::string> token = vorel::Error::message("");
  Py_BEGIN_ALLOW_THREADS token = vorel::auth::post_sdk_token(url, body, limit);
  Py_END_ALLOW_THREADS if (!token) {
    PyErr_SetString(PyExc_ValueError, token.error().text().c_str());
    return nullptr;
  }
  return PyUnicode_FromStringAndSize(token.value().data(), static_cast<Py_ssize_t>(token.value().size()));
}

PyMethodDef methods[] = {{"post_sdk_token", post_sdk_token, METH_VARARGS, nullptr}, {nullptr, nullptr, 0, nullptr}};
PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_vorel_session_testkit", nullptr, 0, methods, nullptr, nullptr, nullptr, nullptr};

}  // namespace

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__vorel_session_testkit() {
  return PyModule_Create2(&module_def, 3);
}
