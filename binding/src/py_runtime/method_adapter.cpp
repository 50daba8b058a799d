/*
 * Puts the binding's methods on a class as descriptors of its own method_descriptor class, builds
 * plain PyMethodDef tables, and holds the helpers the adapters share: docstring text,
 * argument-name binding, main-thread detection and signal checks between waits. Rows, defs and
 * texts are copied into deques that live for the process, where appending never moves earlier
 * elements, so descriptors and tables may keep pointers into them. Read from the class, a
 * descriptor takes its first call argument as the target; read from an instance, it becomes a
 * built-in function bound to it. remember_main_thread has to run at import before on_main_thread
 * can answer.
 */
#include "py_runtime/method_adapter.hpp"

#include <atomic>
#include <deque>

#include "py_runtime/type_registry.hpp"

namespace vorel::py {

namespace {

// Kept for the process: method tables and descriptors point into them.
std::deque<std::string>& kept_texts() {
  static std::deque<std::string> texts;
  return texts;
}

std::deque<PyMethodDef>& kept_defs() {
  static std::deque<PyMethodDef> defs;
  return defs;
}

std::deque<MethodRow>& kept_rows() {
  static std::deque<MethodRow> rows;
  return rows;
}

PyMethodDef make_def(const MethodRow& row) {
  // A PyMethodDef holds raw char pointers, so the name and the docstring are copied into kept
  // texts first.
  const std::string& name = kept_texts().emplace_back(row.spec.function);
  const std::string& doc = kept_texts().emplace_back(row.spec.method_doc() + row.doc);
  // row.fn goes through a generic function pointer to PyCFunction; METH_VARARGS | METH_KEYWORDS
  // makes the interpreter pass it (self, args, kwargs).
  return {name.c_str(), reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(row.fn)),
          METH_VARARGS | METH_KEYWORDS, doc.c_str()};
}

// ---- the method descriptor of Stock and Accounting ----
//
// CPython's own method descriptor checks `self` before the method runs, with its own text; this one
// leaves the check to the method, which raises the class's conversion error.

struct MethodObject {
  PyObject_HEAD const MethodRow* row;
  PyMethodDef* def;
  PyObject* owner;  // the class; kept for the process
};

MethodObject* as_method(PyObject* self) { return reinterpret_cast<MethodObject*>(self); }

Ref text_ref(const std::string& text) {
  return check(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
}

PyObject* method_call(PyObject* self, PyObject* args, PyObject* kwargs) {
  CalledFromPython entered;
  MethodObject* m = as_method(self);
  // -1 with an error set when args is not a tuple.
  Py_ssize_t n = PyTuple_Size(args);
  if (n < 0) return nullptr;
  // With no argument there is no target: Class.method() raises this TypeError.
  if (n == 0) {
    PyErr_SetString(PyExc_TypeError, ("unbound method " + m->row->spec.printed_name() + " needs an argument").c_str());
    return nullptr;
  }
  PyObject* target = PyTuple_GetItem(args, 0);
  // For args (obj, 1, 2) the target is obj and rest is (1, 2); target stays borrowed from args,
  // which outlives the call.
  Ref rest = Ref::steal(PyTuple_GetSlice(args, 1, n));
  if (!rest) return nullptr;
  // The method checks the target's type itself and raises the class's conversion error.
  return m->row->fn(target, rest.get(), kwargs);
}

PyObject* method_get(PyObject* self, PyObject* obj, PyObject*) {
  CalledFromPython entered;
  // From the class (no instance, or None) the descriptor returns itself, so Class.method(obj, ...)
  // goes through method_call.
  if (!obj || obj == Py_None) {
    Py_INCREF(self);
    return self;
  }
  return PyCFunction_NewEx(as_method(self)->def, obj, nullptr);
}

PyObject* get_doc(PyObject* self, void*) {
  return guarded<PyObject*>(nullptr, [&] { return text_ref(as_method(self)->row->doc).release(); });
}
PyObject* get_text_signature(PyObject* self, void*) {
  return guarded<PyObject*>(nullptr,
                            [&] { return text_ref(as_method(self)->row->spec.text_signature(true)).release(); });
}
PyObject* get_name(PyObject* self, void*) {
  return guarded<PyObject*>(nullptr, [&] { return text_ref(as_method(self)->row->spec.function).release(); });
}
PyObject* get_qualname(PyObject* self, void*) {
  return guarded<PyObject*>(nullptr, [&] {
    const ArgumentSpec& spec = as_method(self)->row->spec;
    return text_ref(spec.class_name + "." + spec.function).release();
  });
}
PyObject* get_objclass(PyObject* self, void*) {
  // Only a reference count change, which cannot throw, so no guard is needed.
  CalledFromPython entered;
  PyObject* owner = as_method(self)->owner;
  Py_INCREF(owner);
  return owner;
}

void method_dealloc(PyObject* self) {
  CalledFromPython entered;
  PyTypeObject* type = Py_TYPE(self);
  auto free_fn = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  free_fn(self);
  Py_DECREF(type);
}

PyGetSetDef kMethodGetset[] = {
    {"__doc__", get_doc, nullptr, nullptr, nullptr},
    {"__text_signature__", get_text_signature, nullptr, nullptr, nullptr},
    {"__name__", get_name, nullptr, nullptr, nullptr},
    {"__qualname__", get_qualname, nullptr, nullptr, nullptr},
    {"__objclass__", get_objclass, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

TypeCell method_class{[] {
  ClassSpec spec;
  spec.name = "method_descriptor";
  spec.basicsize = static_cast<int>(sizeof(MethodObject));
  spec.slots = {{Py_tp_call, reinterpret_cast<void*>(method_call)},
                {Py_tp_descr_get, reinterpret_cast<void*>(method_get)},
                {Py_tp_dealloc, reinterpret_cast<void*>(method_dealloc)}};
  // Copies the entries up to the null-named sentinel.
  for (const PyGetSetDef* g = kMethodGetset; g->name; ++g) spec.getset.push_back(*g);
  return spec;
}};

}  // namespace

std::string doc_text(const MethodDoc& doc) {
  // An empty summary gives an empty docstring, with no Args or Return sections.
  if (doc.summary.empty()) return {};
  std::string out(doc.summary);
  out += "\n\nArgs:\n";
  for (std::string_view arg : doc.args) {
    out += doc.indent;
    out += arg;
    out += '\n';
  }
  out += "\nReturn:\n";
  out += doc.indent;
  out += doc.returns;
  out += "\n\nFor example :\n";
  out += doc.example;
  return out;
}

std::string result_example(std::string_view data) {
  // result_example("3") ends in "data: 3\n}".
  return "Result {\n  is_success: True,\n  message: None,\n  data: " + std::string(data) + "\n}";
}

namespace detail {

Binding bind_names(std::string class_name, std::string function, std::vector<Arg> args,
                   std::span<const bool> optional) {
  // kind records each argument's kind; source maps it to its Python parameter index, or -1 for a
  // Fixed one, which takes no parameter.
  Binding b{ArgumentSpec{std::move(class_name), std::move(function), {}, 0}, {}, {}};
  if (args.size() != optional.size())
    throw InternalFailure("the names of " + b.spec.printed_name() + " do not match its function");
  // Required: the Python parameters before the trailing ones that may be left out.
  std::vector<bool> may_leave_out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    b.kind.push_back(args[i].kind);
    if (args[i].kind == Arg::Kind::Fixed) {
      b.source.push_back(-1);
      continue;
    }
    b.source.push_back(static_cast<int>(b.spec.params.size()));
    b.spec.params.push_back(std::move(args[i].name));
    // An argument of kind One is never left out, whatever its optional flag says.
    may_leave_out.push_back(optional[i] && args[i].kind != Arg::Kind::One);
  }
  b.spec.required = may_leave_out.size();
  while (b.spec.required > 0 && may_leave_out[b.spec.required - 1]) --b.spec.required;
  return b;
}

}  // namespace detail

namespace {

// Worked out at import: found on first use, its Python code could park a thread that the finalizing
// interpreter ends inside a static's initialization, and every later caller would wait on that for ever.
std::atomic<unsigned long> main_thread_ident{0};

}  // namespace

void remember_main_thread() {
  Ref threading = check(PyImport_ImportModule("threading"));
  Ref main = check(PyObject_CallMethod(threading.get(), "main_thread", nullptr));
  Ref ident = check(PyObject_GetAttrString(main.get(), "ident"));
  // Failure returns (unsigned long)-1 with an error set, so the pending error alone tells it
  // apart.
  unsigned long value = PyLong_AsUnsignedLong(ident.get());
  if (PyErr_Occurred()) throw_pending();
  main_thread_ident.store(value, std::memory_order_relaxed);
}

bool on_main_thread() { return PyThread_get_thread_ident() == main_thread_ident.load(std::memory_order_relaxed); }

Status check_signals_between_waits() {
  PyGILState_STATE state{};
  // Once the interpreter is gone there is nothing to check, so the wait goes on as if no signal
  // came.
  if (!enter_interpreter([&] { state = PyGILState_Ensure(); })) return {};
  // A handler is Python code: it may drop the lock and meet the interpreter's end.
  int raised = or_stay_out([] { return PyErr_CheckSignals(); });
  PyGILState_Release(state);
  // The exception stays pending on this thread; the adapter raises it once the call has returned.
  if (raised != 0) return Error::message("interrupted");
  return {};
}

std::vector<PyMethodDef> method_defs(const std::vector<MethodRow>& rows) {
  std::vector<PyMethodDef> defs;
  for (const MethodRow& row : rows) defs.push_back(make_def(row));
  return defs;
}

void install_methods(PyTypeObject* type, const std::vector<MethodRow>& rows) {
  PyTypeObject* descriptor_type = method_class.get_or_fail();
  for (const MethodRow& row : rows) {
    // The row is copied so the descriptor's pointer stays valid after the caller's vector is gone.
    const MethodRow& kept = kept_rows().emplace_back(row);
    PyMethodDef& def = kept_defs().emplace_back(make_def(kept));
    // check throws on a failed allocation; descriptors put on the class for earlier rows stay
    // there.
    Ref descriptor = check(PyType_GenericAlloc(descriptor_type, 0));
    MethodObject* m = as_method(descriptor.get());
    m->row = &kept;
    m->def = &def;
    m->owner = reinterpret_cast<PyObject*>(type);
    // The class takes its own reference, so dropping descriptor at the end of the iteration leaves
    // the class holding it.
    check(PyObject_SetAttrString(reinterpret_cast<PyObject*>(type), row.spec.function.c_str(), descriptor.get()));
  }
}

}  // namespace vorel::py
