// Conversion of field values between C++ and Python, and their place in the debug text. One
// Convert<T> per field kind; record and enumeration kinds are added by record_class.hpp and
// enum_class.hpp. Each C API call here that may run Python code (an __index__, an iterator, a collection
// that an allocation sets off) runs inside or_stay_out, since references of ours are alive below it.
//
//   Convert<T>::to_py(const T&) -> Ref           a new Python value (throws PythonError)
//   Convert<T>::into_py(T&&) -> Ref              the same, moving the value in
//   Convert<T>::from_py(PyObject*) -> T          a copy out of a Python value (throws PythonError)
//   Convert<T>::text(const TextStyle&, const T&, bool bare) -> std::string
//                                                the debug text; `bare` for a present optional
#pragma once

#include <Python.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "py_runtime/debug_text.hpp"
#include "py_runtime/errors.hpp"
#include "py_runtime/ref.hpp"

namespace vorel::py {

template <class T>
struct Convert;

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

template <class T>
Ref to_py(const T& v) {
  return Convert<T>::to_py(v);
}

template <class T>
Ref into_py(T&& v) {
  using U = std::remove_cvref_t<T>;
  if constexpr (requires { Convert<U>::into_py(std::move(v)); })
    return Convert<U>::into_py(std::move(v));
  else
    return Convert<U>::to_py(v);
}

template <class T>
T from_py(PyObject* obj) {
  return Convert<T>::from_py(obj);
}

// A conversion for a named argument or attribute: a TypeError gets the "argument '{name}': " prefix.
// `obj` nullptr means an optional argument left out.
template <class T>
T from_py_named(PyObject* obj, const char* name) {
  try {
    if constexpr (is_optional_v<T>) {
      if (!obj) return T{};
    }
    return Convert<T>::from_py(obj);
  } catch (const PythonError&) {
    // Prefixed once the handler has ended: the prefix runs Python code.
  }
  rethrow_as_argument_error(name);
}

template <>
struct Convert<std::string> {
  static Ref to_py(const std::string& v) {
    return check(PyUnicode_FromStringAndSize(v.data(), static_cast<Py_ssize_t>(v.size())));
  }
  static std::string from_py(PyObject* obj) {
    if (!PyUnicode_Check(obj)) raise_conversion_error(obj, "PyString");
    Ref bytes = check(PyUnicode_AsUTF8String(obj));
    char* data = nullptr;
    Py_ssize_t size = 0;
    check(PyBytes_AsStringAndSize(bytes.get(), &data, &size));
    return std::string(data, static_cast<std::size_t>(size));
  }
  static std::string text(const TextStyle&, const std::string& v, bool) { return text::quoted(v); }
};

// Integers: an int (bool included) or anything with __index__, range checked on every platform.
template <class I>
requires std::is_integral_v<I> && std::is_signed_v<I> &&(!std::is_same_v<I, bool>)struct Convert<I> {
  static Ref to_py(I v) { return check(PyLong_FromLongLong(v)); }
  static I from_py(PyObject* obj) {
    Ref index;
    if (!PyLong_Check(obj)) {
      index = check(or_stay_out([obj] { return PyNumber_Index(obj); }));
      obj = index.get();
    }
    long long v = PyLong_AsLongLong(obj);
    if (v == -1 && PyErr_Occurred()) throw_pending();
    if (v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max())
      raise(PyExc_OverflowError, "Python int too large to convert to C long");
    return static_cast<I>(v);
  }
  static std::string text(const TextStyle&, I v, bool) { return std::to_string(v); }
};

// Unsigned integers (the ping interval): a negative value is the interpreter's OverflowError.
template <class U>
requires std::is_integral_v<U> && std::is_unsigned_v<U> &&(!std::is_same_v<U, bool>)struct Convert<U> {
  static Ref to_py(U v) { return check(PyLong_FromUnsignedLongLong(v)); }
  static U from_py(PyObject* obj) {
    Ref index;
    if (!PyLong_Check(obj)) {
      index = check(or_stay_out([obj] { return PyNumber_Index(obj); }));
      obj = index.get();
    }
    unsigned long long v = PyLong_AsUnsignedLongLong(obj);
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw_pending();
    if (v > std::numeric_limits<U>::max()) raise(PyExc_OverflowError, "Python int too large to convert to C long");
    return static_cast<U>(v);
  }
  static std::string text(const TextStyle&, U v, bool) { return std::to_string(v); }
};

template <>
struct Convert<double> {
  static Ref to_py(double v) { return check(PyFloat_FromDouble(v)); }
  static double from_py(PyObject* obj) {
    double v = or_stay_out([obj] { return PyFloat_AsDouble(obj); });
    if (v == -1.0 && PyErr_Occurred()) throw_pending();
    return v;
  }
  static std::string text(const TextStyle&, double v, bool bare) {
    return bare ? text::float_short(v) : text::float_general(v);
  }
};

// Exactly True or False, or a numpy boolean scalar; the integers 0 and 1 are refused.
bool bool_from_py(PyObject* obj);

template <>
struct Convert<bool> {
  static Ref to_py(bool v) { return Ref::borrow(v ? Py_True : Py_False); }
  static bool from_py(PyObject* obj) { return bool_from_py(obj); }
  static std::string text(const TextStyle&, bool v, bool bare) {
    return bare ? (v ? "True" : "False") : (v ? "true" : "false");
  }
};

// None when absent; None given for an optional value means absent.
template <class T>
struct Convert<std::optional<T>> {
  static Ref to_py(const std::optional<T>& v) { return v ? Convert<T>::to_py(*v) : Ref::none(); }
  static Ref into_py(std::optional<T>&& v) { return v ? vorel::py::into_py(std::move(*v)) : Ref::none(); }
  static std::optional<T> from_py(PyObject* obj) {
    if (obj == Py_None) return std::nullopt;
    return Convert<T>::from_py(obj);
  }
  static std::string text(const TextStyle& s, const std::optional<T>& v, bool) {
    if (!v) return "None";
    if (s.optionals == OptionalStyle::Bare) return Convert<T>::text(s, *v, true);
    std::string inner = Convert<T>::text(s, *v, false);
    if (s.single_line) return "Some(" + inner + ")";
    return text::block("Some(", {std::move(inner)}, ")");
  }
};

// Raises unless `obj` may be read as a list: any sequence but a str.
void check_sequence(PyObject* obj);

// A list of values: a new list of new objects; taken from any sequence but a str.
template <class T>
struct Convert<std::vector<T>> {
  static Ref to_py(const std::vector<T>& v) { return into_py(std::vector<T>(v)); }
  static Ref into_py(std::vector<T>&& v) {
    Ref list = check(or_stay_out([&v] { return PyList_New(static_cast<Py_ssize_t>(v.size())); }));
    for (std::size_t i = 0; i < v.size(); ++i) {
      Ref item = vorel::py::into_py(std::move(v[i]));
      PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), item.release());  // steals
    }
    return list;
  }
  static std::vector<T> from_py(PyObject* obj) {
    check_sequence(obj);
    std::vector<T> out;
    // `__len__` is the object's own claim: it only sizes a first reservation, never a large one.
    constexpr Py_ssize_t kReserveLimit = 64;
    Py_ssize_t hint = or_stay_out([obj] { return PySequence_Size(obj); });
    if (hint < 0)
      clear_pending();
    else
      out.reserve(static_cast<std::size_t>(std::min(hint, kReserveLimit)));
    Ref iter = check(or_stay_out([obj] { return PyObject_GetIter(obj); }));
    while (PyObject* raw = or_stay_out([&iter] { return PyIter_Next(iter.get()); })) {
      Ref item = Ref::steal(raw);
      out.push_back(Convert<T>::from_py(item.get()));
    }
    if (PyErr_Occurred()) throw_pending();
    return out;
  }
  static std::string text(const TextStyle& s, const std::vector<T>& v, bool) {
    std::vector<std::string> rows;
    rows.reserve(v.size());
    for (const T& item : v) rows.push_back(Convert<T>::text(s, item, false));
    if (!s.single_line) return text::list_text(rows);
    std::string out = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i > 0) out += ", ";
      out += rows[i];
    }
    return out + "]";
  }
};

// A Python object held as it is (the data of a result): every read gives the same object.
template <>
struct Convert<Ref> {
  static Ref to_py(const Ref& v) { return v ? v.new_ref() : Ref::none(); }
  static Ref from_py(PyObject* obj) { return Ref::borrow(obj); }
};

}  // namespace vorel::py
