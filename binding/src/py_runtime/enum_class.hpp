// The one generic enumeration class: every enumeration is a name and a list of member names. Members
// are class attributes; objects print as "Class.Member", convert to their position with int(), and
// compare equal to members of the same class and to integers.
//
// A C++ enumeration whose values are the member positions is tied to its class by one line:
//   template <> inline constexpr EnumClass* enum_class_of<vorel::BSAction> = &enums::bs_action;
// after which it converts like any field kind (to_py, from_py, record fields, debug text).
#pragma once

#include <Python.h>

#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "py_runtime/convert.hpp"
#include "py_runtime/type_registry.hpp"

namespace vorel::py {

struct EnumClass;

// What an enumeration object holds.
struct EnumValue {
  const EnumClass* cls;
  std::uint32_t value;
};

struct EnumClass {
  EnumClass(const char* name, std::initializer_list<const char*> members);
  EnumClass(const EnumClass&) = delete;
  EnumClass& operator=(const EnumClass&) = delete;

  const char* name;
  std::vector<const char*> members;
  TypeCell cell;

  const char* member_name(std::uint32_t value) const { return value < members.size() ? members[value] : "?"; }
  // A new object holding member `value`.
  Ref create(std::uint32_t value);
  // The member held by `obj`; TypeError "'T' object cannot be converted to 'Name'" for anything else.
  std::uint32_t extract(PyObject* obj);
};

template <class E>
inline constexpr EnumClass* enum_class_of = nullptr;

template <class E>
concept BoundEnum = std::is_enum_v<E> && (enum_class_of<E> != nullptr);

template <BoundEnum E>
struct Convert<E> {
  static Ref to_py(E v) { return enum_class_of<E>->create(static_cast<std::uint32_t>(v)); }
  static E from_py(PyObject* obj) { return static_cast<E>(enum_class_of<E>->extract(obj)); }
  static void write(DebugWriter& w, E v, bool) { w.raw(enum_class_of<E>->member_name(static_cast<std::uint32_t>(v))); }
};

}  // namespace vorel::py
