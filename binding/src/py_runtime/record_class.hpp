// Record classes: a Python class per C++ record. A record described in the core (vorel/models/utils/
// record.hpp) takes its attribute names, getters, text and text heading from that description; its
// RecordClass<R> adds only what is Python's own:
//
//   template <>
//   struct RecordClass<models::stock::FilledData> {
//     static constexpr const char* name = "FilledData";      // the Python class name
//     static constexpr const char* doc = "";                  // class docstring text
//     static constexpr TextForm text_form = TextForm::Debug;  // repr/str = multi-line debug text; None: default
//     static constexpr bool settable = false;                 // true: every attribute has a setter
//     static constexpr FieldDoc docs[] = {{"date", "日期"}};   // optional attribute docstrings
//     static constexpr bool attributes_in_wire_order = true;  // optional: attributes in array order
//   };
//
// Optional members of the table:
//   view             a description of R shown in Python instead of R's own (Account: the name first),
//                      static constexpr auto view = rec::description_of<vorel::Account>().led_by("name");
//   body()           a user-built body shown through its writer table (the stock Order): the table's
//                    named rows are the text and the class has no attributes
//   constructor      a parameter table; it also gives the text signature:
//                      static inline const Constructor<R> constructor{{
//                          param<&R::buy_sell>("buy_sell"),   // required: plain member
//                          param<&R::price>("price"),         // std::optional member: =None
//                      }, &fill_date_and_market /* optional finish(R&) */};
//   subclassable     true only for CoreSDK
//   methods()        std::vector<PyMethodDef>, entries made by method_def(ArgumentSpec, fn)
//   text(const R&)   with TextForm::Custom, a hand-made text form (CustomReturnType)
//   repr_text(const R&)  a repr() that differs from str() (Equity's indented JSON)
//
// Field kinds: std::string, signed and unsigned integers, double, bool, enumerations tied by
// EnumClassOf<E> (enum_class.hpp), other records, std::optional<> and std::vector<> of any of them,
// and a held Python object (Ref; read only, never printed).
// Then to_py(record), into_py(std::move(records)), from_py<R>(obj), borrow<R>(obj) and
// debug_text(record) work for R, and R may be a field of another record.
#pragma once

#include <Python.h>

#include <algorithm>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "py_runtime/arguments.hpp"
#include "py_runtime/convert.hpp"
#include "py_runtime/debug_text.hpp"
#include "py_runtime/errors.hpp"
#include "py_runtime/instance.hpp"
#include "py_runtime/type_registry.hpp"

namespace vorel::py {

template <class R>
struct RecordClass;

template <class R>
concept BoundRecord = requires {
  RecordClass<R>::name;
};

enum class TextForm { None, Debug, Custom };  // Custom: RecordClass<R>::text(const R&) -> std::string

template <auto M>
struct MemberOf;
template <class R, class T, T R::*M>
struct MemberOf<M> {
  using Record = R;
  using Type = T;
};

// One attribute (or one line of the debug text) of a record class.
template <class R>
struct Field {
  const char* name;
  const char* doc;
  getter get;
  setter set;  // nullptr: read-only
};

// The docstring of one attribute of a described record.
struct FieldDoc {
  std::string_view name;
  const char* doc;
};

// One constructor parameter, stored into a member of the record being built.
template <class R>
struct Param {
  const char* name;
  bool optional;  // defaults to None
  void (*assign)(R&, PyObject*, const char* name);
};

template <class R>
struct Constructor {
  std::vector<Param<R>> params;  // in signature order: required ones first
  void (*finish)(R&) = nullptr;  // fills what no parameter gives (dates, fixed codes)
};

template <BoundRecord R>
TypeCell& class_cell();

// The type of R, made on first use; a failure ends the operation as an internal failure.
template <BoundRecord R>
PyTypeObject* record_type() {
  return class_cell<R>().get_or_fail();
}

template <BoundRecord R>
bool is_instance(PyObject* obj) {
  PyTypeObject* type = record_type<R>();
  return Py_TYPE(obj) == type || PyType_IsSubtype(Py_TYPE(obj), type);
}

// A read borrow after the type test of R's class.
template <BoundRecord R>
ReadBorrow<R> borrow(PyObject* obj) {
  if (!is_instance<R>(obj)) raise_conversion_error(obj, RecordClass<R>::name);
  return ReadBorrow<R>::open(obj);
}

template <BoundRecord R>
WriteBorrow<R> borrow_mut(PyObject* obj) {
  if (!is_instance<R>(obj)) raise_conversion_error(obj, RecordClass<R>::name);
  return WriteBorrow<R>::open(obj);
}

// A new object of R's class owning `record`.
template <BoundRecord R>
Ref create_object(R&& record) {
  return new_instance(record_type<R>(), std::move(record));
}

template <BoundRecord R>
std::string record_text(TextStyle s, const R& r);

// The multi-line debug text of a record.
template <BoundRecord R>
std::string debug_text(const R& r) {
  return record_text(TextStyle{}, r);
}

template <BoundRecord R>
struct Convert<R> {
  static Ref to_py(const R& v) { return create_object(R(v)); }
  static Ref into_py(R&& v) { return create_object(std::move(v)); }
  static R from_py(PyObject* obj) { return R(*borrow<R>(obj)); }
  static std::string text(TextStyle s, const R& v, bool bare) {
    s.single_line = s.single_line || bare;
    return record_text(s, v);
  }
};

namespace detail {

template <auto M>
PyObject* get_member(PyObject* self, void*) {
  using R = typename MemberOf<M>::Record;
  return guarded<PyObject*>(nullptr, [&] {
    ReadBorrow<R> b = ReadBorrow<R>::open(self);
    return to_py((*b).*M).release();
  });
}

template <auto M>
int set_member(PyObject* self, PyObject* value, void* closure) {
  using R = typename MemberOf<M>::Record;
  using T = typename MemberOf<M>::Type;
  return guarded(-1, [&] {
    if (!value) raise(PyExc_AttributeError, "can't delete attribute");
    T converted = from_py_named<T>(value, static_cast<const Field<R>*>(closure)->name);
    WriteBorrow<R> b = borrow_mut<R>(self);
    (*b).*M = std::move(converted);
    return 0;
  });
}

template <auto M>
void assign_member(typename MemberOf<M>::Record& r, PyObject* value, const char* name) {
  r.*M = from_py_named<typename MemberOf<M>::Type>(value, name);
}

template <class R, class M>
const char* field_doc(const M& m) {
  if constexpr (requires { RecordClass<R>::docs; }) {
    for (const FieldDoc& d : RecordClass<R>::docs)
      if (d.name == m.name) return d.doc;
  }
  return "";
}

// The description a class shows: its own view of R, or R's description.
template <class R>
constexpr auto shown_description() {
  if constexpr (requires { RecordClass<R>::view; })
    return RecordClass<R>::view;
  else
    return rec::description_of<R>();
}

// The attributes of a described record: every named member in shown order (or in the array order of
// the wire, for classes that say so).
template <class R>
std::vector<Field<R>> described_fields() {
  std::vector<std::pair<int, Field<R>>> out;
  constexpr bool settable = [] {
    if constexpr (requires { RecordClass<R>::settable; })
      return RecordClass<R>::settable;
    else
      return false;
  }();
  rec::for_each_shown(shown_description<R>(), [&](const auto& m) {
    constexpr auto M = std::remove_cvref_t<decltype(m)>::pointer;
    // The names are string literals, so their views end in a terminating zero.
    int place = static_cast<int>(out.size());
    if constexpr (requires { RecordClass<R>::attributes_in_wire_order; })
      if (m.position >= 0) place = m.position;
    out.emplace_back(place,
                     Field<R>{m.name.data(), field_doc<R>(m), &get_member<M>, settable ? &set_member<M> : nullptr});
  });
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Field<R>> fields;
  for (auto& [place, f] : out) fields.push_back(f);
  return fields;
}

// A body shown through its writer table has no attributes.
template <class R>
std::span<const Field<R>> class_fields() {
  if constexpr (rec::Described<R> && !requires { RecordClass<R>::body(); }) {
    static const std::vector<Field<R>> fields = described_fields<R>();
    return fields;
  } else {
    return {};
  }
}

}  // namespace detail

// A constructor parameter; optional (default None) exactly when the member is a std::optional.
template <auto M>
constexpr Param<typename MemberOf<M>::Record> param(const char* name) {
  return {name, is_optional_v<typename MemberOf<M>::Type>, &detail::assign_member<M>};
}

template <BoundRecord R>
std::string record_text(TextStyle s, const R& r) {
  if constexpr (requires { RecordClass<R>::body(); })
    return RecordClass<R>::body().record_text(r, s);
  else
    return rec::described_text(detail::shown_description<R>(), r, s);
}

namespace detail {

template <BoundRecord R>
const ArgumentSpec& constructor_spec() {
  static const ArgumentSpec spec = [] {
    ArgumentSpec s{RecordClass<R>::name, "__new__", {}, 0};
    bool optional_seen = false;
    for (const Param<R>& p : RecordClass<R>::constructor.params) {
      s.params.push_back(p.name);
      optional_seen = optional_seen || p.optional;
      if (!optional_seen) ++s.required;
    }
    return s;
  }();
  return spec;
}

template <BoundRecord R>
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&] {
    const auto& ctor = RecordClass<R>::constructor;
    std::vector<PyObject*> values = bind_arguments(constructor_spec<R>(), args, kwargs);
    R record{};
    for (std::size_t i = 0; i < values.size(); ++i) {
      const Param<R>& p = ctor.params[i];
      if (values[i] || !p.optional) p.assign(record, values[i], p.name);
    }
    if (ctor.finish) ctor.finish(record);
    return new_instance(type, std::move(record)).release();
  });
}

template <BoundRecord R, bool Repr = false>
PyObject* text_slot(PyObject* self) {
  return guarded<PyObject*>(nullptr, [&] {
    ReadBorrow<R> b = borrow<R>(self);
    std::string text;
    if constexpr (Repr)
      text = RecordClass<R>::repr_text(*b);
    else if constexpr (RecordClass<R>::text_form == TextForm::Custom)
      text = RecordClass<R>::text(*b);
    else
      text = vorel::py::debug_text(*b);  // qualified: core records have one-line debug_text overloads
    return check(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()))).release();
  });
}

template <BoundRecord R>
ClassSpec describe_record_class() {
  using C = RecordClass<R>;
  ClassSpec spec;
  spec.name = C::name;
  spec.doc = C::doc;
  spec.basicsize = static_cast<int>(sizeof(Instance<R>));
  if constexpr (requires { C::subclassable; }) spec.subclassable = C::subclassable;
  spec.slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(&dealloc_instance<R>)});
  if constexpr (requires { C::constructor; }) {
    spec.text_signature = constructor_spec<R>().text_signature(false);
    spec.slots.push_back({Py_tp_new, reinterpret_cast<void*>(&construct<R>)});
  }
  if constexpr (C::text_form != TextForm::None) {
    if constexpr (requires(const R& r) { C::repr_text(r); })
      spec.slots.push_back({Py_tp_repr, reinterpret_cast<void*>(&text_slot<R, true>)});
    else
      spec.slots.push_back({Py_tp_repr, reinterpret_cast<void*>(&text_slot<R>)});
    spec.slots.push_back({Py_tp_str, reinterpret_cast<void*>(&text_slot<R>)});
  }
  for (const Field<R>& f : class_fields<R>())
    spec.getset.push_back(PyGetSetDef{f.name, f.get, f.set, f.doc, const_cast<Field<R>*>(&f)});
  if constexpr (requires { C::methods(); }) spec.methods = C::methods();
  return spec;
}

}  // namespace detail

template <BoundRecord R>
TypeCell& class_cell() {
  static TypeCell cell(&detail::describe_record_class<R>);
  return cell;
}

}  // namespace vorel::py
