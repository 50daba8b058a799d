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

#include <memory>
#include <optional>
#include <string>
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

// Whether the calling thread is the interpreter's main thread (the one that gets Ctrl-C).
bool on_main_thread();
// Runs the signal handlers that are due, with the interpreter lock taken for that moment only; a
// handler that raised fails the wait.
Status check_signals_between_waits();

// A Python object passed as it is (borrowed for the call).
template <>
struct PyArg<PyObject*> {
  static constexpr bool optional = false;
  static PyObject* from(PyObject* obj, const char*) { return obj; }
};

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

// The number of leading parameters that are required: the ones before the trailing optional ones.
template <class Tuple>
constexpr std::size_t required_count() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    constexpr bool optional[] = {PyArg<std::tuple_element_t<I, Tuple>>::optional..., false};
    std::size_t required = sizeof...(I);
    while (required > 0 && optional[required - 1]) --required;
    return required;
  }
  (std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

template <class Tuple>
Tuple convert_arguments(const std::vector<PyObject*>& bound, const ArgumentSpec& spec) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    // Braced initialisation keeps the conversions in signature order.
    return Tuple{PyArg<std::tuple_element_t<I, Tuple>>::from(bound[I], spec.params[I].c_str())...};
  }
  (std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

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

// The argument description of each adapted function, set when its table row is made.
template <class Handle, auto Fn>
inline const ArgumentSpec* spec_of = nullptr;

template <class Handle, auto Fn, Returns Style>
PyObject* trampoline(PyObject* self, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    using Sig = Signature<decltype(Fn)>;
    const ArgumentSpec& spec = *spec_of<Handle, Fn>;
    std::vector<PyObject*> bound = bind_arguments(spec, args, kwargs);
    if constexpr (Sig::target == Target::Record) {
      const auto& record = Receiver<Handle>::record(self);
      auto converted = convert_arguments<typename Sig::Args>(bound, spec);
      std::apply([&](auto&... a) { Fn(record, a...); }, converted);
      return Ref::none().release();
    } else {
      std::shared_ptr<SdkCore> core = Receiver<Handle>::core(self);
      auto converted = convert_arguments<typename Sig::Args>(bound, spec);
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
template <class Handle, auto Fn, Returns Style = Returns::Custom>
MethodRow method(const char* class_name, const char* name, std::vector<std::string> params, std::string doc = {}) {
  using Args = typename detail::Signature<decltype(Fn)>::Args;
  static_assert(std::tuple_size_v<Args> < 16, "a method this long wants a record");
  MethodRow row{ArgumentSpec{class_name, name, std::move(params), detail::required_count<Args>()}, std::move(doc),
                &detail::trampoline<Handle, Fn, Style>};
  if (row.spec.params.size() != std::tuple_size_v<Args>)
    throw InternalFailure("the names of " + row.spec.printed_name() + " do not match its function");
  static const ArgumentSpec kept = row.spec;  // one row per function and class
  detail::spec_of<Handle, Fn> = &kept;
  return row;
}

// Entries for a type's method table (Py_tp_methods); names and docstrings are kept for the process.
std::vector<PyMethodDef> method_defs(const std::vector<MethodRow>& rows);

// Sets the rows as attributes of `type`, each a descriptor whose call checks `self` itself, so that a
// method called on an object of another class raises the class's own conversion error.
void install_methods(PyTypeObject* type, const std::vector<MethodRow>& rows);

}  // namespace vorel::py
