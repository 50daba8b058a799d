// Enumerations of the futures/options condition orders and the codes the order content carries.
#pragma once

#include <cstddef>
#include <string_view>

#include "vorel/types/condition_enums.hpp"
#include "vorel/types/enum_info.hpp"

namespace vorel {

enum class FutOptConditionMarketType : int { Future, Option, FutureNight, OptionNight };
enum class FutOptConditionOrderType : int { New, Close };
enum class FutOptConditionPriceType : int {
  Limit,
  Market,
  BidPrice,
  AskPrice,
  MatchedPrice,
  LimitUp,
  LimitDown,
  Reference,
  RangeMarket,
};

template <>
struct EnumInfo<FutOptConditionMarketType> {
  static constexpr std::string_view name = "FutOptConditionMarketType";
  static constexpr std::string_view members[] = {"Future", "Option", "FutureNight", "OptionNight"};
  static constexpr std::string_view requests[] = {"F", "O", "G", "P"};
};
template <>
struct EnumInfo<FutOptConditionOrderType> {
  static constexpr std::string_view name = "FutOptConditionOrderType";
  static constexpr std::string_view members[] = {"New", "Close"};
  static constexpr std::string_view requests[] = {"0", "1"};
};
template <>
struct EnumInfo<FutOptConditionPriceType> {
  static constexpr std::string_view name = "FutOptConditionPriceType";
  static constexpr std::string_view members[] = {"Limit",   "Market",    "BidPrice",  "AskPrice",   "MatchedPrice",
                                                 "LimitUp", "LimitDown", "Reference", "RangeMarket"};
  static constexpr std::string_view requests[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8"};
};

// "marketType" of the order content: Future "F", Option "O", FutureNight "G", OptionNight "P".
std::string_view market_type_code(FutOptConditionMarketType v);
bool is_night(FutOptConditionMarketType v);
bool is_option(FutOptConditionMarketType v);

// Kind letter of a futures/options Reference condition: by the symbol's length in bytes (shorter than
// 8: "F" day, "G" night; otherwise "O" day, "P" night), not by future or option.
std::string_view futopt_reference_kind(std::size_t symbol_bytes, FutOptConditionMarketType v);

// Order-kind numbers, "23.." for futures and "33.." for options. A single condition goes by its
// trigger (prices "x301", TotalQuantity "x302", Time "x303", TotalValue the empty text).
std::string_view futopt_single_condition_kind(FutOptConditionMarketType v, TriggerContent trigger);
std::string_view futopt_multi_condition_kind(FutOptConditionMarketType v);
std::string_view futopt_time_slice_kind(FutOptConditionMarketType v);

// "openOffsetKind": New "0", Close "1".
std::string_view open_offset_kind(FutOptConditionOrderType v);

// "priceMark": the member value as one digit, "0" .. "8".
std::string_view price_mark(FutOptConditionPriceType v);

}  // namespace vorel
