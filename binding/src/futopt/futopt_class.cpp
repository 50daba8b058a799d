#include "futopt/futopt_class.hpp"

#include "py_model/account.hpp"
#include "py_model/condition_classes.hpp"
#include "py_model/condition_enums.hpp"
#include "py_model/core_enums.hpp"
#include "py_model/custom_return_type.hpp"
#include "py_model/futopt_order_results.hpp"
#include "py_model/futopt_orders.hpp"
#include "py_model/stock_order_results.hpp"
#include "py_runtime/method_adapter.hpp"
#include "vorel/vorel_sdk/condition/condition_orders.hpp"
#include "vorel/vorel_sdk/condition/trail_profit.hpp"
#include "vorel/vorel_sdk/futopt/futopt_batch.hpp"
#include "vorel/vorel_sdk/futopt/futopt_result.hpp"
#include "vorel/vorel_sdk/futopt/margin_and_symbols.hpp"
#include "vorel/vorel_sdk/futopt/order.hpp"

namespace vorel::py {

template <>
struct Receiver<FutoptHandle> {
  static std::shared_ptr<SdkCore> core(PyObject* self) { return core_of<FutoptHandle>(self); }
};

namespace {

namespace mf = vorel::models::futopt;

// The request makers work without a session; their failure is a ValueError.
Result<mf::FutOptModifyPrice> make_modify_price_obj(mf::FutOptOrderResult order, std::optional<std::string> price,
                                                    std::optional<FutOptPriceType> price_type) {
  return futopt::to_modify_price(order, std::move(price), price_type);
}
Result<mf::FutOptModifyLot> make_modify_lot_obj(mf::FutOptOrderResult order, std::int64_t lot) {
  return futopt::to_modify_lot(order, lot);
}

// The condition-order methods in their Python parameter order; a look-up or cancel without a market is
// one of the day-session futures.
namespace ct = vorel::condition;
namespace mc = vorel::models::condition;
using Conditions = std::vector<mc::Condition>;
using Placed = Result<mc::ConditionOrderResult>;
using Details = Result<ct::Details>;
using MarketChoice = std::optional<FutOptConditionMarketType>;

FutOptConditionMarketType market_or_future(MarketChoice market) {
  return market.value_or(FutOptConditionMarketType::Future);
}

Placed single_condition(SdkCore& core, Account account, std::string start_date, std::string end_date,
                        StopSign stop_sign, mc::Condition condition, mc::FutOptConditionOrder order,
                        std::optional<mc::FutOptTPSLWrapper> child_info) {
  return ct::place_futopt_contract_order(core, std::move(account), std::move(start_date), std::move(end_date),
                                         stop_sign, std::move(order), Conditions{std::move(condition)},
                                         std::move(child_info));
}
Placed multi_condition(SdkCore& core, Account account, std::string start_date, std::string end_date, StopSign stop_sign,
                       Conditions conditions, mc::FutOptConditionOrder order,
                       std::optional<mc::FutOptTPSLWrapper> child_info) {
  return ct::place_futopt_contract_order(core, std::move(account), std::move(start_date), std::move(end_date),
                                         stop_sign, std::move(order), std::move(conditions), std::move(child_info));
}
Placed time_slice_order(SdkCore& core, Account account, std::string start_date, std::string end_date,
                        StopSign stop_sign, mc::SplitDescription split_description, mc::FutOptConditionOrder order) {
  return ct::place_futopt_time_slice_order(core, std::move(account), std::move(start_date), std::move(end_date),
                                           stop_sign, std::move(order), std::move(split_description));
}
Details get_time_slice_order(SdkCore& core, Account account, std::string batch_no, MarketChoice market_type) {
  return ct::query_time_slice_order(core, std::move(account), std::move(batch_no), market_or_future(market_type));
}
Details get_condition_history(SdkCore& core, Account account, std::string start_date, std::string end_date,
                              MarketChoice market_type, std::optional<HistoryStatus> history_type) {
  return ct::query_condition_history_all(core, std::move(account), std::move(start_date), std::move(end_date),
                                         market_or_future(market_type), history_type);
}
Details get_condition_order(SdkCore& core, Account account, MarketChoice market_type,
                            std::optional<ConditionStatus> condition_status) {
  return ct::query_condition_order(core, std::move(account), market_or_future(market_type), condition_status);
}
Result<std::string> cancel_condition_orders(SdkCore& core, Account account, std::string guid,
                                            MarketChoice market_type) {
  return ct::cancel_condition_order(core, std::move(account), std::move(guid), market_or_future(market_type));
}
Placed trail_profit(SdkCore& core, Account account, std::string start_date, std::string end_date, StopSign stop_sign,
                    mc::FutOptTrailOrder trail_order) {
  return ct::futopt_trail_profit_order(core, std::move(account), std::move(start_date), std::move(end_date), stop_sign,
                                       std::move(trail_order));
}
Details get_trail_order(SdkCore& core, Account account, MarketChoice market_type) {
  return ct::query_trail_order(core, std::move(account), market_or_future(market_type));
}
Details get_trail_history(SdkCore& core, Account account, std::string start_date, std::string end_date,
                          MarketChoice market_type) {
  return ct::query_trail_order_history(core, std::move(account), std::move(start_date), std::move(end_date),
                                       market_or_future(market_type));
}
Details get_condition_order_by_id(SdkCore& core, Account account, std::string guid, MarketChoice market_type) {
  return ct::query_by_guid(core, std::move(account), std::move(guid), market_or_future(market_type));
}

#define ACCOUNT_ARG "    account ( Account ) : Ordering account\n"
#define UNBLOCK_ARG "    unblock ( bool ) : Optional, send in unblock mode (default False)\n\n"
#define ORDER_RESULT_EXAMPLE                                                                                   \
  "For example :\nResult {\n  is_success: True,\n  message: None,\n  data: FutOptOrderResult {\n"              \
  "    function_type: 0,\n    date: \"2024/03/25\",\n    seq_no: \"00000000001\",\n    branch_no: \"6460\",\n" \
  "    account: \"1234567\",\n    order_no: \"x0001\",\n    ...\n}\n}"
#define MARKET_TYPE_ARG "    market_type ( FutOptMarketType ) : Optional, the market (default all markets)\n"
#define ORDER_LIST_EXAMPLE \
  "For example :\nResult {\n  is_success: True,\n  message: None,\n  data: [FutOptOrderResult { ... }, ...]\n}"

template <auto Fn, Returns Style = Returns::Custom>
MethodRow futopt_method(const char* name, std::vector<std::string> params, std::string doc) {
  return method<FutoptHandle, Fn, Style>("Futopt", name, std::move(params), std::move(doc));
}

std::vector<MethodRow> futopt_methods() {
  return {
      futopt_method<futopt::place_order>(
          "place_order", {"account", "py_order", "unblock"},
          "Send in a new futures/options order\n\nArgs:\n" ACCOUNT_ARG
          "    py_order ( FutOptOrder ) : The order to send\n" UNBLOCK_ARG
          "Return:\n    A FutOptOrderResult object of the new order\n\n" ORDER_RESULT_EXAMPLE),
      futopt_method<futopt::cancel_order>(
          "cancel_order", {"account", "order_res", "unblock"},
          "Cancel an active futures/options order\n\nArgs:\n" ACCOUNT_ARG
          "    order_res ( FutOptOrderResult ) : The order to cancel\n" UNBLOCK_ARG
          "Return:\n    A FutOptOrderResult object of the cancelled order\n\n" ORDER_RESULT_EXAMPLE),
      futopt_method<make_modify_price_obj, Returns::ValueOrRaise>(
          "make_modify_price_obj", {"order", "price", "price_type"},
          "Set price change for order\n\nArgs:\n    order ( FutOptOrderResult ) : The order to change\n"
          "    price ( string ) : Optional, the new price\n"
          "    price_type ( FutOptPriceType ) : Optional, the new price type\n\n"
          "Return:\n    A FutOptModifyPrice object for modify_price()\n\n"
          "For example :\nchange = sdk.futopt.make_modify_price_obj(order_res, \"20000\")\n"
          "sdk.futopt.modify_price(account, change)"),
      futopt_method<make_modify_lot_obj, Returns::ValueOrRaise>(
          "make_modify_lot_obj", {"order", "lot"},
          "Set lot change for order\n\nArgs:\n    order ( FutOptOrderResult ) : The order to change\n"
          "    lot ( int ) : The new number of lots\n\n"
          "Return:\n    A FutOptModifyLot object for modify_lot()\n\n"
          "For example :\nchange = sdk.futopt.make_modify_lot_obj(order_res, 1)\n"
          "sdk.futopt.modify_lot(account, change)"),
      futopt_method<futopt::modify_price>(
          "modify_price", {"account", "order_res", "unblock"},
          "Modify order price\n\nArgs:\n" ACCOUNT_ARG
          "    order_res ( FutOptModifyPrice ) : The change, made by make_modify_price_obj()\n" UNBLOCK_ARG
          "Return:\n    A FutOptOrderResult object of the changed order\n\n" ORDER_RESULT_EXAMPLE),
      futopt_method<futopt::modify_lot>(
          "modify_lot", {"account", "order_res", "unblock"},
          "Modify order lot\n\nArgs:\n" ACCOUNT_ARG
          "    order_res ( FutOptModifyLot ) : The change, made by make_modify_lot_obj()\n" UNBLOCK_ARG
          "Return:\n    A FutOptOrderResult object of the changed order\n\n" ORDER_RESULT_EXAMPLE),
      // Order queries and batches.
      futopt_method<futopt::get_order_results>(
          "get_order_results", {"account", "market_type"},
          "Get today's all futures/options orders; active, canceled, or filled.\n\nArgs:\n" ACCOUNT_ARG MARKET_TYPE_ARG
          "\nReturn:\n    A list contains one or more FutOptOrderResult objects\n\n" ORDER_LIST_EXAMPLE),
      futopt_method<futopt::get_order_results_detail>(
          "get_order_results_detail", {"account", "market_type"},
          "Get today's all futures/options orders with their order process.\n\nArgs:\n" ACCOUNT_ARG MARKET_TYPE_ARG
          "\nReturn:\n    A list contains one or more FutOptOrderResult objects with their "
          "details\n\n" ORDER_LIST_EXAMPLE),
      futopt_method<futopt::order_history>(
          "order_history", {"account", "start_date", "end_date", "market_type"},
          "Retrieve futures/options orders in the record\n\nArgs:\n" ACCOUNT_ARG
          "    start_date ( string ) : Start date, as `20240325` or `2024/03/25`\n"
          "    end_date ( string ) : End date, at most 30 days after the start\n" MARKET_TYPE_ARG
          "\nReturn:\n    A list contains one or more FutOptOrderResult objects\n\n" ORDER_LIST_EXAMPLE),
      futopt_method<futopt::filled_history>(
          "filled_history", {"account", "market_type", "start_date", "end_date"},
          "Retrieve futures/options fills in the record\n\nArgs:\n" ACCOUNT_ARG
          "    market_type ( FutOptMarketType ) : The market\n"
          "    start_date ( string ) : Start date, as `20240325` or `2024/03/25`\n"
          "    end_date ( string ) : Optional, end date\n\n"
          "Return:\n    A list contains one or more FutOptFilledData objects\n\n"
          "For example :\nResult {\n  is_success: True,\n  message: None,\n  data: [FutOptFilledData { ... }, ...]\n}"),
      futopt_method<futopt::batch_place_order>(
          "batch_place_order", {"account", "orders"},
          "Send in a new futures/options batch order\n\nArgs:\n" ACCOUNT_ARG
          "    orders ( list[FutOptOrder] ) : Up to 30 orders\n\n"
          "Return:\n    A list contains one FutOptOrderResult object per order\n\n" ORDER_LIST_EXAMPLE),
      futopt_method<futopt::batch_modify_lot>(
          "batch_modify_lot", {"account", "orders"},
          "Batch modify order lot\n\nArgs:\n" ACCOUNT_ARG "    orders ( list[FutOptModifyLot] ) : Up to 30 changes\n\n"
          "Return:\n    A list contains one FutOptOrderResult object per change\n\n" ORDER_LIST_EXAMPLE),
      futopt_method<futopt::batch_modify_price>(
          "batch_modify_price", {"account", "orders"},
          "Batch modify order price\n\nArgs:\n" ACCOUNT_ARG
          "    orders ( list[FutOptModifyPrice] ) : Up to 30 changes\n\n"
          "Return:\n    A list contains one FutOptOrderResult object per change\n\n" ORDER_LIST_EXAMPLE),
      futopt_method<futopt::batch_cancel_order>(
          "batch_cancel_order", {"account", "orders"},
          "Batch cancel active orders\n\nArgs:\n" ACCOUNT_ARG
          "    orders ( list[FutOptOrderResult] ) : Up to 30 orders to cancel\n\n"
          "Return:\n    A list contains one FutOptOrderResult object per order\n\n" ORDER_LIST_EXAMPLE),
      futopt_method<futopt::batch_order_lists>(
          "batch_order_lists", {"account"},
          "Get today's futures/options batch order list\n\nArgs:\n" ACCOUNT_ARG
          "\nReturn:\n    A list contains one or more BatchResult objects\n\n"
          "For example :\nResult {\n  is_success: True,\n  message: None,\n  data: [BatchResult { ... }, ...]\n}"),
      futopt_method<futopt::batch_order_detail>(
          "batch_order_detail", {"account", "batch"},
          "Check execution status of a futures/options batch\n\nArgs:\n" ACCOUNT_ARG
          "    batch ( BatchResult ) : A batch from batch_order_lists()\n\n"
          "Return:\n    A list contains one FutOptOrderResult object per order of the batch\n\n" ORDER_LIST_EXAMPLE),
      futopt_method<futopt::query_estimate_margin>(
          "query_estimate_margin", {"account", "order"},
          "Query the margin an order would need\n\nArgs:\n" ACCOUNT_ARG
          "    order ( FutOptOrder ) : The order, as it would be placed\n\n"
          "Return:\n    An EstimateMargin object\n\n"
          "For example :\nResult {\n  is_success: True,\n  message: None,\n  data: EstimateMargin {\n"
          "    date: \"2024/03/25\",\n    currency: \"TWD\",\n    estimate_margin: 179000.0,\n}\n}"),
      futopt_method<futopt::convert_symbol, Returns::ValueOrRaise>(
          "convert_symbol", {"stock_symbol", "expiry_date", "strike_price", "call_put"},
          "Convert an account record's symbol into the order symbol\n\nArgs:\n"
          "    stock_symbol ( string ) : The symbol of an accounting result\n"
          "    expiry_date ( string ) : The expiry month, as `202403`\n"
          "    strike_price ( float ) : Optional, the strike price (options only)\n"
          "    call_put ( CallPut ) : Optional, call or put (options only)\n\n"
          "Return:\n    The order symbol as a string\n\n"
          "For example :\nsdk.futopt.convert_symbol(\"TXO\", \"202403\", 20000, CallPut.Call)  # \"TXO20000C4\""),
      futopt_method<single_condition>(
          "single_condition", {"account", "start_date", "end_date", "stop_sign", "condition", "order", "child_info"},
          ""),
      futopt_method<multi_condition>(
          "multi_condition", {"account", "start_date", "end_date", "stop_sign", "conditions", "order", "child_info"},
          ""),
      futopt_method<time_slice_order>(
          "time_slice_order", {"account", "start_date", "end_date", "stop_sign", "split_description", "order"}, ""),
      futopt_method<get_time_slice_order>("get_time_slice_order", {"account", "batch_no", "market_type"}, ""),
      futopt_method<get_condition_history>("get_condition_history",
                                           {"account", "start_date", "end_date", "market_type", "history_type"}, ""),
      futopt_method<get_condition_order>("get_condition_order", {"account", "market_type", "condition_status"}, ""),
      futopt_method<cancel_condition_orders>("cancel_condition_orders", {"account", "guid", "market_type"}, ""),
      futopt_method<trail_profit>("trail_profit", {"account", "start_date", "end_date", "stop_sign", "trail_order"},
                                  ""),
      futopt_method<get_trail_order>("get_trail_order", {"account", "market_type"}, ""),
      futopt_method<get_trail_history>("get_trail_history", {"account", "start_date", "end_date", "market_type"}, ""),
      futopt_method<get_condition_order_by_id>("get_condition_order_by_id", {"account", "guid", "market_type"}, ""),
  };
}

}  // namespace

Ref futopt_create_object(std::shared_ptr<SdkCore> core) {
  static bool installed = false;
  if (!installed) {
    install_methods(record_type<FutoptHandle>(), futopt_methods());
    installed = true;
  }
  return create_object(FutoptHandle{{std::move(core)}});
}

}  // namespace vorel::py
