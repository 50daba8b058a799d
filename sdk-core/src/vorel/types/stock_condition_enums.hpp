// Enumerations of the stock condition orders and the codes the order content carries.
#pragma once

#include <string_view>

#include "vorel/types/enum_info.hpp"

namespace vorel {

enum class ConditionMarketType : int { Common, Fixing, Odd, IntradayOdd };
enum class ConditionOrderType : int { Stock, Margin, Short, DayTrade };
enum class ConditionPriceType : int { Limit, Market, BidPrice, AskPrice, MatchedPrice, LimitUp, LimitDown, Reference };

template <>
struct EnumInfo<ConditionMarketType> {
  static constexpr std::string_view name = "ConditionMarketType";
  static constexpr std::string_view members[] = {"Common", "Fixing", "Odd", "IntradayOdd"};
};
template <>
struct EnumInfo<ConditionOrderType> {
  static constexpr std::string_view name = "ConditionOrderType";
  static constexpr std::string_view members[] = {"Stock", "Margin", "Short", "DayTrade"};
  static constexpr std::string_view requests[] = {"0", "1", "2", "9"};
};
template <>
struct EnumInfo<ConditionPriceType> {
  static constexpr std::string_view name = "ConditionPriceType";
  static constexpr std::string_view members[] = {"Limit",        "Market",  "BidPrice",  "AskPrice",
                                                 "MatchedPrice", "LimitUp", "LimitDown", "Reference"};
  static constexpr std::string_view requests[] = {"0", "1", "2", "3", "4", "5", "6", "7"};
};

// "leadingCode": Common and Fixing "01", Odd "02", IntradayOdd "03".
std::string_view leading_code(ConditionMarketType v);
// Common and Fixing send their quantity in lots of 1000 shares; the odd-lot markets in shares.
bool quantity_in_lots(ConditionMarketType v);
// Kind letter of a stock Reference condition: "T" for Common and Fixing, "S" for the odd-lot markets.
std::string_view stock_reference_kind(ConditionMarketType v);

// Order-kind numbers of a stock condition order: IntradayOdd always "1305"; the others "1301" (single
// condition), "1304" (multi-condition), "1303" (time-sliced).
std::string_view stock_single_condition_kind(ConditionMarketType v);
std::string_view stock_multi_condition_kind(ConditionMarketType v);
std::string_view stock_time_slice_kind(ConditionMarketType v);

// "orderKind": Stock "0", Margin "1", Short "2", DayTrade "9".
std::string_view order_kind(ConditionOrderType v);
// "orderKind" of the closing order of a day trade, by the parent's member: Stock "0", Margin "2",
// Short "1", DayTrade "0".
std::string_view closing_order_kind(ConditionOrderType parent);

// "priceMark": the member value as one digit, "0" .. "7".
std::string_view price_mark(ConditionPriceType v);

}  // namespace vorel
