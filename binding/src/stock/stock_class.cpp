#include "stock/stock_class.hpp"

#include "py_model/account.hpp"
#include "py_model/core_enums.hpp"
#include "py_model/custom_return_type.hpp"
#include "py_model/order.hpp"
#include "py_model/stock_modify.hpp"
#include "py_model/stock_order_results.hpp"
#include "py_model/stock_quotas.hpp"
#include "py_runtime/method_adapter.hpp"
#include "vorel/vorel_sdk/stock/batch.hpp"
#include "vorel/vorel_sdk/stock/order.hpp"
#include "vorel/vorel_sdk/stock/order_requests.hpp"
#include "vorel/vorel_sdk/stock/order_result.hpp"
#include "vorel/vorel_sdk/stock/stock_info.hpp"

namespace vorel::py {

// The Python order input becomes the core's order record.
template <>
struct PyArg<models::stock::Order> {
  static constexpr bool optional = false;
  static models::stock::Order from(PyObject* obj, const char* name) {
    return order_to_core_order(from_py_named<Order>(obj, name));
  }
};
template <>
struct PyArg<std::vector<models::stock::Order>> {
  static constexpr bool optional = false;
  static std::vector<models::stock::Order> from(PyObject* obj, const char* name) {
    std::vector<models::stock::Order> orders;
    for (auto& o : from_py_named<std::vector<Order>>(obj, name)) orders.push_back(order_to_core_order(std::move(o)));
    return orders;
  }
};

template <>
struct Receiver<StockHandle> {
  static std::shared_ptr<SdkCore> core(PyObject* self) { return core_of<StockHandle>(self); }
};

namespace {

namespace ms = vorel::models::stock;

// The request makers work without a session; their failure is a ValueError.
Result<ms::ModifyPrice> make_modify_price_obj(ms::OrderResult order, std::optional<std::string> price,
                                              std::optional<PriceType> price_type) {
  return stock::to_modify_price(order, std::move(price), price_type);
}
Result<ms::ModifyQuantity> make_modify_quantity_obj(ms::OrderResult order, std::int64_t quantity) {
  return stock::to_modify_quantity(order, quantity);
}

#define ACCOUNT_ARG "    account ( Account ) : Ordering account\n"
#define ORDER_RESULT_EXAMPLE                                                                                  \
  "For example :\nResult {\n  is_success: True,\n  message: None,\n  data: OrderResult {\n"                   \
  "    function_type: 0,\n    date: \"2024/03/25\",\n    seq_no: \"00000000001\",\n    branch_no: \"6460\",\n" \
  "    account: \"1234567\",\n    order_no: \"x0001\",\n    ...\n}\n}"

template <auto Fn, Returns Style = Returns::Custom>
MethodRow stock_method(const char* name, std::vector<std::string> params, std::string doc) {
  return method<StockHandle, Fn, Style>("Stock", name, std::move(params), std::move(doc));
}

std::vector<MethodRow> stock_methods() {
  return {
      stock_method<stock::place_order>(
          "place_order", {"account", "py_order", "unblock"},
          "Send in a new order\n\nArgs:\n" ACCOUNT_ARG "    py_order ( Order ) : The order to send\n"
          "    unblock ( bool ) : Optional, send in unblock mode (default False)\n\n"
          "Return:\n    An OrderResult object of the new order\n\n" ORDER_RESULT_EXAMPLE),
      stock_method<stock::get_order_results>(
          "get_order_results", {"account"},
          "Get today’s all orders; active, canceled, or filled.\n\nArgs:\n" ACCOUNT_ARG
          "\nReturn:\n    A list contains one or more OrderResult objects\n\n"
          "For example :\nResult {\n  is_success: True,\n  message: None,\n  data: [OrderResult { ... }, ...]\n}"),
      stock_method<stock::get_order_results_detail>(
          "get_order_results_detail", {"account"},
          "Get today’s all orders; active, canceled, or filled (include order process).\n\nArgs:\n" ACCOUNT_ARG
          "\nReturn:\n    A list contains one or more OrderResult objects with their details\n\n"
          "For example :\nResult {\n  is_success: True,\n  message: None,\n"
          "  data: [OrderResult { ..., details: [OrderDetail { ... }] }, ...]\n}"),
      stock_method<stock::cancel_order>(
          "cancel_order", {"account", "order_res", "unblock"},
          "Cancel an active order\n\nArgs:\n" ACCOUNT_ARG "    order_res ( OrderResult ) : The order to cancel\n"
          "    unblock ( bool ) : Optional, send in unblock mode (default False)\n\n"
          "Return:\n    An OrderResult object of the cancelled order\n\n" ORDER_RESULT_EXAMPLE),
      stock_method<stock::modify_price>(
          "modify_price", {"account", "order_res", "unblock"},
          "Modify order price\n\nArgs:\n" ACCOUNT_ARG
          "    order_res ( ModifyPrice ) : The change, made by make_modify_price_obj()\n"
          "    unblock ( bool ) : Optional, send in unblock mode (default False)\n\n"
          "Return:\n    An OrderResult object of the changed order\n\n" ORDER_RESULT_EXAMPLE),
      stock_method<stock::modify_quantity>(
          "modify_quantity", {"account", "order_res", "unblock"},
          "Modify order quantity\n\nArgs:\n" ACCOUNT_ARG
          "    order_res ( ModifyQuantity ) : The change, made by make_modify_quantity_obj()\n"
          "    unblock ( bool ) : Optional, send in unblock mode (default False)\n\n"
          "Return:\n    An OrderResult object of the changed order\n\n" ORDER_RESULT_EXAMPLE),
      stock_method<stock::order_history>(
          "order_history", {"account", "start_date", "end_date"},
          "Retrieve order in the record\n\nArgs:\n" ACCOUNT_ARG
          "    start_date ( string ) : Start date, as `20240325` or `2024/03/25`\n"
          "    end_date ( string ) : Optional, end date (default the start date)\n\n"
          "Return:\n    A list contains one or more OrderResult objects\n\n"
          "For example :\nResult {\n  is_success: True,\n  message: None,\n  data: [OrderResult { ... }, ...]\n}"),
      stock_method<stock::filled_history>(
          "filled_history", {"account", "start_date", "end_date"},
          "Retrieve filled data in the record\n\nArgs:\n" ACCOUNT_ARG
          "    start_date ( string ) : Optional, start date (default today)\n"
          "    end_date ( string ) : Optional, end date (default the start date)\n\n"
          "Return:\n    A list contains one or more FilledData objects\n\n"
          "For example :\nResult {\n  is_success: True,\n  message: None,\n  data: [FilledData { ... }, ...]\n}"),
      stock_method<make_modify_price_obj, Returns::ValueOrRaise>(
          "make_modify_price_obj", {"order", "price", "price_type"},
          "Set price change for order\n\nArgs:\n    order ( OrderResult ) : The order to change\n"
          "    price ( string ) : Optional, the new price\n"
          "    price_type ( PriceType ) : Optional, the new price type\n\n"
          "Return:\n    A ModifyPrice object for modify_price()\n\n"
          "For example :\nchange = sdk.stock.make_modify_price_obj(order_res, \"501\")\n"
          "sdk.stock.modify_price(account, change)"),
      stock_method<make_modify_quantity_obj, Returns::ValueOrRaise>(
          "make_modify_quantity_obj", {"order", "quantity"},
          "Set quantity change for order\n\nArgs:\n    order ( OrderResult ) : The order to change\n"
          "    quantity ( int ) : The new quantity, in shares\n\n"
          "Return:\n    A ModifyQuantity object for modify_quantity()\n\n"
          "For example :\nchange = sdk.stock.make_modify_quantity_obj(order_res, 2000)\n"
          "sdk.stock.modify_quantity(account, change)"),
      stock_method<stock::place_batch_order>(
          "batch_place_order", {"account", "orders"},
          "Send in a new batch order\n\nArgs:\n" ACCOUNT_ARG "    orders ( list[Order] ) : Up to 30 orders\n\n"
          "Return:\n    A list contains one OrderResult object per order\n\n"
          "For example :\nResult {\n  is_success: True,\n  message: None,\n  data: [OrderResult { ... }, ...]\n}"),
      stock_method<stock::modify_batch_quantity>(
          "batch_modify_quantity", {"account", "orders"},
          "Batch modify order quantity\n\nArgs:\n" ACCOUNT_ARG
          "    orders ( list[ModifyQuantity] ) : Up to 30 changes\n\n"
          "Return:\n    A list contains one OrderResult object per change\n\n"
          "For example :\nResult {\n  is_success: True,\n  message: None,\n  data: [OrderResult { ... }, ...]\n}"),
      stock_method<stock::modify_batch_price>(
          "batch_modify_price", {"account", "orders"},
          "Batch Modify order price\n\nArgs:\n" ACCOUNT_ARG "    orders ( list[ModifyPrice] ) : Up to 30 changes\n\n"
          "Return:\n    A list contains one OrderResult object per change\n\n"
          "For example :\nResult {\n  is_success: True,\n  message: None,\n  data: [OrderResult { ... }, ...]\n}"),
      stock_method<stock::cancel_batch_order>(
          "batch_cancel_order", {"account", "orders"},
          "Batch cancel  active order\n\nArgs:\n" ACCOUNT_ARG
          "    orders ( list[OrderResult] ) : Up to 30 orders to cancel\n\n"
          "Return:\n    A list contains one OrderResult object per order\n\n"
          "For example :\nResult {\n  is_success: True,\n  message: None,\n  data: [OrderResult { ... }, ...]\n}"),
      stock_method<stock::query_batch_order_list>(
          "batch_order_lists", {"account"},
          "Get batch order record list\n\nArgs:\n" ACCOUNT_ARG
          "\nReturn:\n    A list contains one or more BatchResult objects\n\n"
          "For example :\nResult {\n  is_success: True,\n  message: None,\n  data: [BatchResult { ... }, ...]\n}"),
      stock_method<stock::query_batch_order_detail>(
          "batch_order_detail", {"account", "batch"},
          "Check execution status of  batch list\n\nArgs:\n" ACCOUNT_ARG
          "    batch ( BatchResult ) : A batch from batch_order_lists()\n\n"
          "Return:\n    A list contains one OrderResult object per order of the batch\n\n"
          "For example :\nResult {\n  is_success: True,\n  message: None,\n  data: [OrderResult { ... }, ...]\n}"),
      stock_method<stock::margin_quota>(
          "margin_quota", {"account", "symbol"},
          "Check available margin quota\n\nArgs:\n" ACCOUNT_ARG "    symbol ( string ) : Stock symbol\n\n"
          "Return:\n    A MarginShortQuota object\n\n"
          "For example :\nResult {\n  is_success: True,\n  message: None,\n"
          "  data: MarginShortQuota { stock_no: \"2330\", ... }\n}"),
      stock_method<static_cast<Result<ms::DayTradeStockInfo> (*)(SdkCore&, Account, std::string)>(
          stock::daytrade_and_stock_info)>(
          "daytrade_and_stock_info", {"account", "symbol"},
          "Check available day trade quota and pre-collected information\n\nArgs:\n" ACCOUNT_ARG
          "    symbol ( string ) : Stock symbol\n\n"
          "Return:\n    A DayTradeStockInfo object\n\n"
          "For example :\nResult {\n  is_success: True,\n  message: None,\n"
          "  data: DayTradeStockInfo { stock_no: \"2330\", ... }\n}"),
      stock_method<stock::query_symbol_quote>(
          "query_symbol_quote", {"account", "symbol", "market_type"},
          "Query symbol quote information\n\nArgs:\n" ACCOUNT_ARG "    symbol ( string ) : Stock symbol\n"
          "    market_type ( MarketType ) : Optional, the market (default Common)\n\n"
          "Return:\n    A SymbolQuote object\n\n"
          "For example :\nResult {\n  is_success: True,\n  message: None,\n  data: SymbolQuote { symbol: \"2330\", ... }\n}"),
      stock_method<stock::query_symbol_snapshot>(
          "query_symbol_snapshot", {"account", "market_type", "stock_types"},
          "Query symbol snapshot information for multiple stocks\n\nArgs:\n" ACCOUNT_ARG
          "    market_type ( MarketType ) : Optional, the market (default Common)\n"
          "    stock_types ( list[StockType] ) : Optional, the kinds of stock (default [Stock])\n\n"
          "Return:\n    A list contains one or more SymbolQuote objects\n\n"
          "For example :\nResult {\n  is_success: True,\n  message: None,\n  data: [SymbolQuote { ... }, ...]\n}"),
  };
}

}  // namespace

Ref stock_create_object(std::shared_ptr<SdkCore> core) {
  static bool installed = false;
  if (!installed) {
    install_methods(record_type<StockHandle>(), stock_methods());
    installed = true;
  }
  return create_object(StockHandle{{std::move(core)}});
}

}  // namespace vorel::py
