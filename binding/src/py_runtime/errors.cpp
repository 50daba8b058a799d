#include "py_runtime/errors.hpp"

namespace vorel::py {
namespace {

// The internal-failure class, made on first use and kept for the process.
PyObject* internal_failure_type() {
  static PyObject* type = nullptr;
  if (!type) type = PyErr_NewException("_vorel_qon.InternalFailure", PyExc_BaseException, nullptr);
  return type;
}

std::string type_qualname(PyObject* obj) {
  auto* type = reinterpret_cast<PyObject*>(Py_TYPE(obj));
  Ref name = Ref::steal(or_stay_out([type] { return PyObject_GetAttrString(type, "__qualname__"); }));
  if (name && PyUnicode_Check(name.get())) {
    Ref utf8 = Ref::steal(PyUnicode_AsUTF8String(name.get()));
    char* data = nullptr;
    Py_ssize_t size = 0;
    if (utf8 && PyBytes_AsStringAndSize(utf8.get(), &data, &size) == 0) return std::string(data, size);
  }
  clear_pending();
  return "<failed to extract type name>";
}

}  // namespace

// Setting an error may run Python code: under 3.8-3.11, inside a Python `except` block, the exception is
// made at once to chain it, an allocation that may set off a collection and its finalizers.
void raise_internal_failure(const char* text) noexcept {
  or_stay_out([text] {
    // Made on first use: a class creation, which may collect too.
    PyObject* type = internal_failure_type();
    if (type) PyErr_SetString(type, text);
  });
}

void EntryFailure::report() const noexcept {
  switch (kind_) {
    case Kind::Python:
      or_stay_out([] {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
      });
      break;
    case Kind::NoMemory: or_stay_out([] { PyErr_NoMemory(); }); break;
    case Kind::Internal: raise_internal_failure(text_.c_str()); break;
  }
}

void raise(PyObject* type, const std::string& text) {
  or_stay_out([type, &text] { PyErr_SetString(type, text.c_str()); });
  throw_pending();
}

void raise_chained(PyObject* type, const std::string& text) {
  PyObject *cause_type, *cause, *tb;
  PyErr_Fetch(&cause_type, &cause, &tb);
  // Normalizing may construct the cause: a class of the user's, whose __init__ is Python code.
  if (cause_type) or_stay_out([&] { PyErr_NormalizeException(&cause_type, &cause, &tb); });
  Ref type_ref = Ref::steal(cause_type), cause_ref = Ref::steal(cause), tb_ref = Ref::steal(tb);
  // Replacing the cause's traceback lets go of the one it had, and its frames.
  if (cause && tb) or_stay_out([cause, tb] { PyException_SetTraceback(cause, tb); });
  Ref exc = check(or_stay_out([&] { return PyObject_CallFunction(type, "s", text.c_str()); }));
  if (cause) PyException_SetCause(exc.get(), cause_ref.release());  // steals cause
  or_stay_out([type, &exc] { PyErr_SetObject(type, exc.get()); });
  throw_pending();
}

void raise_conversion_error(PyObject* obj, std::string_view target) {
  std::string text = "'";
  text.append(type_qualname(obj)).append("' object cannot be converted to '").append(target).append("'");
  raise(PyExc_TypeError, text);
}

void rethrow_as_argument_error(const char* name) {
  if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw_pending();
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  or_stay_out([&] { PyErr_NormalizeException(&type, &value, &tb); });
  Ref type_ref = Ref::steal(type), value_ref = Ref::steal(value), tb_ref = Ref::steal(tb);
  if (type != PyExc_TypeError || !value) {
    PyErr_Restore(type_ref.release(), value_ref.release(), tb_ref.release());
    throw_pending();
  }
  Ref message = check(or_stay_out([value] { return PyObject_Str(value); }));
  Ref text = check(PyUnicode_FromFormat("argument '%s': %U", name, message.get()));
  Ref exc = check(or_stay_out([&text] { return PyObject_CallFunctionObjArgs(PyExc_TypeError, text.get(), nullptr); }));
  if (PyObject* cause = PyException_GetCause(value)) PyException_SetCause(exc.get(), cause);
  or_stay_out([&exc] { PyErr_SetObject(PyExc_TypeError, exc.get()); });
  throw_pending();
}

}  // namespace vorel::py
