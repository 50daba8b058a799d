// The one generic enumeration class: every enumeration is a name and a list of member names. Members
// are class attributes; objects print as "Class.Member", convert to their position with int(), and
// compare equal to members of the same class and to integers.
//
// A C++ enumeration whose values are the member positions is tied to its class by one line:
//   template <> struct EnumClassOf<vorel::BSAction> { static constexpr EnumClass* cls = &enums::bs_action; };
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
struct EnumClassOf {};

template <class E>
concept BoundEnum = std::is_enum_v<E> && requires { EnumClassOf<E>::cls; };

template <BoundEnum E>
struct Convert<E> {
  static Ref to_py(E v) { return EnumClassOf<E>::cls->create(static_cast<std::uint32_t>(v)); }
  static E from_py(PyObject* obj) { return static_cast<E>(EnumClassOf<E>::cls->extract(obj)); }
  static std::string text(const TextStyle&, E v, bool) {
    return std::string(EnumClassOf<E>::cls->member_name(static_cast<std::uint32_t>(v)));
  }
};

}  // namespace vorel::py
