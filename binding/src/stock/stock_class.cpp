/*
 * Binds the session core's stock trading calls as the methods of the Python Stock class, and makes
 * Stock objects. Each table row pairs a Python method name and its argument names with a core
 * function through stock_method, which fixes the class name and passes doc_text of the row's
 * MethodDoc. Receiver<StockHandle> is how a bound method reaches the session core from its Python
 * self. The first stock_create_object call builds the table and installs it on the Stock record
 * type, and every object made after that uses the same type.
 */
#include "stock/stock_class.hpp"

#include "py_model/account.hpp"
#include "py_model/condition_classes.hpp"
#include "py_model/condition_enums.hpp"
#include "py_model/condition_market_arg.hpp"
#include "py_model/core_enums.hpp"
#include "py_model/custom_return_type.hpp"
#include "py_model/method_docs.hpp"
#include "py_model/order.hpp"
#include "py_model/stock_modify.hpp"
#include "py_model/stock_order_results.hpp"
#include "py_model/stock_quotas.hpp"
#include "py_runtime/method_adapter.hpp"
#include "vorel/vorel_sdk/condition/condition_orders.hpp"
#include "vorel/vorel_sdk/condition/trail_profit.hpp"
#include "vorel/vorel_sdk/stock/batch.hpp"
#include "vorel/vorel_sdk/stock/order.hpp"
#include "vorel/vorel_sdk/stock/order_requests.hpp"
#include "vorel/vorel_sdk/stock/order_result.hpp"
#include "vorel/vorel_sdk/stock/stock_info.hpp"

namespace vorel::py {

// Specialization that lets the method adapter find a Stock's session core from the self object of
// a call; every row of the table below depends on it through method<StockHandle, ...>.
template <>
struct Receiver<StockHandle> {
  // Returns a copy of the shared pointer, not a reference. The session core therefore stays alive
  // while the caller holds that copy, even if the Stock object is released meanwhile.
  static std::shared_ptr<SdkCore> core(PyObject* self) { return core_of<StockHandle>(self); }
};

namespace {

namespace ms = vorel::models::stock;
namespace mso = methods::stock;

// The request makers work without a session; their failure is a ValueError.
Result<mso::ModifyPrice> make_modify_price_obj(ms::OrderResult order, std::optional<std::string> price,
                                               std::optional<PriceType> price_type) {
  // The order arrives by value, so the caller's OrderResult is not changed. The optional price is
  // moved on, and an absent price or price type reaches to_modify_price as an empty optional for
  // it to judge. Any rejection comes back as the error of the Result.
  return stock::to_modify_price(order, std::move(price), price_type);
}
// Same shape for a quantity change. No range or sign check happens here; whatever
// to_modify_quantity refuses is returned as the Result's error.
Result<mso::ModifyQuantity> make_modify_quantity_obj(ms::OrderResult order, std::int64_t quantity) {
  return stock::to_modify_quantity(order, quantity);
}

namespace cd = vorel::condition;

using docs::kAccountArg;
using docs::kOneCondition;
using docs::kUnblockArg;
// Built once during static initialization and shared by the four rows that return a single
// OrderResult: place_order, cancel_order, modify_price and modify_quantity.
const std::string kOrderResultExample = docs::order_result_example("OrderResult");
// Shared by every row whose result is a list of OrderResult objects. These are get_order_results,
// order_history, the four batch place, modify and cancel rows, and batch_order_detail.
const std::string kOrderListExample = result_example("[OrderResult { ... }, ...]");

// Style defaults to Returns::Custom and Variant to 0. A different Variant gives a separate
// instantiation for the same Fn, which is how each single_ condition row (kOneCondition) and its
// multi_ row bind one core function twice.
template <auto Fn, Returns Style = Returns::Custom, int Variant = 0>
MethodRow stock_method(const char* name, std::vector<Arg> args, const MethodDoc& doc = {}) {
  // Every row is tied to the class name "Stock". A row that gives no MethodDoc passes the empty
  // default, so only the rows that list a doc get summary, argument, return and example text.
  return method<StockHandle, Fn, Style, Variant>("Stock", name, std::move(args), doc_text(doc));
}

// Called only from stock_create_object, on its first call, or again on a later call if installing
// failed. The Python names here are what callers use, and several differ from the function they
// bind, for example batch_place_order for stock::place_batch_order.
std::vector<MethodRow> stock_methods() {
  // Only the two make_modify_* rows use Returns::ValueOrRaise; they bind this file's request
  // makers rather than session calls, and every other row keeps Returns::Custom. In the
  // daytrade_and_stock_info row, the cast picks the overload taking (SdkCore&, Account,
  // std::string), because an overloaded name has no single address to pass as a template argument.
  // The argument names in each list are the keyword names Python callers see.
  return {
      stock_method<stock::place_order>("place_order", {"account", "py_order", "unblock"},
                                       {"Send in a new order",
                                        {kAccountArg, "py_order ( Order ) : The order to send", kUnblockArg},
                                        "An OrderResult object of the new order",
                                        kOrderResultExample}),
      stock_method<stock::get_order_results>("get_order_results", {"account"},
                                             {"Get today’s all orders; active, canceled, or filled.",
                                              {kAccountArg},
                                              "A list contains one or more OrderResult objects",
                                              kOrderListExample}),
      stock_method<stock::get_order_results_detail>(
          "get_order_results_detail", {"account"},
          {"Get today’s all orders; active, canceled, or filled (include order process).",
           {kAccountArg},
           "A list contains one or more OrderResult objects with their details",
           result_example("[OrderResult { ..., details: [OrderDetail { ... }] }, ...]")}),
      stock_method<stock::cancel_order>("cancel_order", {"account", "order_res", "unblock"},
                                        {"Cancel an active order",
                                         {kAccountArg, "order_res ( OrderResult ) : The order to cancel", kUnblockArg},
                                         "An OrderResult object of the cancelled order",
                                         kOrderResultExample}),
      stock_method<stock::modify_price>(
          "modify_price", {"account", "order_res", "unblock"},
          {"Modify order price",
           {kAccountArg, "order_res ( ModifyPrice ) : The change, made by make_modify_price_obj()", kUnblockArg},
           "An OrderResult object of the changed order",
           kOrderResultExample}),
      stock_method<stock::modify_quantity>(
          "modify_quantity", {"account", "order_res", "unblock"},
          {"Modify order quantity",
           {kAccountArg, "order_res ( ModifyQuantity ) : The change, made by make_modify_quantity_obj()", kUnblockArg},
           "An OrderResult object of the changed order",
           kOrderResultExample}),
      stock_method<stock::order_history>(
          "order_history", {"account", "start_date", "end_date"},
          {"Retrieve order in the record",
           {kAccountArg, "start_date ( string ) : Start date, as `20240325` or `2024/03/25`",
            "end_date ( string ) : Optional, end date (default the start date)"},
           "A list contains one or more OrderResult objects",
           kOrderListExample}),
      stock_method<stock::filled_history>("filled_history", {"account", "start_date", "end_date"},
                                          {"Retrieve filled data in the record",
                                           {kAccountArg, "start_date ( string ) : Optional, start date (default today)",
                                            "end_date ( string ) : Optional, end date (default the start date)"},
                                           "A list contains one or more FilledData objects",
                                           result_example("[FilledData { ... }, ...]")}),
      stock_method<make_modify_price_obj, Returns::ValueOrRaise>(
          "make_modify_price_obj", {"order", "price", "price_type"},
          {"Set price change for order",
           {"order ( OrderResult ) : The order to change", "price ( string ) : Optional, the new price",
            "price_type ( PriceType ) : Optional, the new price type"},
           "A ModifyPrice object for modify_price()",
           "change = sdk.stock.make_modify_price_obj(order_res, \"501\")\nsdk.stock.modify_price(account, change)"}),
      stock_method<make_modify_quantity_obj, Returns::ValueOrRaise>(
          "make_modify_quantity_obj", {"order", "quantity"},
          {"Set quantity change for order",
           {"order ( OrderResult ) : The order to change", "quantity ( int ) : The new quantity, in shares"},
           "A ModifyQuantity object for modify_quantity()",
           "change = sdk.stock.make_modify_quantity_obj(order_res, 2000)\n"
           "sdk.stock.modify_quantity(account, change)"}),
      stock_method<stock::place_batch_order>("batch_place_order", {"account", "orders"},
                                             {"Send in a new batch order",
                                              {kAccountArg, "orders ( list[Order] ) : Up to 30 orders"},
                                              "A list contains one OrderResult object per order",
                                              kOrderListExample}),
      stock_method<stock::modify_batch_quantity>("batch_modify_quantity", {"account", "orders"},
                                                 {"Batch modify order quantity",
                                                  {kAccountArg, "orders ( list[ModifyQuantity] ) : Up to 30 changes"},
                                                  "A list contains one OrderResult object per change",
                                                  kOrderListExample}),
      stock_method<stock::modify_batch_price>("batch_modify_price", {"account", "orders"},
                                              {"Batch Modify order price",
                                               {kAccountArg, "orders ( list[ModifyPrice] ) : Up to 30 changes"},
                                               "A list contains one OrderResult object per change",
                                               kOrderListExample}),
      stock_method<stock::cancel_batch_order>(
          "batch_cancel_order", {"account", "orders"},
          {"Batch cancel  active order",
           {kAccountArg, "orders ( list[OrderResult] ) : Up to 30 orders to cancel"},
           "A list contains one OrderResult object per order",
           kOrderListExample}),
      stock_method<stock::query_batch_order_list>("batch_order_lists", {"account"},
                                                  {"Get batch order record list",
                                                   {kAccountArg},
                                                   "A list contains one or more BatchResult objects",
                                                   result_example("[BatchResult { ... }, ...]")}),
      stock_method<stock::query_batch_order_detail>(
          "batch_order_detail", {"account", "batch"},
          {"Check execution status of  batch list",
           {kAccountArg, "batch ( BatchResult ) : A batch from batch_order_lists()"},
           "A list contains one OrderResult object per order of the batch",
           kOrderListExample}),
      stock_method<stock::margin_quota>("margin_quota", {"account", "symbol"},
                                        {"Check available margin quota",
                                         {kAccountArg, "symbol ( string ) : Stock symbol"},
                                         "A MarginShortQuota object",
                                         result_example("MarginShortQuota { stock_no: \"2330\", ... }")}),
      stock_method<static_cast<Result<ms::DayTradeStockInfo> (*)(SdkCore&, Account, std::string)>(
          stock::daytrade_and_stock_info)>("daytrade_and_stock_info", {"account", "symbol"},
                                           {"Check available day trade quota and pre-collected information",
                                            {kAccountArg, "symbol ( string ) : Stock symbol"},
                                            "A DayTradeStockInfo object",
                                            result_example("DayTradeStockInfo { stock_no: \"2330\", ... }")}),
      // The condition orders; a stock look-up or cancel names no futures/options market.
      stock_method<cd::place_contract_order, Returns::Custom, kOneCondition>(
          "single_condition",
          {"account", "start_date", "end_date", "stop_sign", one("condition"), "order", "child_info"}),
      stock_method<cd::place_contract_order>(
          "multi_condition", {"account", "start_date", "end_date", "stop_sign", "conditions", "order", "child_info"}),
      stock_method<cd::place_time_slice_order>(
          "time_slice_order", {"account", "start_date", "end_date", "stop_sign", "split_description", "order"}),
      stock_method<cd::query_time_slice_order>("get_time_slice_order", {"account", "batch_no", fixed()}),
      stock_method<cd::query_condition_history_all>("get_condition_history",
                                                    {"account", "start_date", "end_date", fixed(), "history_type"}),
      stock_method<cd::query_condition_order>("get_condition_order", {"account", fixed(), "condition_status"}),
      stock_method<cd::cancel_condition_order>("cancel_condition_orders", {"account", "guid", fixed()}),
      stock_method<cd::trail_profit_order>("trail_profit",
                                           {"account", "start_date", "end_date", "stop_sign", "trail_order"}),
      stock_method<cd::query_trail_order>("get_trail_order", {"account", fixed()}),
      stock_method<cd::query_trail_order_history>("get_trail_history", {"account", "start_date", "end_date", fixed()}),
      stock_method<cd::query_by_guid>("get_condition_order_by_id", {"account", "guid", fixed()}),
      stock_method<cd::query_condition_daytrade_by_guid>("get_condition_daytrade_by_id", {"account", "guid"}),
      stock_method<cd::condition_daytrade, Returns::Custom, kOneCondition>(
          "single_condition_day_trade",
          {"account", "stop_sign", "end_time", one("condition"), "order", "day_trade", "child_info", "fix_session"}),
      stock_method<cd::condition_daytrade>(
          "multi_condition_day_trade",
          {"account", "stop_sign", "end_time", "conditions", "order", "day_trade", "child_info", "fix_session"}),
      stock_method<cd::condition_stop_order, Returns::Custom, kOneCondition>(
          "single_condition_stop", {"account", "start_date", "end_date", "stop_sign", one("condition"), "order",
                                    "stop_conditions", "second_stop_conditions", "child_info"}),
      stock_method<cd::condition_stop_order>("multi_condition_stop",
                                             {"account", "start_date", "end_date", "stop_sign", "conditions", "order",
                                              "stop_conditions", "second_stop_conditions", "child_info"}),
      // The symbol quote and snapshot.
      stock_method<stock::query_symbol_quote>("query_symbol_quote", {"account", "symbol", "market_type"},
                                              {"Query symbol quote information",
                                               {kAccountArg, "symbol ( string ) : Stock symbol",
                                                "market_type ( MarketType ) : Optional, the market (default Common)"},
                                               "A SymbolQuote object",
                                               result_example("SymbolQuote { symbol: \"2330\", ... }")}),
      stock_method<stock::query_symbol_snapshot>(
          "query_symbol_snapshot", {"account", "market_type", "stock_types"},
          {"Query symbol snapshot information for multiple stocks",
           {kAccountArg, "market_type ( MarketType ) : Optional, the market (default Common)",
            "stock_types ( list[StockType] ) : Optional, the kinds of stock (default [Stock])"},
           "A list contains one or more SymbolQuote objects",
           result_example("[SymbolQuote { ... }, ...]")}),
  };
}

}  // namespace

// Takes the core by value and moves it into the handle, so the new Stock becomes one more owner of
// the same session core.
Ref stock_create_object(std::shared_ptr<SdkCore> core) {
  // A function-local flag, one per process: the methods go onto the record type before the first
  // Stock object is created, and never again once that has succeeded.
  static bool installed = false;
  if (!installed) {
    // record_type<StockHandle>() gives the class built from the RecordClass<StockHandle> name and
    // doc; the method rows are added to that class here.
    install_methods(record_type<StockHandle>(), stock_methods());
    // Set only after install_methods returns. If it throws, the flag stays clear and the next call
    // installs the table again.
    installed = true;
  }
  // StockHandle{{core}}: the inner braces initialize the SessionHandle base, whose core member
  // takes the moved pointer.
  return create_object(StockHandle{{std::move(core)}});
}

}  // namespace vorel::py
