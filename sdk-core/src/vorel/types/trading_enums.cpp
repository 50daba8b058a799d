#include "vorel/types/trading_enums.hpp"

#include <array>

#include <nlohmann/json.hpp>

namespace vorel {
namespace {

// Codes indexed by member value; the sentinels write their member names.
constexpr std::array<std::string_view, 4> kBSAction = {"1", "2", "UnSupported", "UnDefined"};
constexpr std::array<std::string_view, 5> kTimeInForce = {"0", "10", "20", "UnSupported", "UnDefined"};
constexpr std::array<std::string_view, 7> kOrderType = {"0", "3", "4", "6", "10", "UnSupported", "UnDefined"};
// Auto is requested with 6 but comes back as 2.
constexpr std::array<std::string_view, 6> kFutOptOrderType = {"0", "1", "6", "4", "UnSupported", "UnDefined"};
constexpr std::array<std::string_view, 7> kPriceType = {"0", "10", "1", "2", "21", "UnSupported", "UnDefined"};
constexpr std::array<std::string_view, 6> kFutOptPriceType = {"0", "10", "15", "21", "UnSupported", "UnDefined"};
constexpr std::array<std::string_view, 8> kMarketType = {"0", "30", "20", "20", "0", "20", "UnSupported", "UnDefined"};
constexpr std::array<std::string_view, 6> kFutOptMarketType = {"1", "2", "31", "32", "UnSupported", "UnDefined"};
constexpr std::array<std::string_view, 9> kOxtp = {"0", "15", "20", "30", "120", "100", "600", "UnSupported", "UnDefined"};
constexpr std::array<std::string_view, 4> kCallPut = {"1", "2", "UnSupported", "UnDefined"};

void write_quoted_code(std::string& out, std::string_view code) {
  // Codes are plain ASCII, so no escaping is needed.
  out += '"';
  out += code;
  out += '"';
}

}  // namespace

std::string_view request_code(BSAction v) { return code_of(v, kBSAction); }
std::string_view request_code(TimeInForce v) { return code_of(v, kTimeInForce); }
std::string_view request_code(OrderType v) { return code_of(v, kOrderType); }
std::string_view request_code(FutOptOrderType v) { return code_of(v, kFutOptOrderType); }
std::string_view request_code(PriceType v) { return code_of(v, kPriceType); }
std::string_view request_code(FutOptPriceType v) { return code_of(v, kFutOptPriceType); }
std::string_view request_code(MarketType v) { return code_of(v, kMarketType); }
std::string_view request_code(FutOptMarketType v) { return code_of(v, kFutOptMarketType); }
std::string_view request_code(Oxtp v) { return code_of(v, kOxtp); }
std::string_view request_code(CallPut v) { return code_of(v, kCallPut); }

nlohmann::json bs_action_to_value(BSAction v) { return std::string(request_code(v)); }
nlohmann::json time_in_force_to_value(TimeInForce v) { return std::string(request_code(v)); }
nlohmann::json order_type_to_value(OrderType v) { return std::string(request_code(v)); }
nlohmann::json futopt_order_type_to_value(FutOptOrderType v) { return std::string(request_code(v)); }
nlohmann::json price_type_to_value(PriceType v) { return std::string(request_code(v)); }
nlohmann::json futopt_price_type_to_value(FutOptPriceType v) { return std::string(request_code(v)); }
nlohmann::json market_type_to_value(MarketType v) { return std::string(request_code(v)); }
nlohmann::json futopt_market_type_to_value(FutOptMarketType v) { return std::string(request_code(v)); }
nlohmann::json oxtp_to_value(Oxtp v) { return std::string(request_code(v)); }
nlohmann::json call_put_to_value(CallPut v) { return std::string(request_code(v)); }

void write_bs_action_code(std::string& out, BSAction v) { write_quoted_code(out, request_code(v)); }
void write_order_type_code(std::string& out, OrderType v) { write_quoted_code(out, request_code(v)); }

void to_json(nlohmann::json& j, BSAction v) { j = bs_action_to_value(v); }
void to_json(nlohmann::json& j, TimeInForce v) { j = time_in_force_to_value(v); }
void to_json(nlohmann::json& j, OrderType v) { j = order_type_to_value(v); }
void to_json(nlohmann::json& j, FutOptOrderType v) { j = futopt_order_type_to_value(v); }
void to_json(nlohmann::json& j, PriceType v) { j = price_type_to_value(v); }
void to_json(nlohmann::json& j, FutOptPriceType v) { j = futopt_price_type_to_value(v); }
void to_json(nlohmann::json& j, MarketType v) { j = market_type_to_value(v); }
void to_json(nlohmann::json& j, FutOptMarketType v) { j = futopt_market_type_to_value(v); }
void to_json(nlohmann::json& j, Oxtp v) { j = oxtp_to_value(v); }
void to_json(nlohmann::json& j, CallPut v) { j = call_put_to_value(v); }

}  // namespace vorel
