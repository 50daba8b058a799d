/*
 * Turns the stock condition enumerations into order-content codes: leading and closing codes from
 * fixed tables in member order, order kind and price mark from the EnumInfo request codes, and
 * kind numbers by whether the market is IntradayOdd.
 */
#include "vorel/types/stock_condition_enums.hpp"

#include <array>

namespace vorel {
namespace {

// Odd and IntradayOdd are the odd-lot markets; this decides the quantity unit and the Reference
// kind letter.
bool odd_lot(ConditionMarketType v) { return v == ConditionMarketType::Odd || v == ConditionMarketType::IntradayOdd; }

}  // namespace

std::string_view leading_code(ConditionMarketType v) {
  return code_of(v, std::array<std::string_view, 4>{"01", "01", "02", "03"});
}

bool quantity_in_lots(ConditionMarketType v) { return !odd_lot(v); }

std::string_view stock_reference_kind(ConditionMarketType v) { return odd_lot(v) ? "S" : "T"; }

std::string_view stock_single_condition_kind(ConditionMarketType v) {
  return v == ConditionMarketType::IntradayOdd ? "1305" : "1301";
}
std::string_view stock_multi_condition_kind(ConditionMarketType v) {
  return v == ConditionMarketType::IntradayOdd ? "1305" : "1304";
}
std::string_view stock_time_slice_kind(ConditionMarketType v) {
  return v == ConditionMarketType::IntradayOdd ? "1305" : "1303";
}

std::string_view order_kind(ConditionOrderType v) { return request_code(v); }

std::string_view closing_order_kind(ConditionOrderType parent) {
  // Margin and Short swap codes here, while Stock and DayTrade both close with "0".
  return code_of(parent, std::array<std::string_view, 4>{"0", "2", "1", "0"});
}

std::string_view price_mark(ConditionPriceType v) { return request_code(v); }

}  // namespace vorel
