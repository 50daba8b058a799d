// The trading enumerations, each described once: members (a member's value is its position, what
// Python sees as int()), the request codes written as JSON strings into requests, and the reply codes
// read back from JSON integers (models/utils/enum_readers.hpp reads them, the binding's enumeration
// classes take the names).
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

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
// No sentinels and no codes: StockType is never read from a reply nor written into a request.
enum class StockType : int { Stock, CovertBond, EtfAndEtn };

template <>
struct EnumInfo<BSAction> {
  using E = BSAction;
  static constexpr std::string_view name = "BSAction";
  static constexpr std::string_view members[] = {"Buy", "Sell", "UnSupported", "UnDefined"};
  static constexpr std::string_view requests[] = {"1", "2"};
  static constexpr ReplyCode<E> replies[] = {{1, E::Buy}, {2, E::Sell}};
  static constexpr std::int64_t unsupported[] = {3, 11, 12, 101, 102};
};
template <>
struct EnumInfo<TimeInForce> {
  using E = TimeInForce;
  static constexpr std::string_view name = "TimeInForce";
  static constexpr std::string_view members[] = {"ROD", "FOK", "IOC", "UnSupported", "UnDefined"};
  static constexpr std::string_view requests[] = {"0", "10", "20"};
  static constexpr ReplyCode<E> replies[] = {{0, E::ROD}, {10, E::FOK}, {20, E::IOC}};
  static constexpr std::int64_t unsupported[] = {100};
};
template <>
struct EnumInfo<OrderType> {
  using E = OrderType;
  static constexpr std::string_view name = "OrderType";
  static constexpr std::string_view members[] = {"Stock",    "Margin",      "Short",    "SBL",
                                                 "DayTrade", "UnSupported", "UnDefined"};
  static constexpr std::string_view requests[] = {"0", "3", "4", "6", "10"};
  static constexpr ReplyCode<E> replies[] = {
      {0, E::Stock}, {3, E::Margin}, {4, E::Short}, {6, E::SBL}, {10, E::DayTrade}};
  static constexpr std::int64_t unsupported[] = {5, 13, 14};
};
template <>
struct EnumInfo<FutOptOrderType> {
  using E = FutOptOrderType;
  static constexpr std::string_view name = "FutOptOrderType";
  static constexpr std::string_view members[] = {"New", "Close", "Auto", "FdayTrade", "UnSupported", "UnDefined"};
  // Auto is requested with 6 but comes back as 2.
  static constexpr std::string_view requests[] = {"0", "1", "6", "4"};
  static constexpr ReplyCode<E> replies[] = {{0, E::New}, {1, E::Close}, {2, E::Auto}, {4, E::FdayTrade}};
  static constexpr std::int64_t unsupported[] = {3, 9};
};
template <>
struct EnumInfo<PriceType> {
  using E = PriceType;
  static constexpr std::string_view name = "PriceType";
  static constexpr std::string_view members[] = {"Limit",     "Market",      "LimitUp",  "LimitDown",
                                                 "Reference", "UnSupported", "UnDefined"};
  static constexpr std::string_view requests[] = {"0", "10", "1", "2", "21"};
  static constexpr ReplyCode<E> replies[] = {
      {0, E::Limit}, {10, E::Market}, {1, E::LimitUp}, {2, E::LimitDown}, {21, E::Reference}};
  static constexpr std::int64_t unsupported[] = {15, 40, 41};
};
template <>
struct EnumInfo<FutOptPriceType> {
  using E = FutOptPriceType;
  static constexpr std::string_view name = "FutOptPriceType";
  static constexpr std::string_view members[] = {"Limit",     "Market",      "RangeMarket",
                                                 "Reference", "UnSupported", "UnDefined"};
  static constexpr std::string_view requests[] = {"0", "10", "15", "21"};
  static constexpr ReplyCode<E> replies[] = {{0, E::Limit}, {10, E::Market}, {15, E::RangeMarket}, {21, E::Reference}};
  static constexpr std::int64_t unsupported[] = {1, 2, 40, 41};
};
// No reply reader takes MarketType, FutOptMarketType or Oxtp codes.
template <>
struct EnumInfo<MarketType> {
  static constexpr std::string_view name = "MarketType";
  static constexpr std::string_view members[] = {"Common", "Fixing", "Odd",         "IntradayOdd",
                                                 "Emg",    "EmgOdd", "UnSupported", "UnDefined"};
  static constexpr std::string_view requests[] = {"0", "30", "20", "20", "0", "20"};
};
template <>
struct EnumInfo<FutOptMarketType> {
  static constexpr std::string_view name = "FutOptMarketType";
  static constexpr std::string_view members[] = {"Future",      "Option",      "FutureNight",
                                                 "OptionNight", "UnSupported", "UnDefined"};
  static constexpr std::string_view requests[] = {"1", "2", "31", "32"};
};
template <>
struct EnumInfo<Oxtp> {
  static constexpr std::string_view name = "Oxtp";
  static constexpr std::string_view members[] = {"NewOrder",       "ModifyPrice",    "ModifyQuantity",
                                                 "CancelOrder",    "BatchOrderList", "BatchOrderDetail",
                                                 "EstimateMargin", "UnSupported",    "UnDefined"};
  static constexpr std::string_view requests[] = {"0", "15", "20", "30", "120", "100", "600"};
};
// Only the lenient reader uses the reply codes; the strict one has its own rule (enum_readers.hpp).
template <>
struct EnumInfo<CallPut> {
  using E = CallPut;
  static constexpr std::string_view name = "CallPut";
  static constexpr std::string_view members[] = {"Call", "Put", "UnSupported", "UnDefined"};
  static constexpr std::string_view requests[] = {"1", "2"};
  static constexpr ReplyCode<E> replies[] = {{1, E::Call}, {2, E::Put}};
};
template <>
struct EnumInfo<StockType> {
  static constexpr std::string_view name = "StockType";
  static constexpr std::string_view members[] = {"Stock", "CovertBond", "EtfAndEtn"};
};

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
