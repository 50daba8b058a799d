// The core's trading enumerations tied to their Python classes. Their values are the member positions,
// so a value crosses as it is; include this wherever a record holding them gets a class table.
#pragma once

#include "py_model/enum_classes.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::py {

template <>
inline constexpr EnumClass* enum_class_of<vorel::BSAction> = &enums::bs_action;
template <>
inline constexpr EnumClass* enum_class_of<vorel::TimeInForce> = &enums::time_in_force;
template <>
inline constexpr EnumClass* enum_class_of<vorel::OrderType> = &enums::order_type;
template <>
inline constexpr EnumClass* enum_class_of<vorel::PriceType> = &enums::price_type;
template <>
inline constexpr EnumClass* enum_class_of<vorel::MarketType> = &enums::market_type;
template <>
inline constexpr EnumClass* enum_class_of<vorel::StockType> = &enums::stock_type;
template <>
inline constexpr EnumClass* enum_class_of<vorel::CallPut> = &enums::call_put;
template <>
inline constexpr EnumClass* enum_class_of<vorel::Oxtp> = &enums::oxtp;
template <>
inline constexpr EnumClass* enum_class_of<vorel::FutOptOrderType> = &enums::futopt_order_type;
template <>
inline constexpr EnumClass* enum_class_of<vorel::FutOptPriceType> = &enums::futopt_price_type;
template <>
inline constexpr EnumClass* enum_class_of<vorel::FutOptMarketType> = &enums::futopt_market_type;

}  // namespace vorel::py
