#include "stock/stock_class.hpp"

#include <deque>

#include "py_model/account.hpp"
#include "py_model/core_enums.hpp"
#include "py_model/custom_return_type.hpp"
#include "py_model/order.hpp"
#include "py_model/stock_modify.hpp"
#include "py_model/stock_order_results.hpp"
#include "py_model/stock_quotas.hpp"
#include "vorel/models/stock/order_result.hpp"
#include "vorel/vorel_sdk/stock/batch.hpp"
#include "vorel/vorel_sdk/stock/order.hpp"
#include "vorel/vorel_sdk/stock/order_requests.hpp"
#include "vorel/vorel_sdk/stock/order_result.hpp"
#include "vorel/vorel_sdk/stock/stock_info.hpp"

namespace vorel::py {

namespace {

namespace ms = vorel::models::stock;

using Args = std::vector<PyObject*>;

// One method: its parameters, its summary line and its body.
struct MethodEntry {
  ArgumentSpec spec;
  const char* summary;
  PyCFunctionWithKeywords fn;
};

template <class T>
T arg(const Args& a, std::size_t i, const ArgumentSpec& spec) {
  return from_py_named<T>(a[i], spec.params[i].c_str());
}

Ref order_reply_into_py(Result<nlohmann::json>&& reply) {
  if (!reply) return failure_into_py(reply.error());
  return result_into_py(ms::parse_order_result(*reply));
}

Ref batch_reply_into_py(Result<nlohmann::json>&& reply) {
  if (!reply) return failure_into_py(reply.error());
  auto rows = ms::parse_batch_order_results(*reply);
  return result_into_py(std::move(rows));
}

// The method body shape: arguments bound and converted, then `body(core, args)` builds the result.
template <const ArgumentSpec& Spec, class Body>
PyObject* method(PyObject* self, PyObject* args, PyObject* kwargs, Body&& body) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    Args a = bind_arguments(Spec, args, kwargs);
    std::shared_ptr<SdkCore> core = core_of<StockHandle>(self);
    return body(core, a).release();
  });
}

// ---- single orders ----

const ArgumentSpec kPlaceOrder{"Stock", "place_order", {"account", "py_order", "unblock"}, 2};
PyObject* place_order(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method<kPlaceOrder>(self, args, kwargs, [](auto& core, const Args& a) {
    auto account = arg<Account>(a, 0, kPlaceOrder);
    auto order = arg<Order>(a, 1, kPlaceOrder);
    bool unblock = arg<std::optional<bool>>(a, 2, kPlaceOrder).value_or(false);
    return order_reply_into_py(run_order_call(core, "place_order", [&](SdkCore& c) {
      return stock::place_order(c, std::move(account), order_to_core_order(std::move(order)), unblock);
    }));
  });
}

const ArgumentSpec kCancelOrder{"Stock", "cancel_order", {"account", "order_res", "unblock"}, 2};
PyObject* cancel_order(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method<kCancelOrder>(self, args, kwargs, [](auto& core, const Args& a) {
    auto account = arg<Account>(a, 0, kCancelOrder);
    auto order = arg<ms::OrderResult>(a, 1, kCancelOrder);
    bool unblock = arg<std::optional<bool>>(a, 2, kCancelOrder).value_or(false);
    return order_reply_into_py(run_order_call(core, "cancel_order", [&](SdkCore& c) {
      return stock::cancel_order(c, std::move(account), order, unblock);
    }));
  });
}

const ArgumentSpec kModifyPrice{"Stock", "modify_price", {"account", "order_res", "unblock"}, 2};
PyObject* modify_price(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method<kModifyPrice>(self, args, kwargs, [](auto& core, const Args& a) {
    auto account = arg<Account>(a, 0, kModifyPrice);
    auto request = arg<ms::ModifyPrice>(a, 1, kModifyPrice);
    bool unblock = arg<std::optional<bool>>(a, 2, kModifyPrice).value_or(false);
    return order_reply_into_py(run_order_call(core, "modify_price", [&](SdkCore& c) {
      return stock::modify_price(c, std::move(account), request, unblock);
    }));
  });
}

const ArgumentSpec kModifyQuantity{"Stock", "modify_quantity", {"account", "order_res", "unblock"}, 2};
PyObject* modify_quantity(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method<kModifyQuantity>(self, args, kwargs, [](auto& core, const Args& a) {
    auto account = arg<Account>(a, 0, kModifyQuantity);
    auto request = arg<ms::ModifyQuantity>(a, 1, kModifyQuantity);
    bool unblock = arg<std::optional<bool>>(a, 2, kModifyQuantity).value_or(false);
    return order_reply_into_py(run_order_call(core, "modify_quantity", [&](SdkCore& c) {
      return stock::modify_quantity(c, std::move(account), request, unblock);
    }));
  });
}

// ---- request makers: no session, no lock ----

[[noreturn]] void raise_value_error(const Error& e) { raise(PyExc_ValueError, e.text()); }

const ArgumentSpec kMakeModifyPrice{"Stock", "make_modify_price_obj", {"order", "price", "price_type"}, 1};
PyObject* make_modify_price_obj(PyObject* self, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    Args a = bind_arguments(kMakeModifyPrice, args, kwargs);
    (void)borrow<StockHandle>(self);
    auto order = arg<ms::OrderResult>(a, 0, kMakeModifyPrice);
    auto price = arg<std::optional<std::string>>(a, 1, kMakeModifyPrice);
    auto price_type = arg<std::optional<PriceType>>(a, 2, kMakeModifyPrice);
    auto request = stock::to_modify_price(order, std::move(price), price_type);
    if (!request) raise_value_error(request.error());
    return create_object(std::move(request).value()).release();
  });
}

const ArgumentSpec kMakeModifyQuantity{"Stock", "make_modify_quantity_obj", {"order", "quantity"}, 2};
PyObject* make_modify_quantity_obj(PyObject* self, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    Args a = bind_arguments(kMakeModifyQuantity, args, kwargs);
    (void)borrow<StockHandle>(self);
    auto order = arg<ms::OrderResult>(a, 0, kMakeModifyQuantity);
    auto quantity = arg<std::int64_t>(a, 1, kMakeModifyQuantity);
    auto request = stock::to_modify_quantity(order, quantity);
    if (!request) raise_value_error(request.error());
    return create_object(std::move(request).value()).release();
  });
}

// ---- order queries ----

const ArgumentSpec kGetOrderResults{"Stock", "get_order_results", {"account"}, 1};
PyObject* get_order_results(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method<kGetOrderResults>(self, args, kwargs, [](auto& core, const Args& a) {
    auto account = arg<Account>(a, 0, kGetOrderResults);
    return result_into_py(run_locked(core, [&](SdkCore& c) { return stock::get_order_results(c, std::move(account)); }));
  });
}

const ArgumentSpec kGetOrderResultsDetail{"Stock", "get_order_results_detail", {"account"}, 1};
PyObject* get_order_results_detail(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method<kGetOrderResultsDetail>(self, args, kwargs, [](auto& core, const Args& a) {
    auto account = arg<Account>(a, 0, kGetOrderResultsDetail);
    return result_into_py(
        run_locked(core, [&](SdkCore& c) { return stock::get_order_results_detail(c, std::move(account)); }));
  });
}

const ArgumentSpec kOrderHistory{"Stock", "order_history", {"account", "start_date", "end_date"}, 2};
PyObject* order_history(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method<kOrderHistory>(self, args, kwargs, [](auto& core, const Args& a) {
    auto account = arg<Account>(a, 0, kOrderHistory);
    auto start = arg<std::string>(a, 1, kOrderHistory);
    auto end = arg<std::optional<std::string>>(a, 2, kOrderHistory);
    return result_into_py(run_locked(
        core, [&](SdkCore& c) { return stock::order_history(c, std::move(account), std::move(start), std::move(end)); }));
  });
}

const ArgumentSpec kFilledHistory{"Stock", "filled_history", {"account", "start_date", "end_date"}, 1};
PyObject* filled_history(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method<kFilledHistory>(self, args, kwargs, [](auto& core, const Args& a) {
    auto account = arg<Account>(a, 0, kFilledHistory);
    auto start = arg<std::optional<std::string>>(a, 1, kFilledHistory);
    auto end = arg<std::optional<std::string>>(a, 2, kFilledHistory);
    return result_into_py(run_locked(core, [&](SdkCore& c) {
      return stock::filled_history(c, std::move(account), std::move(start), std::move(end));
    }));
  });
}

// ---- batches ----

const ArgumentSpec kBatchPlace{"Stock", "batch_place_order", {"account", "orders"}, 2};
PyObject* batch_place_order(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method<kBatchPlace>(self, args, kwargs, [](auto& core, const Args& a) {
    auto account = arg<Account>(a, 0, kBatchPlace);
    auto py_orders = arg<std::vector<Order>>(a, 1, kBatchPlace);
    std::vector<ms::Order> orders;
    orders.reserve(py_orders.size());
    for (auto& o : py_orders) orders.push_back(order_to_core_order(std::move(o)));
    return batch_reply_into_py(run_order_call(core, "batch_place_order", [&](SdkCore& c) {
      return stock::place_batch_order(c, std::move(account), std::move(orders));
    }));
  });
}

const ArgumentSpec kBatchModifyQuantity{"Stock", "batch_modify_quantity", {"account", "orders"}, 2};
PyObject* batch_modify_quantity(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method<kBatchModifyQuantity>(self, args, kwargs, [](auto& core, const Args& a) {
    auto account = arg<Account>(a, 0, kBatchModifyQuantity);
    auto orders = arg<std::vector<ms::ModifyQuantity>>(a, 1, kBatchModifyQuantity);
    return batch_reply_into_py(run_order_call(core, "batch_modify_quantity", [&](SdkCore& c) {
      return stock::modify_batch_quantity(c, std::move(account), std::move(orders));
    }));
  });
}

const ArgumentSpec kBatchModifyPrice{"Stock", "batch_modify_price", {"account", "orders"}, 2};
PyObject* batch_modify_price(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method<kBatchModifyPrice>(self, args, kwargs, [](auto& core, const Args& a) {
    auto account = arg<Account>(a, 0, kBatchModifyPrice);
    auto orders = arg<std::vector<ms::ModifyPrice>>(a, 1, kBatchModifyPrice);
    return batch_reply_into_py(run_order_call(core, "batch_modify_price", [&](SdkCore& c) {
      return stock::modify_batch_price(c, std::move(account), std::move(orders));
    }));
  });
}

const ArgumentSpec kBatchCancel{"Stock", "batch_cancel_order", {"account", "orders"}, 2};
PyObject* batch_cancel_order(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method<kBatchCancel>(self, args, kwargs, [](auto& core, const Args& a) {
    auto account = arg<Account>(a, 0, kBatchCancel);
    auto orders = arg<std::vector<ms::OrderResult>>(a, 1, kBatchCancel);
    return batch_reply_into_py(run_order_call(core, "batch_cancel_order", [&](SdkCore& c) {
      return stock::cancel_batch_order(c, std::move(account), std::move(orders));
    }));
  });
}

const ArgumentSpec kBatchLists{"Stock", "batch_order_lists", {"account"}, 1};
PyObject* batch_order_lists(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method<kBatchLists>(self, args, kwargs, [](auto& core, const Args& a) {
    auto account = arg<Account>(a, 0, kBatchLists);
    return result_into_py(
        run_locked(core, [&](SdkCore& c) { return stock::query_batch_order_list(c, std::move(account)); }));
  });
}

const ArgumentSpec kBatchDetail{"Stock", "batch_order_detail", {"account", "batch"}, 2};
PyObject* batch_order_detail(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method<kBatchDetail>(self, args, kwargs, [](auto& core, const Args& a) {
    auto account = arg<Account>(a, 0, kBatchDetail);
    auto batch = arg<ms::BatchResult>(a, 1, kBatchDetail);
    return result_into_py(run_locked(core, [&](SdkCore& c) {
      return stock::query_batch_order_detail(c, std::move(account), std::move(batch));
    }));
  });
}

// ---- symbol information ----

const ArgumentSpec kMarginQuota{"Stock", "margin_quota", {"account", "symbol"}, 2};
PyObject* margin_quota(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method<kMarginQuota>(self, args, kwargs, [](auto& core, const Args& a) {
    auto account = arg<Account>(a, 0, kMarginQuota);
    auto symbol = arg<std::string>(a, 1, kMarginQuota);
    return result_into_py(
        run_locked(core, [&](SdkCore& c) { return stock::margin_quota(c, std::move(account), std::move(symbol)); }));
  });
}

const ArgumentSpec kDaytrade{"Stock", "daytrade_and_stock_info", {"account", "symbol"}, 2};
PyObject* daytrade_and_stock_info(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method<kDaytrade>(self, args, kwargs, [](auto& core, const Args& a) {
    auto account = arg<Account>(a, 0, kDaytrade);
    auto symbol = arg<std::string>(a, 1, kDaytrade);
    return result_into_py(run_locked(
        core, [&](SdkCore& c) { return stock::daytrade_and_stock_info(c, std::move(account), std::move(symbol)); }));
  });
}

const ArgumentSpec kQuote{"Stock", "query_symbol_quote", {"account", "symbol", "market_type"}, 2};
PyObject* query_symbol_quote(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method<kQuote>(self, args, kwargs, [](auto& core, const Args& a) {
    auto account = arg<Account>(a, 0, kQuote);
    auto symbol = arg<std::string>(a, 1, kQuote);
    auto market = arg<std::optional<MarketType>>(a, 2, kQuote);
    return result_into_py(run_locked(core, [&](SdkCore& c) {
      return stock::query_symbol_quote(c, std::move(account), std::move(symbol), market);
    }));
  });
}

const ArgumentSpec kSnapshot{"Stock", "query_symbol_snapshot", {"account", "market_type", "stock_types"}, 1};
PyObject* query_symbol_snapshot(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method<kSnapshot>(self, args, kwargs, [](auto& core, const Args& a) {
    auto account = arg<Account>(a, 0, kSnapshot);
    auto market = arg<std::optional<MarketType>>(a, 1, kSnapshot);
    auto types = arg<std::optional<std::vector<StockType>>>(a, 2, kSnapshot);
    return result_into_py(run_locked(core, [&](SdkCore& c) {
      return stock::query_symbol_snapshot(c, std::move(account), market, std::move(types));
    }));
  });
}

const MethodEntry kMethods[] = {
    {kPlaceOrder, "Send in a new order", place_order},
    {kGetOrderResults, "Get today’s all orders; active, canceled, or filled.", get_order_results},
    {kGetOrderResultsDetail, "Get today’s all orders; active, canceled, or filled (include order process).",
     get_order_results_detail},
    {kCancelOrder, "Cancel an active order", cancel_order},
    {kModifyPrice, "Modify order price", modify_price},
    {kModifyQuantity, "Modify order quantity", modify_quantity},
    {kOrderHistory, "Retrieve order in the record", order_history},
    {kFilledHistory, "Retrieve filled data in the record", filled_history},
    {kMakeModifyPrice, "Set price change for order", make_modify_price_obj},
    {kMakeModifyQuantity, "Set quantity change for order", make_modify_quantity_obj},
    {kBatchPlace, "Send in a new batch order", batch_place_order},
    {kBatchModifyQuantity, "Batch modify order quantity", batch_modify_quantity},
    {kBatchModifyPrice, "Batch Modify order price", batch_modify_price},
    {kBatchCancel, "Batch cancel  active order", batch_cancel_order},
    {kBatchLists, "Get batch order record list", batch_order_lists},
    {kBatchDetail, "Check execution status of  batch list", batch_order_detail},
    {kMarginQuota, "Check available margin quota", margin_quota},
    {kDaytrade, "Check available day trade quota and pre-collected information", daytrade_and_stock_info},
    {kQuote, "Query symbol quote information", query_symbol_quote},
    {kSnapshot, "Query symbol snapshot information for multiple stocks", query_symbol_snapshot},
};

}  // namespace


std::vector<PyMethodDef> RecordClass<StockHandle>::methods() {
  // Names and docstrings stay alive as long as the type does.
  static std::deque<std::string> texts;
  std::vector<PyMethodDef> table;
  for (const MethodEntry& m : kMethods) {
    PyMethodDef def = method_def(m.spec, m.fn);
    def.ml_doc = texts.emplace_back(m.spec.method_doc() + m.summary).c_str();
    table.push_back(def);
  }
  return table;
}

Ref stock_create_object(std::shared_ptr<SdkCore> core) { return create_object(StockHandle{{std::move(core)}}); }

}  // namespace vorel::py
