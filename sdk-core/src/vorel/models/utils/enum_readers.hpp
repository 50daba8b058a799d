// Readers of the enumeration codes in replies, over each enumeration's reply codes (EnumInfo). A code
// is a JSON integer within i64; a code the gateway defines but the system does not support reads as
// UnSupported, any other as UnDefined, each with an Info line under kEnumLogTarget ("101, parse
// BSAction UnSupported Enum"). Only the strict call/put reader refuses codes. Each reader is a field
// reader of the JSON reader layer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "vorel/models/utils/json_reader.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::models {

inline constexpr std::string_view kEnumLogTarget = "sdk_core::vorel::models::utils";

// The member a reply code stands for, and the Info line its reading writes (none for a listed code).
template <class E>
struct CodeReading {
  E member;
  std::optional<std::string> info;
};

template <WithReplyCodes E>
CodeReading<E> from_code(std::int64_t code) {
  using Info = EnumInfo<E>;
  for (const auto& [c, m] : Info::replies)
    if (c == code) return {m, std::nullopt};
  std::string line = std::to_string(code) + ", parse " + std::string(enum_name<E>());
  if constexpr (requires { Info::unsupported; }) {
    if (std::find(std::begin(Info::unsupported), std::end(Info::unsupported), code) != std::end(Info::unsupported))
      return {E::UnSupported, line + " UnSupported Enum"};
  }
  return {E::UnDefined, line + " Undefined Enum"};
}

CodeReading<BSAction> bs_action_from_code(std::int64_t code);
CodeReading<TimeInForce> time_in_force_from_code(std::int64_t code);
CodeReading<OrderType> order_type_from_code(std::int64_t code);
CodeReading<FutOptOrderType> futopt_order_type_from_code(std::int64_t code);
CodeReading<PriceType> price_type_from_code(std::int64_t code);
CodeReading<FutOptPriceType> futopt_price_type_from_code(std::int64_t code);
// 1 Call, 2 Put, every other code UnDefined.
CodeReading<CallPut> call_put_from_code(std::int64_t code);

Status parse_bs_action(const nlohmann::json& v, BSAction& out);
Status parse_opt_bs_action(const nlohmann::json& v, std::optional<BSAction>& out);
Status parse_opt_time_in_force(const nlohmann::json& v, std::optional<TimeInForce>& out);
Status parse_order_type(const nlohmann::json& v, OrderType& out);
Status parse_opt_order_type(const nlohmann::json& v, std::optional<OrderType>& out);
Status parse_futopt_order_type(const nlohmann::json& v, FutOptOrderType& out);
Status parse_opt_futopt_order_type(const nlohmann::json& v, std::optional<FutOptOrderType>& out);
Status parse_opt_price_type(const nlohmann::json& v, std::optional<PriceType>& out);
Status parse_opt_futopt_price_type(const nlohmann::json& v, std::optional<FutOptPriceType>& out);
// 0 UnSupported, 1 Call, 2 Put; any other code logs the UnDefined line and fails with
// "<code> parse CallPut to Enum error".
Status parse_opt_call_put_strict(const nlohmann::json& v, std::optional<CallPut>& out);
// Never fails on an integer: codes other than 1 and 2 read as UnDefined.
Status parse_opt_call_put(const nlohmann::json& v, std::optional<CallPut>& out);

}  // namespace vorel::models
