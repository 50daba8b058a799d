/*
 * Turns condition-order enumerations into their request codes, mostly through the shared EnumInfo
 * tables.
 */
#include "vorel/types/condition_enums.hpp"

namespace vorel {

std::string_view trading_type_code(TradingType v) {
  switch (v) {
    case TradingType::Index: return "I";
    case TradingType::Scheduled: return "N";
    // Reference has no letter of its own here: it falls through to the empty view below, and its
    // letter comes from the order.
    case TradingType::Reference: break;
  }
  return {};
}

std::string_view operator_code(Operator v) { return request_code(v); }

std::string_view trigger_content_code(TriggerContent v) { return request_code(v); }

// TotalQuantity, TotalValue and Time are not prices.
bool is_price_trigger(TriggerContent v) {
  return v == TriggerContent::BidPrice || v == TriggerContent::AskPrice || v == TriggerContent::MatchedPrice;
}

std::string_view time_slice_order_type_code(TimeSliceOrderType v) { return request_code(v); }

std::string_view stop_sign_code(StopSign v) { return request_code(v); }

std::string_view condition_status_code(std::optional<ConditionStatus> v) {
  return request_code(v.value_or(ConditionStatus::Type1));
}

std::string_view history_status_code(std::optional<HistoryStatus> v) {
  return request_code(v.value_or(HistoryStatus::Type1));
}

}  // namespace vorel
