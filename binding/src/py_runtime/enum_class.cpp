/*
 * Gives each EnumClass its Python class: the cell builds a spec whose slots print an object as
 * "Class.Member", turn it into its position with int(), and compare it for equality, and whose
 * class attributes each make one member object through create. Every object holds an EnumValue
 * pointing back at its EnumClass, so the slots reach the names through that pointer under a read
 * borrow. extract checks the type, subclasses included, before it reads the held position.
 */
#include "py_runtime/enum_class.hpp"

#include <string>

#include "py_runtime/errors.hpp"
#include "py_runtime/instance.hpp"

namespace vorel::py {
namespace {

using EnumInstance = Instance<EnumValue>;

PyObject* enum_repr(PyObject* self) {
  return guarded<PyObject*>(nullptr, [&] {
    ReadBorrow<EnumValue> b = ReadBorrow<EnumValue>::open(self);
    // member_name gives "?" for a position past the list, so value 7 in a three-member class
    // prints as "Name.?".
    std::string text = std::string(b->cls->name) + "." + b->cls->member_name(b->value);
    return check(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()))).release();
  });
}

PyObject* enum_int(PyObject* self) {
  return guarded<PyObject*>(nullptr, [&] {
    ReadBorrow<EnumValue> b = ReadBorrow<EnumValue>::open(self);
    return check(PyLong_FromUnsignedLong(b->value)).release();
  });
}

// Reads `obj` as a signed 64-bit integer the way int() would through __index__; false when it cannot.
bool read_int64(PyObject* obj, long long& out) {
  Ref index;
  if (!PyLong_Check(obj)) {
    // PyNumber_Index may call a user's __index__, which is Python code; its TypeError for an
    // object without one is cleared below, so the caller answers NotImplemented instead of
    // raising.
    index = Ref::steal(or_stay_out([obj] { return PyNumber_Index(obj); }));
    if (!index) {
      clear_pending();
      return false;
    }
    obj = index.get();
  }
  out = PyLong_AsLongLong(obj);
  // -1 is both a real value and the failure mark, so only a pending error means failure; an int
  // wider than 64 bits then reads as not comparable.
  if (out == -1 && PyErr_Occurred()) {
    clear_pending();
    return false;
  }
  return true;
}

PyObject* enum_richcompare(PyObject* self, PyObject* other, int op) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    // Ordering is not defined for members; NotImplemented lets Python raise its own TypeError for
    // < and the like.
    if (op != Py_EQ && op != Py_NE) return Ref::borrow(Py_NotImplemented).release();
    ReadBorrow<EnumValue> b = ReadBorrow<EnumValue>::open(self);
    bool equal;
    if (Py_TYPE(other) == Py_TYPE(self)) {
      ReadBorrow<EnumValue> o = ReadBorrow<EnumValue>::open(other);
      equal = o->value == b->value;
    } else {
      long long v = 0;
      if (!read_int64(other, v)) return Ref::borrow(Py_NotImplemented).release();
      equal = v == static_cast<long long>(b->value);
    }
    // For Py_NE with equal false: (false == false) gives True.
    return Ref::borrow((op == Py_EQ) == equal ? Py_True : Py_False).release();
  });
}

}  // namespace

EnumClass::EnumClass(std::string_view n, std::span<const std::string_view> m)
    : name(n.data()), members(m.size()), cell([this] {
        ClassSpec spec;
        spec.name = name;
        spec.basicsize = static_cast<int>(sizeof(EnumInstance));
        spec.slots = {
            {Py_tp_dealloc, reinterpret_cast<void*>(&dealloc_instance<EnumValue>)},
            {Py_tp_repr, reinterpret_cast<void*>(&enum_repr)},
            {Py_nb_int, reinterpret_cast<void*>(&enum_int)},
            {Py_tp_richcompare, reinterpret_cast<void*>(&enum_richcompare)},
        };
        for (std::uint32_t i = 0; i < members.size(); ++i)
          spec.class_attributes.push_back({members[i], [this, i] { return create(i); }});
        return spec;
      }) {
  for (std::size_t i = 0; i < m.size(); ++i) members[i] = m[i].data();
}

Ref EnumClass::create(std::uint32_t value) { return new_instance(cell.get_or_fail(), EnumValue{this, value}); }

std::uint32_t EnumClass::extract(PyObject* obj) {
  PyTypeObject* type = cell.get_or_fail();
  // raise_conversion_error throws, so the borrow below opens only on an instance of this class.
  if (Py_TYPE(obj) != type && !PyType_IsSubtype(Py_TYPE(obj), type)) raise_conversion_error(obj, name);
  return ReadBorrow<EnumValue>::open(obj)->value;
}

}  // namespace vorel::py
