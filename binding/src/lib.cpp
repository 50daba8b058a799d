// The extension module's entry point.
//
//     # _vorel_qon, as Python would see it
//     __all__ = ["CoreSDK", "Order", "TimeInForce", ..., "FutOptConditionOrderType", "version"]
//     class CoreSDK: ...           # the one class a program constructs; may be subclassed
//     class TimeInForce: ROD = ...; FOK = ...; ...   # enumerations, members as class attributes
//     class TindoRealtime:
//         @staticmethod
//         def realtime_rest_url() -> str: ...
//     def version() -> str: ...    # the project's version, as CMakeLists.txt sets it
#include <Python.h>

#include "callback/callback_thread.hpp"
#include "core_sdk/core_sdk.hpp"
#include "py_model/condition_classes.hpp"
#include "py_model/enum_classes.hpp"
#include "py_model/futopt_orders.hpp"
#include "py_model/order.hpp"
#include "py_model/tindo_realtime.hpp"
#include "py_runtime/errors.hpp"
#include "py_runtime/interpreter_lock.hpp"
#include "py_runtime/method_adapter.hpp"
#include "py_runtime/type_registry.hpp"
#include "util/log.hpp"

namespace {

using namespace vorel::py;

PyObject* version(PyObject*, PyObject*) {
  CalledFromPython entered;
  return PyUnicode_FromString(VOREL_VERSION);
}

PyMethodDef version_def = {"version", version, METH_NOARGS, "version()\n--\n\n"};

// Private: waits until every log line queued so far is written (log lines are written by a thread of
// their own), so that a test reads them right after its call.
PyObject* flush_log(PyObject*, PyObject*) {
  return guarded<PyObject*>(nullptr, [] {
    without_gil([] { vorel::log::flush(); });
    Py_RETURN_NONE;
  });
}

PyMethodDef flush_log_def = {"_flush_log", flush_log, METH_NOARGS, nullptr};

// The registered classes, in the order of the module's `__all__`.
TypeCell* const kRegistered[] = {
    &core_sdk_class,
    &class_cell<vorel::methods::stock::Order>(),
    &enums::time_in_force.cell,
    &enums::order_type.cell,
    &enums::price_type.cell,
    &enums::market_type.cell,
    &enums::bs_action.cell,
    &enums::call_put.cell,
    &enums::stock_type.cell,
    &tindo_realtime_class,
    &class_cell<mco::Condition>(),
    &enums::trigger_content.cell,
    &enums::trading_type.cell,
    &enums::operator_.cell,
    &enums::time_slice_order_type.cell,
    &enums::stop_sign.cell,
    &class_cell<mco::TPSLOrder>(),
    &class_cell<mco::TPSLWrapper>(),
    &class_cell<mco::ConditionOrder>(),
    &enums::condition_market_type.cell,
    &enums::condition_order_type.cell,
    &enums::condition_price_type.cell,
    &class_cell<mco::ConditionDayTrade>(),
    &enums::condition_status.cell,
    &class_cell<mco::SplitDescription>(),
    &class_cell<mco::TrailOrder>(),
    &enums::direction.cell,
    &enums::history_status.cell,
    &class_cell<vorel::methods::futopt::FutOptOrder>(),
    &enums::futopt_order_type.cell,
    &class_cell<mco::FutOptTrailOrder>(),
    &enums::futopt_price_type.cell,
    &enums::futopt_market_type.cell,
    &class_cell<mco::FutOptTPSLOrder>(),
    &class_cell<mco::FutOptTPSLWrapper>(),
    &class_cell<mco::FutOptConditionOrder>(),
    &enums::futopt_condition_market_type.cell,
    &enums::futopt_condition_price_type.cell,
    &enums::futopt_condition_order_type.cell,
};

int module_exec(PyObject* module) {
  return guarded(-1, [&] {
    for (TypeCell* cell : kRegistered) register_class(module, *cell);
    Ref fn = check(PyCFunction_NewEx(&version_def, module, nullptr));
    add_to_module(module, "version", fn.get());
    Ref flush = check(PyCFunction_NewEx(&flush_log_def, module, nullptr));
    check(PyObject_SetAttrString(module, "_flush_log", flush.get()));
    remember_main_thread();
    install_exit_hook(module);
    return 0;
  });
}

PyModuleDef module_def = {PyModuleDef_HEAD_INIT,
                          "_vorel_qon",
                          "Client SDK of the trading gateway.\nOrders, queries and pushes for stocks and "
                          "futures/options.\nStart with CoreSDK().",
                          0,
                          nullptr,
                          nullptr,
                          nullptr,
                          nullptr,
                          nullptr};

bool initialised = false;

}  // namespace

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__vorel_qon() {
  CalledFromPython entered;
  if (initialised) {
    PyErr_SetString(PyExc_ImportError, "_vorel_qon can be initialised only once per interpreter process");
    return nullptr;
  }
  PyObject* module = PyModule_Create2(&module_def, 3);
  if (!module) return nullptr;
  if (module_exec(module) < 0) {
    Py_DECREF(module);
    return nullptr;
  }
  initialised = true;
  return module;
}
