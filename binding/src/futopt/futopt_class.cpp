/*
 * Builds the Python method table of the Futopt class and makes Futopt objects. Each row ties a
 * session function from the futopt or condition namespaces to the keyword names Python callers use
 * and to a docstring built from a MethodDoc. futopt_method fixes the handle type and the class
 * name for every row. The Receiver specialization lets the adapter find the session core behind a
 * Python self, so every call reaches the core shared with the CoreSDK. futopt_create_object puts
 * the table on the type on its first call, then wraps a share of the core in a new handle.
 */
#include "futopt/futopt_class.hpp"

#include "py_model/account.hpp"
#include "py_model/condition_classes.hpp"
#include "py_model/condition_enums.hpp"
#include "py_model/condition_market_arg.hpp"
#include "py_model/core_enums.hpp"
#include "py_model/custom_return_type.hpp"
#include "py_model/futopt_order_results.hpp"
#include "py_model/futopt_orders.hpp"
#include "py_model/method_docs.hpp"
#include "py_model/stock_order_results.hpp"
#include "py_runtime/method_adapter.hpp"
#include "vorel/vorel_sdk/condition/condition_orders.hpp"
#include "vorel/vorel_sdk/condition/trail_profit.hpp"
#include "vorel/vorel_sdk/futopt/futopt_batch.hpp"
#include "vorel/vorel_sdk/futopt/futopt_result.hpp"
#include "vorel/vorel_sdk/futopt/margin_and_symbols.hpp"
#include "vorel/vorel_sdk/futopt/order.hpp"

namespace vorel::py {

// Tells the method adapter how to reach the SdkCore from a Futopt self, so the session functions
// can be called with it.
template <>
struct Receiver<FutoptHandle> {
  // Returns the shared_ptr by value, so the caller holds its own share of the core for as long as
  // it keeps the result.
  static std::shared_ptr<SdkCore> core(PyObject* self) { return core_of<FutoptHandle>(self); }
};

namespace {

namespace mf = vorel::models::futopt;
namespace mfo = methods::futopt;

// The request makers work without a session; their failure is a ValueError.
Result<mfo::FutOptModifyPrice> make_modify_price_obj(mf::FutOptOrderResult order, std::optional<std::string> price,
                                                     std::optional<FutOptPriceType> price_type) {
  // The order is taken by value and price is moved on. These rows are listed with
  // Returns::ValueOrRaise instead of the default Custom style.
  return futopt::to_modify_price(order, std::move(price), price_type);
}
// The lot is passed on as given. This wrapper does no range check of its own.
Result<mfo::FutOptModifyLot> make_modify_lot_obj(mf::FutOptOrderResult order, std::int64_t lot) {
  return futopt::to_modify_lot(order, lot);
}

namespace cd = vorel::condition;

using docs::kAccountArg;
using docs::kOneCondition;
using docs::kUnblockArg;
// Used by the order-query rows. filled_history writes its own market_type line without "Optional".
constexpr std::string_view kMarketTypeArg =
    "market_type ( FutOptMarketType ) : Optional, the market (default all markets)";
// Both strings are built once, during static initialisation, and shared by many rows below.
const std::string kOrderResultExample = docs::order_result_example("FutOptOrderResult");
const std::string kOrderListExample = result_example("[FutOptOrderResult { ... }, ...]");

// Variant keeps apart rows that share one Fn. For example, single_condition and multi_condition
// both wrap cd::place_futopt_contract_order, and only single_condition passes kOneCondition. The
// condition rows give no MethodDoc, so they get the default-constructed one.
template <auto Fn, Returns Style = Returns::Custom, int Variant = 0>
MethodRow futopt_method(const char* name, std::vector<Arg> args, const MethodDoc& doc = {}) {
  // "Futopt" is the class name handed to the adapter with each row.
  return method<FutoptHandle, Fn, Style, Variant>("Futopt", name, std::move(args), doc_text(doc));
}

// A fresh vector is built on each call. futopt_create_object calls this only until the table has
// been installed.
std::vector<MethodRow> futopt_methods() {
  // Rows fall into three groups: sending and changing single orders, order queries and batches,
  // then condition orders. Each args list gives the Python keyword names in call order.
  // single_condition wraps its condition argument in one(...), which matches the kOneCondition
  // variant it uses.
  return {
      futopt_method<futopt::place_order>("place_order", {"account", "py_order", "unblock"},
                                         {"Send in a new futures/options order",
                                          {kAccountArg, "py_order ( FutOptOrder ) : The order to send", kUnblockArg},
                                          "A FutOptOrderResult object of the new order",
                                          kOrderResultExample}),
      futopt_method<futopt::cancel_order>(
          "cancel_order", {"account", "order_res", "unblock"},
          {"Cancel an active futures/options order",
           {kAccountArg, "order_res ( FutOptOrderResult ) : The order to cancel", kUnblockArg},
           "A FutOptOrderResult object of the cancelled order",
           kOrderResultExample}),
      futopt_method<make_modify_price_obj, Returns::ValueOrRaise>(
          "make_modify_price_obj", {"order", "price", "price_type"},
          {"Set price change for order",
           {"order ( FutOptOrderResult ) : The order to change", "price ( string ) : Optional, the new price",
            "price_type ( FutOptPriceType ) : Optional, the new price type"},
           "A FutOptModifyPrice object for modify_price()",
           "change = sdk.futopt.make_modify_price_obj(order_res, \"20000\")\nsdk.futopt.modify_price(account, "
           "change)"}),
      futopt_method<make_modify_lot_obj, Returns::ValueOrRaise>(
          "make_modify_lot_obj", {"order", "lot"},
          {"Set lot change for order",
           {"order ( FutOptOrderResult ) : The order to change", "lot ( int ) : The new number of lots"},
           "A FutOptModifyLot object for modify_lot()",
           "change = sdk.futopt.make_modify_lot_obj(order_res, 1)\nsdk.futopt.modify_lot(account, change)"}),
      futopt_method<futopt::modify_price>(
          "modify_price", {"account", "order_res", "unblock"},
          {"Modify order price",
           {kAccountArg, "order_res ( FutOptModifyPrice ) : The change, made by make_modify_price_obj()", kUnblockArg},
           "A FutOptOrderResult object of the changed order",
           kOrderResultExample}),
      futopt_method<futopt::modify_lot>(
          "modify_lot", {"account", "order_res", "unblock"},
          {"Modify order lot",
           {kAccountArg, "order_res ( FutOptModifyLot ) : The change, made by make_modify_lot_obj()", kUnblockArg},
           "A FutOptOrderResult object of the changed order",
           kOrderResultExample}),
      // Order queries and batches.
      futopt_method<futopt::get_order_results>("get_order_results", {"account", "market_type"},
                                               {"Get today's all futures/options orders; active, canceled, or filled.",
                                                {kAccountArg, kMarketTypeArg},
                                                "A list contains one or more FutOptOrderResult objects",
                                                kOrderListExample}),
      futopt_method<futopt::get_order_results_detail>(
          "get_order_results_detail", {"account", "market_type"},
          {"Get today's all futures/options orders with their order process.",
           {kAccountArg, kMarketTypeArg},
           "A list contains one or more FutOptOrderResult objects with their details",
           kOrderListExample}),
      futopt_method<futopt::order_history>(
          "order_history", {"account", "start_date", "end_date", "market_type"},
          {"Retrieve futures/options orders in the record",
           {kAccountArg, "start_date ( string ) : Start date, as `20240325` or `2024/03/25`",
            "end_date ( string ) : End date, at most 30 days after the start", kMarketTypeArg},
           "A list contains one or more FutOptOrderResult objects",
           kOrderListExample}),
      futopt_method<futopt::filled_history>("filled_history", {"account", "market_type", "start_date", "end_date"},
                                            {"Retrieve futures/options fills in the record",
                                             {kAccountArg, "market_type ( FutOptMarketType ) : The market",
                                              "start_date ( string ) : Start date, as `20240325` or `2024/03/25`",
                                              "end_date ( string ) : Optional, end date"},
                                             "A list contains one or more FutOptFilledData objects",
                                             result_example("[FutOptFilledData { ... }, ...]")}),
      futopt_method<futopt::batch_place_order>("batch_place_order", {"account", "orders"},
                                               {"Send in a new futures/options batch order",
                                                {kAccountArg, "orders ( list[FutOptOrder] ) : Up to 30 orders"},
                                                "A list contains one FutOptOrderResult object per order",
                                                kOrderListExample}),
      futopt_method<futopt::batch_modify_lot>("batch_modify_lot", {"account", "orders"},
                                              {"Batch modify order lot",
                                               {kAccountArg, "orders ( list[FutOptModifyLot] ) : Up to 30 changes"},
                                               "A list contains one FutOptOrderResult object per change",
                                               kOrderListExample}),
      futopt_method<futopt::batch_modify_price>("batch_modify_price", {"account", "orders"},
                                                {"Batch modify order price",
                                                 {kAccountArg, "orders ( list[FutOptModifyPrice] ) : Up to 30 changes"},
                                                 "A list contains one FutOptOrderResult object per change",
                                                 kOrderListExample}),
      futopt_method<futopt::batch_cancel_order>(
          "batch_cancel_order", {"account", "orders"},
          {"Batch cancel active orders",
           {kAccountArg, "orders ( list[FutOptOrderResult] ) : Up to 30 orders to cancel"},
           "A list contains one FutOptOrderResult object per order",
           kOrderListExample}),
      futopt_method<futopt::batch_order_lists>("batch_order_lists", {"account"},
                                               {"Get today's futures/options batch order list",
                                                {kAccountArg},
                                                "A list contains one or more BatchResult objects",
                                                result_example("[BatchResult { ... }, ...]")}),
      futopt_method<futopt::batch_order_detail>(
          "batch_order_detail", {"account", "batch"},
          {"Check execution status of a futures/options batch",
           {kAccountArg, "batch ( BatchResult ) : A batch from batch_order_lists()"},
           "A list contains one FutOptOrderResult object per order of the batch",
           kOrderListExample}),
      futopt_method<futopt::query_estimate_margin>(
          "query_estimate_margin", {"account", "order"},
          {"Query the margin an order would need",
           {kAccountArg, "order ( FutOptOrder ) : The order, as it would be placed"},
           "An EstimateMargin object",
           result_example("EstimateMargin {\n    date: \"2024/03/25\",\n    currency: \"TWD\",\n"
                          "    estimate_margin: 179000.0,\n}")}),
      futopt_method<futopt::convert_symbol, Returns::ValueOrRaise>(
          "convert_symbol", {"stock_symbol", "expiry_date", "strike_price", "call_put"},
          {"Convert an account record's symbol into the order symbol",
           {"stock_symbol ( string ) : The symbol of an accounting result",
            "expiry_date ( string ) : The expiry month, as `202403`",
            "strike_price ( float ) : Optional, the strike price (options only)",
            "call_put ( CallPut ) : Optional, call or put (options only)"},
           "The order symbol as a string",
           "sdk.futopt.convert_symbol(\"TXO\", \"202403\", 20000, CallPut.Call)  # \"TXO20000C4\""}),
      // The condition orders; a look-up or cancel without a market is one of the day-session futures.
      futopt_method<cd::place_futopt_contract_order, Returns::Custom, kOneCondition>(
          "single_condition",
          {"account", "start_date", "end_date", "stop_sign", one("condition"), "order", "child_info"}),
      futopt_method<cd::place_futopt_contract_order>(
          "multi_condition", {"account", "start_date", "end_date", "stop_sign", "conditions", "order", "child_info"}),
      futopt_method<cd::place_futopt_time_slice_order>(
          "time_slice_order", {"account", "start_date", "end_date", "stop_sign", "split_description", "order"}),
      futopt_method<cd::query_time_slice_order>("get_time_slice_order", {"account", "batch_no", "market_type"}),
      futopt_method<cd::query_condition_history_all>(
          "get_condition_history", {"account", "start_date", "end_date", "market_type", "history_type"}),
      futopt_method<cd::query_condition_order>("get_condition_order", {"account", "market_type", "condition_status"}),
      futopt_method<cd::cancel_condition_order>("cancel_condition_orders", {"account", "guid", "market_type"}),
      futopt_method<cd::futopt_trail_profit_order>("trail_profit",
                                                   {"account", "start_date", "end_date", "stop_sign", "trail_order"}),
      futopt_method<cd::query_trail_order>("get_trail_order", {"account", "market_type"}),
      futopt_method<cd::query_trail_order_history>("get_trail_history",
                                                   {"account", "start_date", "end_date", "market_type"}),
      futopt_method<cd::query_by_guid>("get_condition_order_by_id", {"account", "guid", "market_type"}),
  };
}

}  // namespace

// The static flag makes the install run only on the first call. For example, two CoreSDK objects
// asking for .futopt both get objects of the one type, and its methods are installed once.
Ref futopt_create_object(std::shared_ptr<SdkCore> core) {
  static bool installed = false;
  if (!installed) {
    install_methods(record_type<FutoptHandle>(), futopt_methods());
    installed = true;
  }
  // The shared_ptr is moved into the handle, so the new object holds one share of the core. Under
  // shared_ptr rules, the core stays alive while this object or any other holder keeps a share.
  return create_object(FutoptHandle{{std::move(core)}});
}

}  // namespace vorel::py
