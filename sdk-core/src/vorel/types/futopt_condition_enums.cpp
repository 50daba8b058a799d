/*
 * Maps futures/options condition market types to the kind codes of condition requests. is_night
 * and is_option split the market type into session and product. Each kind function picks its code
 * from those two, together with the trigger or the symbol length.
 */
#include "vorel/types/futopt_condition_enums.hpp"

namespace vorel {

std::string_view market_type_code(FutOptConditionMarketType v) { return request_code(v); }

bool is_night(FutOptConditionMarketType v) {
  return v == FutOptConditionMarketType::FutureNight || v == FutOptConditionMarketType::OptionNight;
}

bool is_option(FutOptConditionMarketType v) {
  return v == FutOptConditionMarketType::Option || v == FutOptConditionMarketType::OptionNight;
}

std::string_view futopt_reference_kind(std::size_t symbol_bytes, FutOptConditionMarketType v) {
  // Symbols under 8 bytes get F, or G at night; longer ones get O, or P at night. For example, a
  // 10-byte night symbol gives P.
  if (symbol_bytes < 8) return is_night(v) ? "G" : "F";
  return is_night(v) ? "P" : "O";
}

std::string_view futopt_single_condition_kind(FutOptConditionMarketType v, TriggerContent trigger) {
  bool opt = is_option(v);
  switch (trigger) {
    case TriggerContent::BidPrice:
    case TriggerContent::AskPrice:
    case TriggerContent::MatchedPrice: return opt ? "3301" : "2301";
    case TriggerContent::TotalQuantity: return opt ? "3302" : "2302";
    case TriggerContent::Time: return opt ? "3303" : "2303";
    // TotalValue has no kind here and yields an empty code.
    case TriggerContent::TotalValue: break;
  }
  return "";
}

std::string_view futopt_multi_condition_kind(FutOptConditionMarketType v) { return is_option(v) ? "3304" : "2304"; }

std::string_view futopt_time_slice_kind(FutOptConditionMarketType v) { return is_option(v) ? "3303" : "2303"; }

std::string_view open_offset_kind(FutOptConditionOrderType v) { return request_code(v); }

std::string_view price_mark(FutOptConditionPriceType v) { return request_code(v); }

}  // namespace vorel
