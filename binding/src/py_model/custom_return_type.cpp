#include "py_model/custom_return_type.hpp"

namespace vorel::py {
namespace {

// str(data) as UTF-8; a lone surrogate becomes U+FFFD. A failing __str__ does not fail the text form.
std::string data_text(PyObject* data) {
  Ref text = Ref::steal(PyObject_Str(data));
  if (!text) {
    PyErr_WriteUnraisable(data);
    std::string fallback = "<unprintable object>";
    Ref type_name = Ref::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(data)), "__name__"));
    if (type_name && PyUnicode_Check(type_name.get())) {
      try {
        fallback = "<unprintable " + from_py<std::string>(type_name.get()) + " object>";
      } catch (const PythonError&) {
      }
    }
    PyErr_Clear();
    return fallback;
  }
  Ref bytes = check(PyUnicode_AsEncodedString(text.get(), "utf-8", "surrogatepass"));
  char* raw = nullptr;
  Py_ssize_t size = 0;
  check(PyBytes_AsStringAndSize(bytes.get(), &raw, &size));
  Ref clean = check(PyUnicode_DecodeUTF8(raw, size, "replace"));
  return from_py<std::string>(clean.get());
}

Ref make(bool ok, std::optional<std::string> message, Ref data) {
  return create_object(CustomReturn{ok, std::move(message), std::move(data)});
}

}  // namespace

std::string RecordClass<CustomReturn>::text(const CustomReturn& r) {
  std::string out = "Result {\n  is_success: ";
  out += r.is_success ? "True" : "False";
  out += ",\n  message: ";
  out += r.message ? *r.message : "None";
  out += ",\n  data: ";
  out += r.data ? data_text(r.data.get()) : "None";
  out += "\n}";
  return out;
}

Ref success_into_py(Ref data) { return make(true, std::nullopt, data ? std::move(data) : Ref::none()); }

Ref failure_into_py(const vorel::Error& error) { return make(false, error.text(), Ref::none()); }

}  // namespace vorel::py
