/*
 * Matches a call's arguments to an ArgumentSpec and reproduces the interpreter's TypeError
 * wording. bind_arguments fills positional slots first, then keyword slots by name, and finally
 * checks the required prefix. method_def keeps each method's name and docstring in
 * process-lifetime storage, because a PyMethodDef holds only raw pointers to them.
 */
#include "py_runtime/arguments.hpp"

#include <deque>

#include "py_runtime/errors.hpp"

namespace vorel::py {
namespace {

// Copies the UTF-8 bytes out before the temporary bytes object is released; embedded NULs are kept
// because the size is passed.
std::string utf8(PyObject* text) {
  Ref bytes = check(PyUnicode_AsUTF8String(text));
  char* data = nullptr;
  Py_ssize_t size = 0;
  check(PyBytes_AsStringAndSize(bytes.get(), &data, &size));
  return std::string(data, size);
}

// Joins names the way the interpreter lists missing arguments, for example 'a' and 'b', or 'a',
// 'b', and 'c'.
std::string quoted_list(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += names.size() == 2 ? " and " : (i + 1 == names.size() ? ", and " : ", ");
    out += "'" + names[i] + "'";
  }
  return out;
}

}  // namespace

std::string ArgumentSpec::printed_name() const {
  return (class_name.empty() ? function : class_name + "." + function) + "()";
}

// With params {account, py_order, unblock}, required 2 and with_self, this gives "($self, account,
// py_order, unblock=None)".
std::string ArgumentSpec::text_signature(bool with_self) const {
  std::string out = "(";
  if (with_self) out += params.empty() ? "$self" : "$self, ";
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i > 0) out += ", ";
    out += params[i];
    if (i >= required) out += "=None";
  }
  return out + ")";
}

std::string ArgumentSpec::method_doc() const { return function + text_signature(true) + "\n--\n\n"; }

// A deque keeps existing elements in place when it grows at the end, so earlier c_str pointers
// stay valid; a vector could reallocate and leave them dangling.
PyMethodDef method_def(const ArgumentSpec& spec, PyCFunctionWithKeywords fn) {
  // Method tables refer to their names and docstrings for as long as the type lives.
  static std::deque<std::string> texts;
  const std::string& name = texts.emplace_back(spec.function);
  const std::string& doc = texts.emplace_back(spec.method_doc());
  return {name.c_str(), reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(fn)), METH_VARARGS | METH_KEYWORDS,
          doc.c_str()};
}

std::vector<PyObject*> bind_arguments(const ArgumentSpec& spec, PyObject* args, PyObject* kwargs) {
  std::vector<PyObject*> bound(spec.params.size(), nullptr);
  Py_ssize_t given = args ? PyTuple_Size(args) : 0;
  if (given < 0) throw_pending();
  // For example, with required 2 of 3 params and 4 given: "Stock.place_order() takes from 2 to 3
  // positional arguments but 4 were given".
  if (static_cast<std::size_t>(given) > spec.params.size()) {
    std::string text = spec.printed_name() + " takes ";
    if (spec.required == spec.params.size())
      text += std::to_string(spec.params.size());
    else
      text += "from " + std::to_string(spec.required) + " to " + std::to_string(spec.params.size());
    text += " positional arguments but " + std::to_string(given) + (given == 1 ? " was" : " were") + " given";
    raise(PyExc_TypeError, text);
  }
  // PyTuple_GetItem returns borrowed references, which stay valid only while the caller keeps args
  // alive.
  for (Py_ssize_t i = 0; i < given; ++i) bound[i] = PyTuple_GetItem(args, i);

  if (kwargs) {
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    while (PyDict_Next(kwargs, &pos, &key, &value)) {
      // A non-str key becomes an empty name, which normally matches no parameter and so raises the
      // unexpected-keyword error.
      std::string name = PyUnicode_Check(key) ? utf8(key) : std::string();
      std::size_t index = 0;
      while (index < spec.params.size() && spec.params[index] != name) ++index;
      if (index == spec.params.size())
        raise(PyExc_TypeError, spec.printed_name() + " got an unexpected keyword argument '" + name + "'");
      // This catches a keyword that names a parameter already filled positionally.
      if (bound[index])
        raise(PyExc_TypeError, spec.printed_name() + " got multiple values for argument '" + name + "'");
      bound[index] = value;
    }
  }

  std::vector<std::string> missing;
  // Only the first `required` slots are checked; a left-out optional slot stays nullptr, which
  // from_py_named reads as absent.
  for (std::size_t i = 0; i < spec.required; ++i)
    if (!bound[i]) missing.push_back(spec.params[i]);
  if (!missing.empty())
    raise(PyExc_TypeError, spec.printed_name() + " missing " + std::to_string(missing.size()) +
                               " required positional " + (missing.size() == 1 ? "argument" : "arguments") + ": " +
                               quoted_list(missing));
  return bound;
}

}  // namespace vorel::py
