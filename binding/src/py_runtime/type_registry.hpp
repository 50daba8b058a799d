// One type object per class, made on first use by whichever code path asks first (module import,
// object creation, argument check) and kept for the process.
#pragma once

#include <Python.h>

#include <functional>
#include <string>
#include <vector>

#include "py_runtime/ref.hpp"

namespace vorel::py {

// A class attribute whose value is made when the class is first built (enumeration members).
struct ClassAttribute {
  std::string name;
  std::function<Ref()> make;  // throws PythonError
};

// What a class consists of. The getset and method tables are kept alive with the type.
struct ClassSpec {
  std::string name;            // bare class name; the type is made as "builtins." + name
  std::string doc;             // docstring text, usually empty
  std::string text_signature;  // "(a, b=None)" for a class with a constructor, else empty
  bool subclassable = false;
  unsigned int extra_flags = 0;  // Py_TPFLAGS_HAVE_GC for a class that holds Python objects
  int basicsize = sizeof(PyObject);
  std::vector<PyType_Slot> slots;  // the class's own slots; Py_tp_new falls back to "No constructor defined"
  std::vector<PyGetSetDef> getset;
  std::vector<PyMethodDef> methods;
  std::vector<ClassAttribute> class_attributes;
};

class TypeCell {
 public:
  explicit TypeCell(std::function<ClassSpec()> describe) : describe_(std::move(describe)) {}
  TypeCell(const TypeCell&) = delete;
  TypeCell& operator=(const TypeCell&) = delete;

  // The type object (borrowed; kept for the process), or PythonError with RuntimeError
  // "An error occurred while initializing class X" set.
  PyTypeObject* get_or_create();
  // The same, but a failure is printed to stderr and ends the operation as InternalFailure
  // "failed to create type object for X".
  PyTypeObject* get_or_fail();

  const std::string& name();
  // The composed docstring: name + text signature + "\n--\n\n" + doc, or just doc.
  const std::string& class_doc();

 private:
  struct Storage;
  Storage& storage();
  PyObject* create_type();
  void add_class_attributes(PyObject* type);

  std::function<ClassSpec()> describe_;
  Storage* storage_ = nullptr;  // made once, never freed: the type points into it
  PyObject* type_ = nullptr;
  bool attributes_set_ = false;
  std::vector<unsigned long> adding_threads_;
};

// Calling a class without constructor: TypeError "No constructor defined".
PyObject* no_constructor(PyTypeObject*, PyObject*, PyObject*);

// Gets (building if needed) the class and adds it to `module` and its `__all__`.
void register_class(PyObject* module, TypeCell& cell);
// Appends `name` to the module's `__all__` (made on first use) and sets the attribute.
void add_to_module(PyObject* module, const char* name, PyObject* value);

}  // namespace vorel::py
