// Python methods made from C++ functions: a method is its names list plus the function it calls.
//
//   method<StockHandle, stock::inventories>("inventories", {"account"}, "Check ...")
//
// The adapter binds the call's arguments to the names, converts each one to the function's parameter
// type (in signature order, the first failure naming its argument), takes the session core from `self`,
// releases the interpreter lock around the call and converts the result back. A trailing parameter
// that may be absent (std::optional, or a bool flag that defaults to false) is optional in Python, so
// the text signature comes from the function too. Functions that take no session (request makers)
// still check `self`. Functions that take the object's own record instead of the session (the
// callback setters) work on Python objects and keep the interpreter lock.
//
// A names list may also bind arguments that Python does not give or gives in another shape:
//
//   method<StockHandle, condition::query_by_guid>("get_condition_order_by_id", {"account", "guid", fixed()})
//   method<StockHandle, condition::place_contract_order>("single_condition", {..., one("condition"), ...})
//
// fixed(): the parameter gets its type's empty value (a stock look-up's absent futures/options market);
// one("x"): Python gives one item of the function's list parameter. Two rows of one class that call the
// same function tell their bindings apart by `Variant` (a second row without one fails at start-up).
//
// While the call waits for the gateway on the interpreter's main thread, it looks at pending signals
// every few tens of milliseconds: Ctrl-C ends the wait with KeyboardInterrupt and the call is abandoned.
//
// Per class, a Receiver<Handle> says how `self` leads to the session core:
//   template <> struct Receiver<StockHandle> {
//     static std::shared_ptr<SdkCore> core(PyObject* self);   // raises for an object of another class
//     static const Record& record(PyObject* self);            // only for functions taking the record
//   };
#pragma once

#include <Python.h>

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "py_runtime/arguments.hpp"
#include "py_runtime/convert.hpp"
#include "py_runtime/errors.hpp"
#include "py_runtime/interpreter_lock.hpp"
#include "py_runtime/ref.hpp"
#include "util/error.hpp"
#include "vorel/ws_connector.hpp"

namespace vorel {
class SdkCore;
}

namespace vorel::py {

template <class Handle>
struct Receiver;

// How a successful result reaches Python.
enum class Returns {
  Custom,        // CustomReturnType, also for failures
  ValueOrRaise,  // the value itself; a failure raises ValueError with the error's text
  Plain,         // the value itself (the function cannot fail)
  None,          // None (the function returns nothing)
};

// The Python side of a parameter: what is taken from Python and how it becomes the C++ argument.
template <class T>
struct PyArg {
  static constexpr bool optional = false;
  static T from(PyObject* obj, const char* name) { return from_py_named<T>(obj, name); }
};
template <class T>
struct PyArg<std::optional<T>> {
  static constexpr bool optional = true;
  static std::optional<T> from(PyObject* obj, const char* name) { return from_py_named<std::optional<T>>(obj, name); }
};
// A flag: None or left out means false.
template <>
struct PyArg<bool> {
  static constexpr bool optional = true;
  static bool from(PyObject* obj, const char* name) {
    return from_py_named<std::optional<bool>>(obj, name).value_or(false);
  }
};

// Whether the calling thread is the interpreter's main thread (the one that gets Ctrl-C), as it was when
// the module was imported; remember_main_thread() notes it then (throws PythonError).
void remember_main_thread();
bool on_main_thread();
// Runs the signal handlers that are due, with the interpreter lock taken for that moment only; a
// handler that raised fails the wait.
Status check_signals_between_waits();

// Runs `call` without the interpreter lock; on the main thread its waits look at pending signals.
template <class F>
auto run_released(F&& call) {
  std::optional<WaitCheckScope> signals;
  if (on_main_thread()) signals.emplace(check_signals_between_waits);
  using R = decltype(call());
  std::optional<R> out;
  {
    WithoutInterpreterLock unlocked;
    out.emplace(call());
  }
  // A signal handler that raised (KeyboardInterrupt) ended the wait: its exception is the answer.
  if (PyErr_Occurred()) throw_pending();
  return std::move(*out);
}

// A Python object passed as it is (borrowed for the call).
template <>
struct PyArg<PyObject*> {
  static constexpr bool optional = false;
  static PyObject* from(PyObject* obj, const char*) { return obj; }
};

// One entry of a method's names list.
struct Arg {
  enum class Kind { Python, Fixed, One };
  std::string name;
  Kind kind = Kind::Python;

  Arg(const char* python_name) : name(python_name) {}
  Arg(std::string python_name, Kind k) : name(std::move(python_name)), kind(k) {}
};

inline Arg fixed() { return {"", Arg::Kind::Fixed}; }
inline Arg one(const char* python_name) { return {python_name, Arg::Kind::One}; }

// The docstring of a method, as data: what follows the text signature. Empty: no docstring text.
struct MethodDoc {
  std::string_view summary;
  std::vector<std::string_view> args;  // "account ( Account ) : Ordering account", one per line
  std::string_view returns;
  std::string example;               // what follows "For example :"
  std::string_view indent = "    ";  // before each argument and the return
};

// "summary\n\nArgs:\n    ...\n\nReturn:\n    ...\n\nFor example :\n..."
std::string doc_text(const MethodDoc& doc);
// The example of a call whose result prints `data`.
std::string result_example(std::string_view data);

// One row of a method table.
struct MethodRow {
  ArgumentSpec spec;
  std::string doc;  // what follows the text signature
  PyCFunctionWithKeywords fn;
};

namespace detail {

enum class Target { None, Session, Record };

template <class F>
struct Signature;
template <class R, class... A>
struct Signature<R (*)(A...)> {
  static constexpr Target target = Target::None;
  using Args = std::tuple<std::decay_t<A>...>;
};
template <class R, class... A>
struct Signature<R (*)(SdkCore&, A...)> {
  static constexpr Target target = Target::Session;
  using Args = std::tuple<std::decay_t<A>...>;
};
template <class R, class Record, class... A>
struct Signature<R (*)(const Record&, A...)> {
  static constexpr Target target = Target::Record;
  using Args = std::tuple<std::decay_t<A>...>;
};

// Where each parameter of an adapted function comes from.
struct Binding {
  ArgumentSpec spec;            // the Python parameters
  std::vector<int> source;      // per function parameter: its Python parameter, -1 when fixed
  std::vector<Arg::Kind> kind;  // per function parameter
};

template <class T>
inline constexpr bool kIsList = false;
template <class T>
inline constexpr bool kIsList<std::vector<T>> = true;

template <class T>
T argument(const std::vector<PyObject*>& bound, const Binding& b, std::size_t i) {
  const int from = b.source[i];
  if (from < 0) return T{};
  const char* name = b.spec.params[static_cast<std::size_t>(from)].c_str();
  if constexpr (kIsList<T>)
    if (b.kind[i] == Arg::Kind::One) return T{PyArg<typename T::value_type>::from(bound[from], name)};
  return PyArg<T>::from(bound[from], name);
}

template <class Tuple>
Tuple convert_arguments(const std::vector<PyObject*>& bound, const Binding& b) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    // Braced initialisation keeps the conversions in signature order.
    return Tuple{argument<std::tuple_element_t<I, Tuple>>(bound, b, I)...};
  }
  (std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

// Whether each parameter may be left out in Python.
template <class Tuple>
constexpr auto optional_flags() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<bool, sizeof...(I)>{PyArg<std::tuple_element_t<I, Tuple>>::optional...};
  }
  (std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

// The binding of a names list to a function's parameters; fails when they do not match.
Binding bind_names(std::string class_name, std::string function, std::vector<Arg> args, std::span<const bool> optional);

template <Returns Style, class R>
Ref result_to_py(R&& result) {
  if constexpr (Style == Returns::Custom) {
    return result_into_py(std::forward<R>(result));
  } else if constexpr (Style == Returns::None) {
    return Ref::none();
  } else if constexpr (Style == Returns::ValueOrRaise) {
    if (!result) raise(PyExc_ValueError, result.error().text());
    return into_py(std::move(result).value());
  } else {
    return into_py(std::forward<R>(result));
  }
}

// The binding of each adapted function, set when its table row is made.
template <class Handle, auto Fn, int Variant>
inline const Binding* binding_of = nullptr;

template <class Handle, auto Fn, Returns Style, int Variant>
PyObject* trampoline(PyObject* self, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    using Sig = Signature<decltype(Fn)>;
    const Binding& binding = *binding_of<Handle, Fn, Variant>;
    std::vector<PyObject*> bound = bind_arguments(binding.spec, args, kwargs);
    if constexpr (Sig::target == Target::Record) {
      const auto& record = Receiver<Handle>::record(self);
      auto converted = convert_arguments<typename Sig::Args>(bound, binding);
      std::apply([&](auto&... a) { Fn(record, a...); }, converted);
      return Ref::none().release();
    } else {
      std::shared_ptr<SdkCore> core = Receiver<Handle>::core(self);
      auto converted = convert_arguments<typename Sig::Args>(bound, binding);
      auto result = run_released([&] {
        return std::apply(
            [&](auto&... a) {
              if constexpr (Sig::target == Target::Session)
                return Fn(*core, std::move(a)...);
              else
                return Fn(std::move(a)...);
            },
            converted);
      });
      return result_to_py<Style>(std::move(result)).release();
    }
  });
}

}  // namespace detail

// The table row of one method of the class of Handle.
template <class Handle, auto Fn, Returns Style = Returns::Custom, int Variant = 0>
MethodRow method(const char* class_name, const char* name, std::vector<Arg> args, std::string doc = {}) {
  using Args = typename detail::Signature<decltype(Fn)>::Args;
  static_assert(std::tuple_size_v<Args> < 16, "a method this long wants a record");
  static constexpr auto optional = detail::optional_flags<Args>();
  static const detail::Binding kept = detail::bind_names(class_name, name, std::move(args), optional);
  if (kept.spec.function != name)
    throw InternalFailure(kept.spec.printed_name() + " and " + name + " call one function: give one a variant");
  detail::binding_of<Handle, Fn, Variant> = &kept;
  return MethodRow{kept.spec, std::move(doc), &detail::trampoline<Handle, Fn, Style, Variant>};
}

// Entries for a type's method table (Py_tp_methods); names and docstrings are kept for the process.
std::vector<PyMethodDef> method_defs(const std::vector<MethodRow>& rows);

// Sets the rows as attributes of `type`, each a descriptor whose call checks `self` itself, so that a
// method called on an object of another class raises the class's own conversion error.
void install_methods(PyTypeObject* type, const std::vector<MethodRow>& rows);

}  // namespace vorel::py
