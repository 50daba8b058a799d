// The 25 enumeration classes, under the names the module registers them by. Each is made from its
// enumeration's one source in the core (names and members); nothing about them is written here.
#pragma once

#include "py_runtime/enum_class.hpp"
#include "vorel/types/condition_enums.hpp"
#include "vorel/types/futopt_condition_enums.hpp"
#include "vorel/types/stock_condition_enums.hpp"
#include "vorel/types/trading_enums.hpp"
#include "vorel/types/trail_direction.hpp"

namespace vorel::py::enums {

// Each name is a reference bound to the variable template enum_class_of<E>, so it names that same
// object rather than a copy. As an inline variable, it is one entity across every translation unit
// that includes this header.
inline EnumClass& bs_action = enum_class_of<BSAction>;
inline EnumClass& time_in_force = enum_class_of<TimeInForce>;
inline EnumClass& order_type = enum_class_of<OrderType>;
inline EnumClass& price_type = enum_class_of<PriceType>;
inline EnumClass& market_type = enum_class_of<MarketType>;
inline EnumClass& stock_type = enum_class_of<StockType>;
inline EnumClass& call_put = enum_class_of<CallPut>;
inline EnumClass& oxtp = enum_class_of<Oxtp>;
inline EnumClass& futopt_order_type = enum_class_of<FutOptOrderType>;
inline EnumClass& futopt_price_type = enum_class_of<FutOptPriceType>;
inline EnumClass& futopt_market_type = enum_class_of<FutOptMarketType>;
// condition_enums.hpp refers to these names through its macro, and lib.cpp refers to them through
// `.cell`. Renaming one here means changing both.
inline EnumClass& trading_type = enum_class_of<TradingType>;
inline EnumClass& operator_ = enum_class_of<Operator>;
inline EnumClass& trigger_content = enum_class_of<TriggerContent>;
inline EnumClass& time_slice_order_type = enum_class_of<TimeSliceOrderType>;
inline EnumClass& stop_sign = enum_class_of<StopSign>;
inline EnumClass& condition_status = enum_class_of<ConditionStatus>;
inline EnumClass& history_status = enum_class_of<HistoryStatus>;
inline EnumClass& direction = enum_class_of<Direction>;
inline EnumClass& condition_market_type = enum_class_of<ConditionMarketType>;
inline EnumClass& condition_order_type = enum_class_of<ConditionOrderType>;
inline EnumClass& condition_price_type = enum_class_of<ConditionPriceType>;
// condition_market_arg.hpp takes FutOptConditionMarketType::Future as the default market when
// Python leaves the argument out or passes None.
inline EnumClass& futopt_condition_market_type = enum_class_of<FutOptConditionMarketType>;
inline EnumClass& futopt_condition_order_type = enum_class_of<FutOptConditionOrderType>;
inline EnumClass& futopt_condition_price_type = enum_class_of<FutOptConditionPriceType>;

}  // namespace vorel::py::enums
