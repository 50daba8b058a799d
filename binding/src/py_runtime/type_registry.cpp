#include "py_runtime/type_registry.hpp"

#include <pythread.h>

#include <algorithm>
#include <optional>

#include "py_runtime/errors.hpp"

namespace vorel::py {

// The PyType_Spec and the tables the type object refers to; the interpreter keeps pointers into them.
struct TypeCell::Storage {
  ClassSpec spec;
  std::string qualified_name;
  std::string doc;
  std::string renamed_name;  // see create_type
};

TypeCell::Storage& TypeCell::storage() {
  if (!storage_) {
    auto* s = new Storage{describe_(), {}, {}, {}};
    s->qualified_name = "builtins." + s->spec.name;
    if (!s->spec.text_signature.empty())
      s->doc = s->spec.name + s->spec.text_signature + "\n--\n\n" + s->spec.doc;
    else
      s->doc = s->spec.doc;
    if (!s->spec.getset.empty()) s->spec.getset.push_back(PyGetSetDef{nullptr, nullptr, nullptr, nullptr, nullptr});
    if (!s->spec.methods.empty()) s->spec.methods.push_back(PyMethodDef{nullptr, nullptr, 0, nullptr});
    storage_ = s;
  }
  return *storage_;
}

const std::string& TypeCell::name() { return storage().spec.name; }

const std::string& TypeCell::class_doc() {
  Storage& s = storage();
  if (s.doc.find('\0') != std::string::npos) raise(PyExc_ValueError, "class doc cannot contain nul bytes");
  return s.doc;
}

PyObject* no_constructor(PyTypeObject*, PyObject*, PyObject*) {
  CalledFromPython entered;
  PyErr_SetString(PyExc_TypeError, "No constructor defined");
  return nullptr;
}

PyObject* TypeCell::create_type() {
  Storage& s = storage();
  const std::string& doc = class_doc();
  std::vector<PyType_Slot> slots;
  slots.push_back({Py_tp_base, &PyBaseObject_Type});
  if (!doc.empty()) slots.push_back({Py_tp_doc, const_cast<char*>(doc.c_str())});
  bool has_new = false;
  for (const PyType_Slot& slot : s.spec.slots) {
    has_new = has_new || slot.slot == Py_tp_new;
    slots.push_back(slot);
  }
  // Without this, a heap type would silently inherit object.__new__.
  if (!has_new) slots.push_back({Py_tp_new, reinterpret_cast<void*>(no_constructor)});
  if (!s.spec.getset.empty()) slots.push_back({Py_tp_getset, s.spec.getset.data()});
  if (!s.spec.methods.empty()) slots.push_back({Py_tp_methods, s.spec.methods.data()});
  slots.push_back({0, nullptr});

  unsigned int flags = Py_TPFLAGS_DEFAULT | (s.spec.subclassable ? Py_TPFLAGS_BASETYPE : 0) | s.spec.extra_flags;
  PyType_Spec type_spec{s.qualified_name.c_str(), s.spec.basicsize, 0, flags, slots.data()};
  Ref type = check(PyType_FromSpec(&type_spec));
  if (s.spec.text_signature.empty()) return type.release();
  Ref signature = check(PyObject_GetAttrString(type.get(), "__text_signature__"));
  if (signature.get() != Py_None) return type.release();
  // Python 3.8 keeps a class doc without its leading signature, and a class's signature is read from that
  // doc alone. It strips only a signature under the class's own name: the class is made under another
  // name, then given its own, which the signature is read under from then on.
  s.renamed_name = s.qualified_name + "_";
  type_spec.name = s.renamed_name.c_str();
  type = check(PyType_FromSpec(&type_spec));
  Ref name = check(PyUnicode_FromString(s.spec.name.c_str()));
  Ref plain_doc = check(PyUnicode_FromString(s.spec.doc.c_str()));
  check(PyObject_SetAttrString(type.get(), "__name__", name.get()));
  check(PyObject_SetAttrString(type.get(), "__qualname__", name.get()));
  check(PyObject_SetAttrString(type.get(), "__doc__", plain_doc.get()));
  return type.release();
}

void TypeCell::add_class_attributes(PyObject* type) {
  Storage& s = storage();
  unsigned long me = PyThread_get_thread_ident();
  adding_threads_.push_back(me);
  struct Leave {
    std::vector<unsigned long>& threads;
    unsigned long me;
    ~Leave() {
      auto it = std::find(threads.begin(), threads.end(), me);
      if (it != threads.end()) threads.erase(it);
    }
  } leave{adding_threads_, me};

  std::vector<Ref> values;
  for (const ClassAttribute& attr : s.spec.class_attributes) {
    if (!ran_clean([&] { values.push_back(attr.make()); }))
      raise_chained(PyExc_RuntimeError, "An error occurred while initializing `" + s.spec.name + "." + attr.name + "`");
  }
  if (attributes_set_) return;  // another thread set them while a factory let it run
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (PyObject_SetAttrString(type, s.spec.class_attributes[i].name.c_str(), values[i].get()) < 0)
      raise_chained(PyExc_RuntimeError, "An error occurred while initializing `" + s.spec.name + ".__dict__`");
  }
  adding_threads_.clear();
  attributes_set_ = true;
}

PyTypeObject* TypeCell::get_or_create() {
  const bool ok = ran_clean([this] {
    if (!type_) {
      PyObject* made = create_type();
      if (type_)
        Py_DECREF(made);  // another thread stored one first
      else
        type_ = made;
    }
    if (!attributes_set_) {
      unsigned long me = PyThread_get_thread_ident();
      // A member factory asking for its own class while the members are being made.
      if (std::find(adding_threads_.begin(), adding_threads_.end(), me) == adding_threads_.end())
        add_class_attributes(type_);
    }
  });
  if (!ok) raise_chained(PyExc_RuntimeError, "An error occurred while initializing class " + name());
  return reinterpret_cast<PyTypeObject*>(type_);
}

PyTypeObject* TypeCell::get_or_fail() {
  PyTypeObject* type = nullptr;
  if (ran_clean([&] { type = get_or_create(); })) return type;
  or_stay_out([] { PyErr_PrintEx(0); });  // the hook that prints is Python code
  throw InternalFailure("failed to create type object for " + name());
}

void add_to_module(PyObject* module, const char* name, PyObject* value) {
  Ref all = Ref::steal(PyObject_GetAttrString(module, "__all__"));
  if (!all) {
    PyErr_Clear();
    all = check(PyList_New(0));
    check(PyObject_SetAttrString(module, "__all__", all.get()));
  }
  Ref text = check(PyUnicode_FromString(name));
  check(PyList_Append(all.get(), text.get()));
  check(PyObject_SetAttrString(module, name, value));
}

void register_class(PyObject* module, TypeCell& cell) {
  PyTypeObject* type = cell.get_or_create();
  add_to_module(module, cell.name().c_str(), reinterpret_cast<PyObject*>(type));
}

}  // namespace vorel::py
