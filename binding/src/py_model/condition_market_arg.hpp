// The market argument of the futures/options condition look-ups and cancel: left out or None, it is
// the day-session futures. Stock rows fix it (no market), so Python never gives it to them.
#pragma once

#include "py_model/condition_enums.hpp"
#include "py_model/custom_return_type.hpp"  // the adapter's results, declared before it
#include "py_runtime/method_adapter.hpp"
#include "vorel/vorel_sdk/condition/condition_call.hpp"

namespace vorel::py {

template <>
struct PyArg<condition::FutOptMarket> {
  static constexpr bool optional = true;
  static condition::FutOptMarket from(PyObject* obj, const char* name) {
    return from_py_named<condition::FutOptMarket>(obj, name).value_or(FutOptConditionMarketType::Future);
  }
};

}  // namespace vorel::py
