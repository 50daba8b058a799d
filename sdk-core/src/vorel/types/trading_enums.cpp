/*
 * Writes the trading enumerations' request codes in two ways: as JSON string values through
 * nlohmann's to_json hooks, and as quoted codes appended to hand-built JSON text. Both read
 * request_code, so every code comes from the type's EnumInfo requests table.
 */
#include "vorel/types/trading_enums.hpp"

#include <nlohmann/json.hpp>

namespace vorel {
namespace {

// Wraps the code in a std::string so the JSON value is a string; Sell becomes "2", not the number
// 2.
template <WithRequestCodes E>
nlohmann::json code_value(E v) {
  return std::string(request_code(v));
}

void write_quoted_code(std::string& out, std::string_view code) {
  // Codes are plain ASCII, so no escaping is needed.
  out += '"';
  out += code;
  out += '"';
}

}  // namespace

void write_bs_action_code(std::string& out, BSAction v) { write_quoted_code(out, request_code(v)); }
void write_order_type_code(std::string& out, OrderType v) { write_quoted_code(out, request_code(v)); }

void to_json(nlohmann::json& j, BSAction v) { j = code_value(v); }
void to_json(nlohmann::json& j, TimeInForce v) { j = code_value(v); }
void to_json(nlohmann::json& j, OrderType v) { j = code_value(v); }
void to_json(nlohmann::json& j, FutOptOrderType v) { j = code_value(v); }
void to_json(nlohmann::json& j, PriceType v) { j = code_value(v); }
void to_json(nlohmann::json& j, FutOptPriceType v) { j = code_value(v); }
void to_json(nlohmann::json& j, MarketType v) { j = code_value(v); }
void to_json(nlohmann::json& j, FutOptMarketType v) { j = code_value(v); }
void to_json(nlohmann::json& j, Oxtp v) { j = code_value(v); }
void to_json(nlohmann::json& j, CallPut v) { j = code_value(v); }

}  // namespace vorel
