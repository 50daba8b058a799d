#include "stock/stock_class.hpp"

#include "py_model/account.hpp"
#include "py_model/condition_classes.hpp"
#include "py_model/condition_enums.hpp"
#include "py_model/core_enums.hpp"
#include "py_model/custom_return_type.hpp"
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

// The condition-order methods in their Python parameter order; the stock methods name no market.
namespace ct = vorel::condition;
namespace mc = vorel::models::condition;
using Conditions = std::vector<mc::Condition>;
using Placed = Result<mc::ConditionOrderResult>;
using Details = Result<ct::Details>;

Placed single_condition(SdkCore& core, Account account, std::string start_date, std::string end_date,
                        StopSign stop_sign, mc::Condition condition, mc::ConditionOrder order,
                        std::optional<mc::TPSLWrapper> child_info) {
  return ct::place_contract_order(core, std::move(account), std::move(start_date), std::move(end_date), stop_sign,
                                  std::move(order), Conditions{std::move(condition)}, std::move(child_info));
}
Placed multi_condition(SdkCore& core, Account account, std::string start_date, std::string end_date, StopSign stop_sign,
                       Conditions conditions, mc::ConditionOrder order, std::optional<mc::TPSLWrapper> child_info) {
  return ct::place_contract_order(core, std::move(account), std::move(start_date), std::move(end_date), stop_sign,
                                  std::move(order), std::move(conditions), std::move(child_info));
}
Placed time_slice_order(SdkCore& core, Account account, std::string start_date, std::string end_date,
                        StopSign stop_sign, mc::SplitDescription split_description, mc::ConditionOrder order) {
  return ct::place_time_slice_order(core, std::move(account), std::move(start_date), std::move(end_date), stop_sign,
                                    std::move(order), std::move(split_description));
}
Placed trail_profit(SdkCore& core, Account account, std::string start_date, std::string end_date, StopSign stop_sign,
                    mc::TrailOrder trail_order) {
  return ct::trail_profit_order(core, std::move(account), std::move(start_date), std::move(end_date), stop_sign,
                                std::move(trail_order));
}
Placed single_condition_day_trade(SdkCore& core, Account account, StopSign stop_sign, std::string end_time,
                                  mc::Condition condition, mc::ConditionOrder order, mc::ConditionDayTrade day_trade,
                                  std::optional<mc::TPSLWrapper> child_info, std::optional<bool> fix_session) {
  return ct::condition_daytrade(core, std::move(account), stop_sign, std::move(end_time),
                                Conditions{std::move(condition)}, std::move(order), std::move(day_trade),
                                std::move(child_info), fix_session);
}
Placed multi_condition_day_trade(SdkCore& core, Account account, StopSign stop_sign, std::string end_time,
                                 Conditions conditions, mc::ConditionOrder order, mc::ConditionDayTrade day_trade,
                                 std::optional<mc::TPSLWrapper> child_info, std::optional<bool> fix_session) {
  return ct::condition_daytrade(core, std::move(account), stop_sign, std::move(end_time), std::move(conditions),
                                std::move(order), std::move(day_trade), std::move(child_info), fix_session);
}
Placed single_condition_stop(SdkCore& core, Account account, std::string start_date, std::string end_date,
                             StopSign stop_sign, mc::Condition condition, mc::ConditionOrder order,
                             Conditions stop_conditions, std::optional<Conditions> second_stop_conditions,
                             std::optional<mc::TPSLWrapper> child_info) {
  return ct::condition_stop_order(core, std::move(account), std::move(start_date), std::move(end_date), stop_sign,
                                  std::move(order), Conditions{std::move(condition)}, std::move(stop_conditions),
                                  std::move(second_stop_conditions), std::move(child_info));
}
Placed multi_condition_stop(SdkCore& core, Account account, std::string start_date, std::string end_date,
                            StopSign stop_sign, Conditions conditions, mc::ConditionOrder order,
                            Conditions stop_conditions, std::optional<Conditions> second_stop_conditions,
                            std::optional<mc::TPSLWrapper> child_info) {
  return ct::condition_stop_order(core, std::move(account), std::move(start_date), std::move(end_date), stop_sign,
                                  std::move(order), std::move(conditions), std::move(stop_conditions),
                                  std::move(second_stop_conditions), std::move(child_info));
}
Details get_condition_order(SdkCore& core, Account account, std::optional<ConditionStatus> condition_status) {
  return ct::query_condition_order(core, std::move(account), std::nullopt, condition_status);
}
Details get_condition_history(SdkCore& core, Account account, std::string start_date, std::string end_date,
                              std::optional<HistoryStatus> history_type) {
  return ct::query_condition_history_all(core, std::move(account), std::move(start_date), std::move(end_date),
                                         std::nullopt, history_type);
}
Details get_condition_order_by_id(SdkCore& core, Account account, std::string guid) {
  return ct::query_by_guid(core, std::move(account), std::move(guid), std::nullopt);
}
Details get_condition_daytrade_by_id(SdkCore& core, Account account, std::string guid) {
  return ct::query_condition_daytrade_by_guid(core, std::move(account), std::move(guid));
}
Details get_time_slice_order(SdkCore& core, Account account, std::string batch_no) {
  return ct::query_time_slice_order(core, std::move(account), std::move(batch_no), std::nullopt);
}
Details get_trail_order(SdkCore& core, Account account) {
  return ct::query_trail_order(core, std::move(account), std::nullopt);
}
Details get_trail_history(SdkCore& core, Account account, std::string start_date, std::string end_date) {
  return ct::query_trail_order_history(core, std::move(account), std::move(start_date), std::move(end_date),
                                       std::nullopt);
}
Result<std::string> cancel_condition_orders(SdkCore& core, Account account, std::string guid) {
  return ct::cancel_condition_order(core, std::move(account), std::move(guid), std::nullopt);
}

#define ACCOUNT_ARG "    account ( Account ) : Ordering account\n"
#define ORDER_RESULT_EXAMPLE                                                                                   \
  "For example :\nResult {\n  is_success: True,\n  message: None,\n  data: OrderResult {\n"                    \
  "    function_type: 0,\n    date: \"2024/03/25\",\n    seq_no: \"00000000001\",\n    branch_no: \"6460\",\n" \
  "    account: \"1234567\",\n    order_no: \"x0001\",\n    ...\n}\n}"

template <auto Fn, Returns Style = Returns::Custom>
MethodRow stock_method(const char* name, std::vector<std::string> params, std::string doc) {
  return method<StockHandle, Fn, Style>("Stock", name, std::move(params), std::move(doc));
}

std::vector<MethodRow> stock_methods() {
  return {
      stock_method<stock::place_order>("place_order", {"account", "py_order", "unblock"},
                                       "Send in a new order\n\nArgs:\n" ACCOUNT_ARG
                                       "    py_order ( Order ) : The order to send\n"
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
      stock_method<stock::margin_quota>("margin_quota", {"account", "symbol"},
                                        "Check available margin quota\n\nArgs:\n" ACCOUNT_ARG
                                        "    symbol ( string ) : Stock symbol\n\n"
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
          "For example :\nResult {\n  is_success: True,\n  message: None,\n  data: SymbolQuote { symbol: \"2330\", ... "
          "}\n}"),
      stock_method<stock::query_symbol_snapshot>(
          "query_symbol_snapshot", {"account", "market_type", "stock_types"},
          "Query symbol snapshot information for multiple stocks\n\nArgs:\n" ACCOUNT_ARG
          "    market_type ( MarketType ) : Optional, the market (default Common)\n"
          "    stock_types ( list[StockType] ) : Optional, the kinds of stock (default [Stock])\n\n"
          "Return:\n    A list contains one or more SymbolQuote objects\n\n"
          "For example :\nResult {\n  is_success: True,\n  message: None,\n  data: [SymbolQuote { ... }, ...]\n}"),
      stock_method<single_condition>(
          "single_condition", {"account", "start_date", "end_date", "stop_sign", "condition", "order", "child_info"},
          ""),
      stock_method<multi_condition>(
          "multi_condition", {"account", "start_date", "end_date", "stop_sign", "conditions", "order", "child_info"},
          ""),
      stock_method<time_slice_order>(
          "time_slice_order", {"account", "start_date", "end_date", "stop_sign", "split_description", "order"}, ""),
      stock_method<trail_profit>("trail_profit", {"account", "start_date", "end_date", "stop_sign", "trail_order"}, ""),
      stock_method<single_condition_day_trade>(
          "single_condition_day_trade",
          {"account", "stop_sign", "end_time", "condition", "order", "day_trade", "child_info", "fix_session"}, ""),
      stock_method<multi_condition_day_trade>(
          "multi_condition_day_trade",
          {"account", "stop_sign", "end_time", "conditions", "order", "day_trade", "child_info", "fix_session"}, ""),
      stock_method<single_condition_stop>("single_condition_stop",
                                          {"account", "start_date", "end_date", "stop_sign", "condition", "order",
                                           "stop_conditions", "second_stop_conditions", "child_info"},
                                          ""),
      stock_method<multi_condition_stop>("multi_condition_stop",
                                         {"account", "start_date", "end_date", "stop_sign", "conditions", "order",
                                          "stop_conditions", "second_stop_conditions", "child_info"},
                                         ""),
      stock_method<get_condition_order>("get_condition_order", {"account", "condition_status"}, ""),
      stock_method<get_condition_history>("get_condition_history",
                                          {"account", "start_date", "end_date", "history_type"}, ""),
      stock_method<get_condition_order_by_id>("get_condition_order_by_id", {"account", "guid"}, ""),
      stock_method<get_condition_daytrade_by_id>("get_condition_daytrade_by_id", {"account", "guid"}, ""),
      stock_method<get_time_slice_order>("get_time_slice_order", {"account", "batch_no"}, ""),
      stock_method<get_trail_order>("get_trail_order", {"account"}, ""),
      stock_method<get_trail_history>("get_trail_history", {"account", "start_date", "end_date"}, ""),
      stock_method<cancel_condition_orders>("cancel_condition_orders", {"account", "guid"}, ""),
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
