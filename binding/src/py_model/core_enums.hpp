// The core's trading enumerations tied to their Python classes. Their values are the member positions,
// so a value crosses as it is; include this wherever a record holding them gets a class table.
#pragma once

#include "py_model/enum_classes.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::py {

template <>
struct EnumClassOf<vorel::BSAction> {
  static constexpr EnumClass* cls = &enums::bs_action;
};
template <>
struct EnumClassOf<vorel::TimeInForce> {
  static constexpr EnumClass* cls = &enums::time_in_force;
};
template <>
struct EnumClassOf<vorel::OrderType> {
  static constexpr EnumClass* cls = &enums::order_type;
};
template <>
struct EnumClassOf<vorel::PriceType> {
  static constexpr EnumClass* cls = &enums::price_type;
};
template <>
struct EnumClassOf<vorel::MarketType> {
  static constexpr EnumClass* cls = &enums::market_type;
};
template <>
struct EnumClassOf<vorel::StockType> {
  static constexpr EnumClass* cls = &enums::stock_type;
};
template <>
struct EnumClassOf<vorel::CallPut> {
  static constexpr EnumClass* cls = &enums::call_put;
};
template <>
struct EnumClassOf<vorel::Oxtp> {
  static constexpr EnumClass* cls = &enums::oxtp;
};
template <>
struct EnumClassOf<vorel::FutOptOrderType> {
  static constexpr EnumClass* cls = &enums::futopt_order_type;
};
template <>
struct EnumClassOf<vorel::FutOptPriceType> {
  static constexpr EnumClass* cls = &enums::futopt_price_type;
};
template <>
struct EnumClassOf<vorel::FutOptMarketType> {
  static constexpr EnumClass* cls = &enums::futopt_market_type;
};

}  // namespace vorel::py
