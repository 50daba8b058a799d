/*
 * Maps contract enums to the short text codes sent on the wire. Most enums pass a fixed table to
 * code_of, and the two status mappers fall back to Type1 when no status is given. The trading type
 * uses a switch and has no code for Reference.
 */
#include "vorel/models/contract/constants.hpp"

#include <array>

namespace vorel {

std::string_view trading_type_code(TradingType v) {
  switch (v) {
    case TradingType::Index: return "I";
    case TradingType::Scheduled: return "N";
    // Reference falls through to the empty view below.
    case TradingType::Reference: break;
  }
  // An empty view is also the answer for a value that no case matches.
  return {};
}

std::string_view operator_code(Operator v) { return code_of(v, std::array<std::string_view, 4>{"1", "2", "5", "6"}); }

std::string_view trigger_content_code(TriggerContent v) {
  return code_of(v, std::array<std::string_view, 6>{"BP", "SP", "MP", "TQ", "TV", "TT"});
}

// Any other trigger content returns false.
bool is_price_trigger(TriggerContent v) {
  return v == TriggerContent::BidPrice || v == TriggerContent::AskPrice || v == TriggerContent::MatchedPrice;
}

std::string_view time_slice_order_type_code(TimeSliceOrderType v) {
  return code_of(v, std::array<std::string_view, 7>{"41", "46", "47", "16", "17", "18", "19"});
}

std::string_view stop_sign_code(StopSign v) { return code_of(v, std::array<std::string_view, 3>{"F", "P", "N"}); }

std::string_view condition_status_code(std::optional<ConditionStatus> v) {
  static constexpr std::array<std::string_view, 11> codes = {"QCT01", "QCT02", "QCT03", "QCT04", "QCT05", "QCT06",
                                                             "QCT07", "QCT08", "QCT09", "QCT10", "QCT11"};
  // An absent status is sent as Type1's code, the first entry, "QCT01".
  return code_of(v.value_or(ConditionStatus::Type1), codes);
}

std::string_view history_status_code(std::optional<HistoryStatus> v) {
  static constexpr std::array<std::string_view, 6> codes = {"QCH01", "QCH02", "QCH03", "QCH04", "QCH05", "QCH06"};
  // An absent history status is sent as Type1's code, "QCH01".
  return code_of(v.value_or(HistoryStatus::Type1), codes);
}

}  // namespace vorel
