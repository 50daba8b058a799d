/*
 * Holds the out-of-line parts of the conversions: the strict bool reader and the sequence check
 * used by list conversions. Every attribute read or call that may run Python code is wrapped in
 * or_stay_out, and a failed lookup is cleared rather than propagated.
 */
#include "py_runtime/convert.hpp"

#include <cstring>

namespace vorel::py {
namespace {

// Returns false, with the pending error cleared, when the attribute is missing or is not a str; it
// is true only if the str equals one of `wanted` exactly.
bool attr_text_is(PyObject* obj, const char* attr, std::initializer_list<const char*> wanted) {
  Ref value = Ref::steal(or_stay_out([obj, attr] { return PyObject_GetAttrString(obj, attr); }));
  if (!value || !PyUnicode_Check(value.get())) {
    clear_pending();
    return false;
  }
  for (const char* w : wanted)
    if (PyUnicode_CompareWithASCIIString(value.get(), w) == 0) return true;
  return false;
}

}  // namespace

// Accepts only the two bool singletons, or a scalar whose type's __module__ is "numpy" and whose
// __name__ is "bool_" or "bool". Such a scalar is converted through its type's __bool__, and even
// then only a True or False result is taken, so 1 or 0 raise.
bool bool_from_py(PyObject* obj) {
  if (obj == Py_True) return true;
  if (obj == Py_False) return false;
  auto* type = reinterpret_cast<PyObject*>(Py_TYPE(obj));
  if (attr_text_is(type, "__module__", {"numpy"}) && attr_text_is(type, "__name__", {"bool_", "bool"})) {
    Ref method = Ref::steal(or_stay_out([type] { return PyObject_GetAttrString(type, "__bool__"); }));
    if (!method) {
      clear_pending();
      Ref type_text = check(or_stay_out([type] { return PyObject_Str(type); }));
      Ref text =
          check(PyUnicode_FromFormat("object of type '%U' does not define a '__bool__' conversion", type_text.get()));
      or_stay_out([&text] { PyErr_SetObject(PyExc_TypeError, text.get()); });
      throw_pending();
    }
    Ref result = check(or_stay_out([&method, obj] { return PyObject_CallFunctionObjArgs(method.get(), obj, nullptr); }));
    if (result.get() == Py_True) return true;
    if (result.get() == Py_False) return false;
    raise_conversion_error(result.get(), "PyBool");
  }
  raise_conversion_error(obj, "PyBool");
}

// A str is itself a sequence, so it is refused explicitly before the general check.
void check_sequence(PyObject* obj) {
  if (PyUnicode_Check(obj)) raise(PyExc_TypeError, "Can't extract `str` to `Vec`");
  if (!PySequence_Check(obj)) raise_conversion_error(obj, "Sequence");
}

}  // namespace vorel::py
