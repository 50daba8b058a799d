// The trading enumerations. A member's value is its position in the member list (what Python sees
// as int()); the gateway's codes are a separate mapping, written as JSON strings into requests and
// read back from JSON integers in replies (see models/utils/enum_readers.hpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "vorel/types/enum_info.hpp"

namespace vorel {

enum class BSAction : int { Buy, Sell, UnSupported, UnDefined };
enum class TimeInForce : int { ROD, FOK, IOC, UnSupported, UnDefined };
enum class OrderType : int { Stock, Margin, Short, SBL, DayTrade, UnSupported, UnDefined };
enum class FutOptOrderType : int { New, Close, Auto, FdayTrade, UnSupported, UnDefined };
enum class PriceType : int { Limit, Market, LimitUp, LimitDown, Reference, UnSupported, UnDefined };
enum class FutOptPriceType : int { Limit, Market, RangeMarket, Reference, UnSupported, UnDefined };
enum class MarketType : int { Common, Fixing, Odd, IntradayOdd, Emg, EmgOdd, UnSupported, UnDefined };
enum class FutOptMarketType : int { Future, Option, FutureNight, OptionNight, UnSupported, UnDefined };
enum class Oxtp : std::uint8_t {
  NewOrder,
  ModifyPrice,
  ModifyQuantity,
  CancelOrder,
  BatchOrderList,
  BatchOrderDetail,
  EstimateMargin,
  UnSupported,
  UnDefined,
};
enum class CallPut : std::uint8_t { Call, Put, UnSupported, UnDefined };
// No sentinels: StockType is never read from a reply.
enum class StockType : int { Stock, CovertBond, EtfAndEtn };

template <>
struct EnumInfo<BSAction> {
  static constexpr std::string_view name = "BSAction";
  static constexpr std::string_view members[] = {"Buy", "Sell", "UnSupported", "UnDefined"};
};
template <>
struct EnumInfo<TimeInForce> {
  static constexpr std::string_view name = "TimeInForce";
  static constexpr std::string_view members[] = {"ROD", "FOK", "IOC", "UnSupported", "UnDefined"};
};
template <>
struct EnumInfo<OrderType> {
  static constexpr std::string_view name = "OrderType";
  static constexpr std::string_view members[] = {"Stock",    "Margin",      "Short",    "SBL",
                                                  "DayTrade", "UnSupported", "UnDefined"};
};
template <>
struct EnumInfo<FutOptOrderType> {
  static constexpr std::string_view name = "FutOptOrderType";
  static constexpr std::string_view members[] = {"New", "Close", "Auto", "FdayTrade", "UnSupported", "UnDefined"};
};
template <>
struct EnumInfo<PriceType> {
  static constexpr std::string_view name = "PriceType";
  static constexpr std::string_view members[] = {"Limit",     "Market",      "LimitUp",  "LimitDown",
                                                 "Reference", "UnSupported", "UnDefined"};
};
template <>
struct EnumInfo<FutOptPriceType> {
  static constexpr std::string_view name = "FutOptPriceType";
  static constexpr std::string_view members[] = {"Limit",     "Market",      "RangeMarket",
                                                 "Reference", "UnSupported", "UnDefined"};
};
template <>
struct EnumInfo<MarketType> {
  static constexpr std::string_view name = "MarketType";
  static constexpr std::string_view members[] = {"Common", "Fixing", "Odd",         "IntradayOdd",
                                                 "Emg",    "EmgOdd", "UnSupported", "UnDefined"};
};
template <>
struct EnumInfo<FutOptMarketType> {
  static constexpr std::string_view name = "FutOptMarketType";
  static constexpr std::string_view members[] = {"Future",      "Option",      "FutureNight",
                                                 "OptionNight", "UnSupported", "UnDefined"};
};
template <>
struct EnumInfo<Oxtp> {
  static constexpr std::string_view name = "Oxtp";
  static constexpr std::string_view members[] = {"NewOrder",         "ModifyPrice",    "ModifyQuantity",
                                                 "CancelOrder",      "BatchOrderList", "BatchOrderDetail",
                                                 "EstimateMargin",   "UnSupported",    "UnDefined"};
};
template <>
struct EnumInfo<CallPut> {
  static constexpr std::string_view name = "CallPut";
  static constexpr std::string_view members[] = {"Call", "Put", "UnSupported", "UnDefined"};
};
template <>
struct EnumInfo<StockType> {
  static constexpr std::string_view name = "StockType";
  static constexpr std::string_view members[] = {"Stock", "CovertBond", "EtfAndEtn"};
};

// Request codes. A sentinel member writes its own name.
std::string_view request_code(BSAction v);
std::string_view request_code(TimeInForce v);
std::string_view request_code(OrderType v);
std::string_view request_code(FutOptOrderType v);
std::string_view request_code(PriceType v);
std::string_view request_code(FutOptPriceType v);
std::string_view request_code(MarketType v);
std::string_view request_code(FutOptMarketType v);
std::string_view request_code(Oxtp v);
std::string_view request_code(CallPut v);

// The writers: each member as a JSON string holding its request code.
nlohmann::json bs_action_to_value(BSAction v);
nlohmann::json time_in_force_to_value(TimeInForce v);
nlohmann::json order_type_to_value(OrderType v);
nlohmann::json futopt_order_type_to_value(FutOptOrderType v);
nlohmann::json price_type_to_value(PriceType v);
nlohmann::json futopt_price_type_to_value(FutOptPriceType v);
nlohmann::json market_type_to_value(MarketType v);
nlohmann::json futopt_market_type_to_value(FutOptMarketType v);
nlohmann::json oxtp_to_value(Oxtp v);
nlohmann::json call_put_to_value(CallPut v);

// Straight into JSON text: the code in double quotes ("2" quoted for Sell).
void write_bs_action_code(std::string& out, BSAction v);
void write_order_type_code(std::string& out, OrderType v);

// JSON serialisation of the members that have writers, so a record holding one can be written with
// nlohmann's conversions. StockType has none on purpose.
void to_json(nlohmann::json& j, BSAction v);
void to_json(nlohmann::json& j, TimeInForce v);
void to_json(nlohmann::json& j, OrderType v);
void to_json(nlohmann::json& j, FutOptOrderType v);
void to_json(nlohmann::json& j, PriceType v);
void to_json(nlohmann::json& j, FutOptPriceType v);
void to_json(nlohmann::json& j, MarketType v);
void to_json(nlohmann::json& j, FutOptMarketType v);
void to_json(nlohmann::json& j, Oxtp v);
void to_json(nlohmann::json& j, CallPut v);

}  // namespace vorel
