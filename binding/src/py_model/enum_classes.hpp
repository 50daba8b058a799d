// The 25 enumeration classes: each a name and its members in value order. The core's C++
// enumerations use the same positions, so a value converts by static_cast.
#pragma once

#include "py_runtime/enum_class.hpp"

namespace vorel::py::enums {

inline EnumClass bs_action{"BSAction", {"Buy", "Sell", "UnSupported", "UnDefined"}};
inline EnumClass time_in_force{"TimeInForce", {"ROD", "FOK", "IOC", "UnSupported", "UnDefined"}};
inline EnumClass order_type{"OrderType", {"Stock", "Margin", "Short", "SBL", "DayTrade", "UnSupported", "UnDefined"}};
inline EnumClass price_type{"PriceType",
                            {"Limit", "Market", "LimitUp", "LimitDown", "Reference", "UnSupported", "UnDefined"}};
inline EnumClass market_type{
    "MarketType", {"Common", "Fixing", "Odd", "IntradayOdd", "Emg", "EmgOdd", "UnSupported", "UnDefined"}};
inline EnumClass stock_type{"StockType", {"Stock", "CovertBond", "EtfAndEtn"}};
inline EnumClass call_put{"CallPut", {"Call", "Put", "UnSupported", "UnDefined"}};
inline EnumClass oxtp{"Oxtp",
                      {"NewOrder", "ModifyPrice", "ModifyQuantity", "CancelOrder", "BatchOrderList",
                       "BatchOrderDetail", "EstimateMargin", "UnSupported", "UnDefined"}};
inline EnumClass futopt_order_type{"FutOptOrderType", {"New", "Close", "Auto", "FdayTrade", "UnSupported", "UnDefined"}};
inline EnumClass futopt_price_type{"FutOptPriceType",
                                   {"Limit", "Market", "RangeMarket", "Reference", "UnSupported", "UnDefined"}};
inline EnumClass futopt_market_type{
    "FutOptMarketType", {"Future", "Option", "FutureNight", "OptionNight", "UnSupported", "UnDefined"}};
inline EnumClass trading_type{"TradingType", {"Reference", "Index", "Scheduled"}};
inline EnumClass operator_{"Operator", {"GreaterThanOrEqual", "LessThanOrEqual", "GreaterThan", "LessThan"}};
inline EnumClass trigger_content{"TriggerContent",
                                 {"BidPrice", "AskPrice", "MatchedPrice", "TotalQuantity", "TotalValue", "Time"}};
inline EnumClass time_slice_order_type{"TimeSliceOrderType",
                                       {"Type1", "Type2", "Type3", "Type4", "Type5", "Type6", "Type7"}};
inline EnumClass stop_sign{"StopSign", {"Full", "Partial", "UntilEnd"}};
inline EnumClass condition_status{
    "ConditionStatus",
    {"Type1", "Type2", "Type3", "Type4", "Type5", "Type6", "Type7", "Type8", "Type9", "Type10", "Type11"}};
inline EnumClass history_status{"HistoryStatus", {"Type1", "Type2", "Type3", "Type4", "Type5", "Type6"}};
inline EnumClass direction{"Direction", {"Up", "Down"}};
inline EnumClass condition_market_type{"ConditionMarketType", {"Common", "Fixing", "Odd", "IntradayOdd"}};
inline EnumClass condition_order_type{"ConditionOrderType", {"Stock", "Margin", "Short", "DayTrade"}};
inline EnumClass condition_price_type{
    "ConditionPriceType",
    {"Limit", "Market", "BidPrice", "AskPrice", "MatchedPrice", "LimitUp", "LimitDown", "Reference"}};
inline EnumClass futopt_condition_market_type{"FutOptConditionMarketType",
                                              {"Future", "Option", "FutureNight", "OptionNight"}};
inline EnumClass futopt_condition_order_type{"FutOptConditionOrderType", {"New", "Close"}};
inline EnumClass futopt_condition_price_type{
    "FutOptConditionPriceType",
    {"Limit", "Market", "BidPrice", "AskPrice", "MatchedPrice", "LimitUp", "LimitDown", "Reference", "RangeMarket"}};

}  // namespace vorel::py::enums
