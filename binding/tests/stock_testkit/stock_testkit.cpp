// A test-only module (never installed) that builds any record class (stock and futures/options) from a list of field
// values, in the record's declaration order, converted by the binding's own field conversions. It registers the
// enumeration classes and `Order` of its own, since type objects are not shared between modules.
#include <Python.h>

#include <boost/pfr.hpp>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>

#include "core_sdk/recover_class.hpp"
#include "py_model/account.hpp"
#include "py_model/core_enums.hpp"
#include "py_model/futopt_accounts.hpp"
#include "py_model/futopt_order_results.hpp"
#include "py_model/futopt_orders.hpp"
#include "py_model/order.hpp"
#include "py_model/stock_holdings.hpp"
#include "py_model/stock_maintenance.hpp"
#include "py_model/stock_modify.hpp"
#include "py_model/stock_order_results.hpp"
#include "py_model/stock_quotas.hpp"
#include "py_model/stock_settlement.hpp"
#include "py_runtime/arguments.hpp"
#include "py_runtime/record_class.hpp"
#include "testkit_module.hpp"
#include "vorel/methods/stock_order.hpp"

namespace {

using namespace vorel::py;

// Builds record R from any Python iterable of values. The values are copied into a tuple, the
// count is checked against R's field count, and each field is then assigned in declaration order.
// A wrong count raises ValueError such as "X takes 5 values", and a value that does not convert is
// reported under its index, such as "field 3".
template <class R>
Ref make_record(PyObject* values) {
  // Boost.PFR counts the aggregate's fields, so R must be an aggregate that PFR can reflect, and
  // the field order is the order of the struct's declaration.
  constexpr std::size_t n = boost::pfr::tuple_size_v<R>;
  // PySequence_Tuple takes a list, tuple or any other iterable and reads it exactly once, so a
  // generator works and the later indexing runs on a fixed tuple.
  Ref seq = check(PySequence_Tuple(values));
  if (PyTuple_Size(seq.get()) != static_cast<Py_ssize_t>(n))
    raise(PyExc_ValueError, std::string(RecordClass<R>::name) + " takes " + std::to_string(n) + " values");
  R record{};
  boost::pfr::for_each_field(record, [&](auto& f, std::size_t i) {
    using T = std::remove_cvref_t<decltype(f)>;
    // PyTuple_GetItem returns a borrowed reference that seq keeps alive for the conversion; i is
    // always in range, because the size was checked against n above.
    f = from_py_named<T>(PyTuple_GetItem(seq.get(), static_cast<Py_ssize_t>(i)),
                         ("field " + std::to_string(i)).c_str());
  });
  // The finished record is moved into a new Python object, and the returned Ref owns it.
  return create_object(std::move(record));
}

// Pairs a class's Python name with its maker, so the name a caller passes to make selects that
// exact record type.
template <class R>
std::pair<std::string_view, Ref (*)(PyObject*)> entry() {
  return {RecordClass<R>::name, &make_record<R>};
}

// The table is built once, on the first call; C++ makes that initialisation thread-safe. If two
// classes shared a name, the std::map initializer list would keep the first one and drop the
// later.
const std::map<std::string_view, Ref (*)(PyObject*)>& makers() {
  static const std::map<std::string_view, Ref (*)(PyObject*)> table{
      entry<vorel::methods::stock::ModifyPrice>(),
      entry<vorel::methods::stock::ModifyQuantity>(),
      entry<vorel::models::stock::OrderResult>(),
      entry<vorel::models::stock::OrderDetail>(),
      entry<vorel::models::stock::FilledData>(),
      entry<vorel::models::stock::BatchResult>(),
      entry<vorel::models::stock::Inventory>(),
      entry<vorel::models::stock::InventoryOdd>(),
      entry<vorel::models::stock::UnrealizedData>(),
      entry<vorel::models::stock::Realized>(),
      entry<vorel::models::stock::RealizedSummary>(),
      entry<vorel::models::stock::SettlementData>(),
      entry<vorel::models::stock::Settlement>(),
      entry<vorel::models::AccountRes>(),
      entry<vorel::models::stock::MaintenanceData>(),
      entry<vorel::models::stock::MaintenanceSummary>(),
      entry<vorel::models::stock::MaintenanceDetail>(),
      entry<vorel::models::stock::BankRemain>(),
      entry<vorel::models::stock::MarginShortQuota>(),
      entry<vorel::models::stock::DayTradeStockInfo>(),
      entry<vorel::models::stock::SymbolQuote>(),
      entry<vorel::models::Recover>(),
      entry<vorel::methods::futopt::FutOptModifyPrice>(),
      entry<vorel::methods::futopt::FutOptModifyLot>(),
      entry<vorel::models::futopt::FutOptOrderResult>(),
      entry<vorel::models::futopt::FutOptOrderDetail>(),
      entry<vorel::models::futopt::FutOptFilledData>(),
      entry<vorel::models::futopt::EstimateMargin>(),
      entry<vorel::models::futopt::Equity>(),
      entry<vorel::models::futopt::Position>(),
      entry<vorel::models::futopt::HybridPosition>(),
      entry<vorel::models::futopt::SpreadPosition>(),
      entry<vorel::models::futopt::CloseRecord>(),
  };
  return table;
}

const ArgumentSpec kMakeSpec{"", "make", {"name", "values"}, 2};
const ArgumentSpec kOrderSpec{"", "core_order", {"order"}, 1};
const ArgumentSpec kAccountSpec{"", "trading_account", {"account"}, 1};

// Implements make(name, values). An unknown name raises KeyError carrying the name; otherwise the
// maker's new reference is released, and the caller becomes its owner.
PyObject* make(PyObject*, PyObject* args, PyObject* kwargs) {
  // Any C++ failure inside the lambda makes the entry point return nullptr, its failure value, to
  // Python.
  return guarded<PyObject*>(nullptr, [&] {
    auto a = bind_arguments(kMakeSpec, args, kwargs);
    auto name = from_py_named<std::string>(a[0], "name");
    auto it = makers().find(name);
    if (it == makers().end()) raise(PyExc_KeyError, name);
    return it->second(a[1]).release();
  });
}

// The one-line text of the stock order record that a placement would build from the order.
PyObject* core_order(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&] {
    auto a = bind_arguments(kOrderSpec, args, kwargs);
    // The argument must be an Order of the class this module registers itself, since a class
    // object from another module is a different type.
    auto core = from_py_named<vorel::methods::stock::Order>(a[0], "order");
    return to_py(vorel::methods::stock::debug_text(core)).release();
  });
}

// The text of a trading account, copied out the way account-bound methods take it.
PyObject* trading_account(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&] {
    auto a = bind_arguments(kAccountSpec, args, kwargs);
    return to_py(debug_text(from_py_named<vorel::Account>(a[0], "account"))).release();
  });
}

// The functions take keywords, so they are cast to PyCFunction through void*, and METH_KEYWORDS
// makes Python call them with three arguments. The all-null entry ends the table.
PyMethodDef methods[] = {
    {"trading_account", reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(trading_account)),
     METH_VARARGS | METH_KEYWORDS, nullptr},
    {"make", reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(make)), METH_VARARGS | METH_KEYWORDS, nullptr},
    {"core_order", reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(core_order)), METH_VARARGS | METH_KEYWORDS,
     nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// An m_size of 0 means the module keeps no per-module state.
PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_vorel_stock_testkit", nullptr, 0, methods, nullptr, nullptr, nullptr, nullptr};

}  // namespace

// Registers both order classes and the nine enumeration classes that the records' fields use. If
// any registration fails, create_module releases the module and returns nullptr.
PyMODINIT_FUNC PyInit__vorel_stock_testkit() {
  return testkit::create_module(&module_def, [](PyObject* module) {
    register_class(module, class_cell<vorel::methods::stock::Order>());
    register_class(module, class_cell<vorel::methods::futopt::FutOptOrder>());
    for (EnumClass* e :
         {&enums::bs_action, &enums::time_in_force, &enums::order_type, &enums::price_type, &enums::market_type,
          &enums::futopt_order_type, &enums::futopt_market_type, &enums::futopt_price_type, &enums::call_put})
      register_class(module, e->cell);
  });
}
