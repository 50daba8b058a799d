// Matching a call's positional and keyword arguments to a method's or constructor's parameters.
#pragma once

#include <Python.h>

#include <string>
#include <vector>

namespace vorel::py {

// Parameters of one method or constructor: all positional-or-keyword, the first `required` of them
// required, the rest defaulting to None.
struct ArgumentSpec {
  std::string class_name;  // "Stock"; empty for a module-level function
  std::string function;    // "place_order", or "__new__" for a constructor
  std::vector<std::string> params;
  std::size_t required = 0;

  // "Stock.place_order()" as the error texts print it.
  std::string printed_name() const;
  // "(account, py_order, unblock=None)", or "($self, ...)" for a method.
  std::string text_signature(bool with_self) const;
  // The method docstring: its name, its text signature and "\n--\n\n".
  std::string method_doc() const;
};

// A METH_VARARGS | METH_KEYWORDS method entry whose docstring is the method's text signature; the
// docstring is kept for the process.
PyMethodDef method_def(const ArgumentSpec& spec, PyCFunctionWithKeywords fn);

// One borrowed object per parameter, nullptr where an optional one was left out. Raises the
// interpreter's TypeError texts for too many, doubled, unknown or missing arguments.
std::vector<PyObject*> bind_arguments(const ArgumentSpec& spec, PyObject* args, PyObject* kwargs);

}  // namespace vorel::py
