// A test-only module (never installed) that hands records of the class runtime to pytest: the
// trading Account and CustomReturnType as the logins and queries will make them, and a sample record
// with every field kind, settable attributes and a constructor table; and a fork made while other
// threads wait to take the interpreter lock back; and the two sides of the rule that nothing asks for
// the interpreter inside a C++ catch handler.
#include <Python.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "py_model/account.hpp"
#include "py_model/custom_return_type.hpp"
#include "py_model/enum_classes.hpp"
#include "py_runtime/arguments.hpp"
#include "py_runtime/record_class.hpp"
#include "testkit_module.hpp"

namespace testkit {

using Side = vorel::BSAction;

struct Leg {
  std::string code;
  std::int32_t n = 0;
};

struct Sample {
  std::string label;
  std::int32_t small = 0;
  std::int64_t big = 0;
  double ratio = 0;
  bool flag = false;
  Side side = Side::Buy;
  std::optional<std::string> note;
  std::optional<double> maybe_ratio;
  std::optional<bool> maybe_flag;
  Leg leg;
  std::vector<Leg> legs;
  std::optional<Leg> maybe_leg;
};

// The same kinds printed in the wrapped style.
struct Wrapped {
  std::optional<std::string> note;
  std::optional<double> value;
  std::optional<std::vector<Leg>> legs;
};

using vorel::rec::member;

constexpr auto description(vorel::wire::Tag<Leg>) {
  return vorel::rec::describe<Leg>("Leg", member<&Leg::code>("code"), member<&Leg::n>("n"));
}

constexpr auto description(vorel::wire::Tag<Sample>) {
  using S = Sample;
  return vorel::rec::describe<S>("Sample", member<&S::label>("label"), member<&S::small>("small"),
                                 member<&S::big>("big"), member<&S::ratio>("ratio"), member<&S::flag>("flag"),
                                 member<&S::side>("side"), member<&S::note>("note"),
                                 member<&S::maybe_ratio>("maybe_ratio"), member<&S::maybe_flag>("maybe_flag"),
                                 member<&S::leg>("leg"), member<&S::legs>("legs"), member<&S::maybe_leg>("maybe_leg"));
}

constexpr auto description(vorel::wire::Tag<Wrapped>) {
  return vorel::rec::describe<Wrapped>("Wrapped", member<&Wrapped::note>("note"), member<&Wrapped::value>("value"),
                                       member<&Wrapped::legs>("legs"))
      .wrapped();
}

}  // namespace testkit

namespace vorel::py {

template <>
struct RecordClass<testkit::Leg> {
  static constexpr const char* name = "Leg";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
};

namespace detail {
PyObject* sample_describe(PyObject* self, PyObject* args, PyObject* kwargs);
}

template <>
struct RecordClass<testkit::Sample> {
  using S = testkit::Sample;
  static constexpr const char* name = "Sample";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
  static constexpr bool settable = true;
  static constexpr FieldDoc docs[] = {{"small", "a 32-bit integer"}};
  static inline const Constructor<S> constructor{{
      param<&S::label>("label"),
      param<&S::small>("small"),
      param<&S::side>("side"),
      param<&S::note>("note"),
      param<&S::maybe_ratio>("maybe_ratio"),
  }};
  static inline const ArgumentSpec describe_spec{"Sample", "describe", {"prefix", "suffix"}, 1};
  static std::vector<PyMethodDef> methods() { return {method_def(describe_spec, detail::sample_describe)}; }
};

// A method as the service classes write theirs: bind, borrow self with the type test, convert.
inline PyObject* detail::sample_describe(PyObject* self, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&] {
    auto a = bind_arguments(RecordClass<testkit::Sample>::describe_spec, args, kwargs);
    ReadBorrow<testkit::Sample> me = borrow<testkit::Sample>(self);
    auto prefix = from_py_named<std::string>(a[0], "prefix");
    auto suffix = from_py_named<std::optional<std::string>>(a[1], "suffix");
    return to_py(prefix + me->label + suffix.value_or("")).release();
  });
}

template <>
struct RecordClass<testkit::Wrapped> {
  static constexpr const char* name = "Wrapped";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
  static constexpr bool settable = true;
};

}  // namespace vorel::py

namespace {

using namespace vorel::py;

const ArgumentSpec kAccountSpec{"", "account", {"name", "branch_no", "account", "account_type"}, 4};
const ArgumentSpec kResultSpec{"", "result", {"is_success", "message", "data"}, 1};
const ArgumentSpec kTextSpec{"", "error_result", {"text"}, 1};
const ArgumentSpec kValueSpec{"", "oxtp", {"value"}, 1};

PyObject* account(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&] {
    auto a = bind_arguments(kAccountSpec, args, kwargs);
    vorel::Account acc;
    acc.name = from_py_named<std::string>(a[0], "name");
    acc.branch_no = from_py_named<std::string>(a[1], "branch_no");
    acc.account = from_py_named<std::string>(a[2], "account");
    acc.account_type = from_py_named<std::string>(a[3], "account_type");
    return create_object(std::move(acc)).release();
  });
}

PyObject* result(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&] {
    auto a = bind_arguments(kResultSpec, args, kwargs);
    bool ok = from_py_named<bool>(a[0], "is_success");
    auto message = from_py_named<std::optional<std::string>>(a[1], "message");
    if (!ok) return failure_into_py(vorel::Error::message(message.value_or(""))).release();
    return success_into_py(a[2] ? Ref::borrow(a[2]) : Ref::none()).release();
  });
}

PyObject* accounts_result(PyObject*, PyObject*) {
  return guarded<PyObject*>(nullptr, [&] {
    std::vector<vorel::Account> accounts{{"6460", "26", "stock", "王小明"}, {"F000", "1234567", "futopt", "A \"B\""}};
    return result_into_py(vorel::Result<std::vector<vorel::Account>>(std::move(accounts))).release();
  });
}

PyObject* error_result(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&] {
    auto a = bind_arguments(kTextSpec, args, kwargs);
    auto text = from_py_named<std::string>(a[0], "text");
    return result_into_py(vorel::Result<vorel::Account>(vorel::Error::message(text))).release();
  });
}

PyObject* empty_result(PyObject*, PyObject*) {
  return guarded<PyObject*>(nullptr, [&] { return result_into_py(vorel::Status()).release(); });
}

PyObject* sample(PyObject*, PyObject*) {
  return guarded<PyObject*>(nullptr, [&] {
    testkit::Sample s;
    s.label = "x";
    s.small = 1;
    s.big = -2;
    s.ratio = 1;
    s.leg = {"L", 5};
    return create_object(std::move(s)).release();
  });
}

PyObject* wrapped(PyObject*, PyObject*) {
  return guarded<PyObject*>(nullptr, [&] { return create_object(testkit::Wrapped{}).release(); });
}

PyObject* oxtp(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&] {
    auto a = bind_arguments(kValueSpec, args, kwargs);
    auto v = from_py_named<std::int32_t>(a[0], "value");
    return enums::oxtp.create(static_cast<std::uint32_t>(v)).release();
  });
}

// Keeps the interpreter lock for `seconds` (every other thread that comes back from the SDK meanwhile
// waits for it), then forks with the lock still held: the child starts with those threads caught on
// their way back in.
PyObject* fork_holding_lock(PyObject*, PyObject* arg) {
  return guarded<PyObject*>(nullptr, [&] {
    const double seconds = PyFloat_AsDouble(arg);
    if (PyErr_Occurred()) throw_pending();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    Ref os = check(PyImport_ImportModule("os"));
    return check(PyObject_CallMethod(os.get(), "fork", nullptr)).release();
  });
}

// Lets a reference go inside a catch handler: the guard ends the process.
PyObject* let_go_inside_a_handler(PyObject*, PyObject*) {
  return guarded<PyObject*>(nullptr, [&] {
    try {
      throw std::runtime_error("being handled");
    } catch (const std::runtime_error&) {
      Ref list = check(PyList_New(0));
    }
    return Ref::none().release();
  });
}

// Lets a reference go in a destructor run by an exception on its way to a handler: allowed.
PyObject* let_go_while_unwinding(PyObject*, PyObject*) {
  return guarded<PyObject*>(nullptr, [&] {
    try {
      Ref list = check(PyList_New(0));
      throw std::runtime_error("in flight");
    } catch (const std::runtime_error&) {
    }
    return Ref::borrow(Py_True).release();
  });
}

// Ends an entry point with a C++ failure of the given kind, reported as the entry point reports any.
PyObject* fail_in_cpp(PyObject*, PyObject* arg) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    const std::string kind = from_py<std::string>(arg);
    if (kind == "memory") throw std::bad_alloc();
    if (kind == "internal") throw std::runtime_error("the engine broke");
    if (kind == "unknown") throw 7;
    throw PythonError{};  // with no Python error set
  });
}

PyMethodDef methods[] = {
    {"account", reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(account)), METH_VARARGS | METH_KEYWORDS, nullptr},
    {"result", reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(result)), METH_VARARGS | METH_KEYWORDS, nullptr},
    {"accounts_result", accounts_result, METH_NOARGS, nullptr},
    {"error_result", reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(error_result)), METH_VARARGS | METH_KEYWORDS,
     nullptr},
    {"empty_result", empty_result, METH_NOARGS, nullptr},
    {"sample", sample, METH_NOARGS, nullptr},
    {"wrapped", wrapped, METH_NOARGS, nullptr},
    {"oxtp", reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(oxtp)), METH_VARARGS | METH_KEYWORDS, nullptr},
    {"fork_holding_lock", fork_holding_lock, METH_O, nullptr},
    {"fail_in_cpp", fail_in_cpp, METH_O, nullptr},
    {"let_go_inside_a_handler", let_go_inside_a_handler, METH_NOARGS, nullptr},
    {"let_go_while_unwinding", let_go_while_unwinding, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_vorel_testkit", nullptr, 0, methods, nullptr, nullptr, nullptr, nullptr};

}  // namespace

PyMODINIT_FUNC PyInit__vorel_testkit() {
  return testkit::create_module(&module_def, [](PyObject* module) {
    register_class(module, class_cell<testkit::Sample>());
    register_class(module, enums::bs_action.cell);
  });
}
