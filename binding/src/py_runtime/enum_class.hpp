// The one generic enumeration class: every enumeration is a name and a list of member names. Members
// are class attributes; objects print as "Class.Member", convert to their position with int(), and
// compare equal to members of the same class and to integers.
//
// Every core enumeration (an EnumInfo specialisation, whose values are the member positions) has its
// class made from that one source, enum_class_of<E>, and converts like any field kind (to_py, from_py,
// record fields, debug text).
#pragma once

#include <Python.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "py_runtime/convert.hpp"
#include "py_runtime/type_registry.hpp"
#include "vorel/types/enum_info.hpp"

namespace vorel::py {

struct EnumClass;

// What an enumeration object holds.
struct EnumValue {
  const EnumClass* cls;
  std::uint32_t value;
};

struct EnumClass {
  // From an enumeration's source; its names are string literals, so their data is NUL-terminated.
  EnumClass(std::string_view name, std::span<const std::string_view> members);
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

// The Python class of enumeration E.
template <Enumeration E>
inline EnumClass enum_class_of{enum_name<E>(), member_names<E>()};

template <class E>
struct EnumClassOf {};

template <Enumeration E>
struct EnumClassOf<E> {
  static constexpr EnumClass* cls = &enum_class_of<E>;
};

template <class E>
concept BoundEnum = std::is_enum_v<E> && requires {
  EnumClassOf<E>::cls;
};

template <BoundEnum E>
struct Convert<E> {
  static Ref to_py(E v) { return EnumClassOf<E>::cls->create(static_cast<std::uint32_t>(v)); }
  static E from_py(PyObject* obj) { return static_cast<E>(EnumClassOf<E>::cls->extract(obj)); }
  static std::string text(const TextStyle&, E v, bool) {
    return std::string(EnumClassOf<E>::cls->member_name(static_cast<std::uint32_t>(v)));
  }
};

}  // namespace vorel::py
