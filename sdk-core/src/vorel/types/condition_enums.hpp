// Enumerations shared by the stock and futures/options condition orders. They only travel into
// requests, so they have codes but no readers and no sentinel members.
#pragma once

#include <optional>
#include <string_view>

#include "vorel/types/enum_info.hpp"

namespace vorel {

enum class TradingType : int { Reference, Index, Scheduled };
enum class Operator : int { GreaterThanOrEqual, LessThanOrEqual, GreaterThan, LessThan };
enum class TriggerContent : int { BidPrice, AskPrice, MatchedPrice, TotalQuantity, TotalValue, Time };
enum class TimeSliceOrderType : int { Type1, Type2, Type3, Type4, Type5, Type6, Type7 };
enum class StopSign : int { Full, Partial, UntilEnd };
enum class ConditionStatus : int { Type1, Type2, Type3, Type4, Type5, Type6, Type7, Type8, Type9, Type10, Type11 };
enum class HistoryStatus : int { Type1, Type2, Type3, Type4, Type5, Type6 };

template <>
struct EnumInfo<TradingType> {
  static constexpr std::string_view name = "TradingType";
  static constexpr std::string_view members[] = {"Reference", "Index", "Scheduled"};
};
template <>
struct EnumInfo<Operator> {
  static constexpr std::string_view name = "Operator";
  static constexpr std::string_view members[] = {"GreaterThanOrEqual", "LessThanOrEqual", "GreaterThan", "LessThan"};
  static constexpr std::string_view requests[] = {"1", "2", "5", "6"};
};
template <>
struct EnumInfo<TriggerContent> {
  static constexpr std::string_view name = "TriggerContent";
  static constexpr std::string_view members[] = {"BidPrice",      "AskPrice",   "MatchedPrice",
                                                 "TotalQuantity", "TotalValue", "Time"};
  static constexpr std::string_view requests[] = {"BP", "SP", "MP", "TQ", "TV", "TT"};
};
template <>
struct EnumInfo<TimeSliceOrderType> {
  static constexpr std::string_view name = "TimeSliceOrderType";
  static constexpr std::string_view members[] = {"Type1", "Type2", "Type3", "Type4", "Type5", "Type6", "Type7"};
  static constexpr std::string_view requests[] = {"41", "46", "47", "16", "17", "18", "19"};
};
template <>
struct EnumInfo<StopSign> {
  static constexpr std::string_view name = "StopSign";
  static constexpr std::string_view members[] = {"Full", "Partial", "UntilEnd"};
  static constexpr std::string_view requests[] = {"F", "P", "N"};
};
template <>
struct EnumInfo<ConditionStatus> {
  static constexpr std::string_view name = "ConditionStatus";
  static constexpr std::string_view members[] = {"Type1", "Type2", "Type3", "Type4",  "Type5", "Type6",
                                                 "Type7", "Type8", "Type9", "Type10", "Type11"};
  static constexpr std::string_view requests[] = {"QCT01", "QCT02", "QCT03", "QCT04", "QCT05", "QCT06",
                                                  "QCT07", "QCT08", "QCT09", "QCT10", "QCT11"};
};
template <>
struct EnumInfo<HistoryStatus> {
  static constexpr std::string_view name = "HistoryStatus";
  static constexpr std::string_view members[] = {"Type1", "Type2", "Type3", "Type4", "Type5", "Type6"};
  static constexpr std::string_view requests[] = {"QCH01", "QCH02", "QCH03", "QCH04", "QCH05", "QCH06"};
};

// Kind letter of an Index ("I") or Scheduled ("N") condition; a Reference condition's letter depends
// on the order (stock_reference_kind, futopt_reference_kind).
std::string_view trading_type_code(TradingType v);
// The comparison of a condition string: "1", "2", "5", "6" (there is no 3 or 4).
std::string_view operator_code(Operator v);
// The trigger of a condition string: "BP", "SP", "MP", "TQ", "TV", "TT".
std::string_view trigger_content_code(TriggerContent v);
// BP, SP and MP carry prices (their values are sent in hundredths).
bool is_price_trigger(TriggerContent v);
// "method" of a split description: "41", "46", "47", "16", "17", "18", "19".
std::string_view time_slice_order_type_code(TimeSliceOrderType v);
// "stopSign": "F", "P", "N".
std::string_view stop_sign_code(StopSign v);
// The web-API name of the condition-order query: "QCT01" .. "QCT11"; absent asks for "QCT01".
std::string_view condition_status_code(std::optional<ConditionStatus> v);
// The web-API name of the condition-history query: "QCH01" .. "QCH06"; absent asks for "QCH01".
std::string_view history_status_code(std::optional<HistoryStatus> v);

}  // namespace vorel
