// Trailing-profit orders: follow the matched price of one symbol from a base price by a distance, then
// place the described order. One subscription record whose first condition is the trail string
// ("A,1234,MP,58050?500,U") and whose first content is the order.
#pragma once

#include <cstdint>
#include <string>

#include "util/error.hpp"
#include "vorel/methods/condition/contract_order.hpp"
#include "vorel/models/utils/record.hpp"
#include "vorel/types/trail_direction.hpp"

namespace vorel::methods::condition {

struct TrailOrder {
  std::string symbol;
  std::string price;
  Direction direction = Direction::Up;
  std::int32_t percentage = 0;
  BSAction buy_sell = BSAction::Buy;
  std::int64_t quantity = 0;
  ConditionPriceType price_type = ConditionPriceType::Limit;
  std::int32_t diff = 0;
  TimeInForce time_in_force = TimeInForce::ROD;
  ConditionOrderType order_type = ConditionOrderType::Stock;
};

struct FutOptTrailOrder {
  std::string symbol;
  std::string price;
  Direction direction = Direction::Up;
  std::int32_t tick_num = 0;
  BSAction buy_sell = BSAction::Buy;
  std::int64_t lot = 0;
  FutOptConditionPriceType price_type = FutOptConditionPriceType::Limit;
  std::int32_t diff = 0;
  TimeInForce time_in_force = TimeInForce::ROD;
  FutOptConditionOrderType order_type = FutOptConditionOrderType::New;
};

constexpr auto description(wire::Tag<TrailOrder>) {
  using R = TrailOrder;
  using rec::member;
  return rec::describe<R>("TrailOrder", member<&R::symbol>("symbol"), member<&R::price>("price"),
                          member<&R::direction>("direction"), member<&R::percentage>("percentage"),
                          member<&R::buy_sell>("buy_sell"), member<&R::quantity>("quantity"),
                          member<&R::price_type>("price_type"), member<&R::diff>("diff"),
                          member<&R::time_in_force>("time_in_force"), member<&R::order_type>("order_type"));
}

constexpr auto description(wire::Tag<FutOptTrailOrder>) {
  using R = FutOptTrailOrder;
  using rec::member;
  return rec::describe<R>("FutOptTrailOrder", member<&R::symbol>("symbol"), member<&R::price>("price"),
                          member<&R::direction>("direction"), member<&R::tick_num>("tick_num"),
                          member<&R::buy_sell>("buy_sell"), member<&R::lot>("lot"),
                          member<&R::price_type>("price_type"), member<&R::diff>("diff"),
                          member<&R::time_in_force>("time_in_force"), member<&R::order_type>("order_type"));
}

// Field checks; their failure travels as OtherError carrying the check's text.
Status check(const TrailOrder& o);
Status check(const FutOptTrailOrder& o);

// The trail string. A symbol holding "," ";" or "?" is refused (ParamError "symbol"), and so are a price
// the decimal type cannot hold ("price") and a distance whose hundredfold leaves 32 bits.
Result<std::string> trail_condition_string(const TrailOrder& o);
Result<std::string> trail_condition_string(const FutOptTrailOrder& o);

// The content before the account step. A stock quantity that is not whole lots of 1000 is refused
// (ParamError "quantity").
Result<OrderContent> trail_order_content(const TrailOrder& o);
Result<OrderContent> trail_order_content(const FutOptTrailOrder& o);

inline constexpr std::string_view kStockTrailKind = "1308";
inline constexpr std::string_view kFutoptTrailKind = "2305";

// The subscription record of a checked trailing order (dates already "%Y/%m/%d").
Result<ContractOrder> build_trail_order(const std::string& start_date, const std::string& end_date, StopSign stop_sign,
                                        const TrailOrder& o, const models::PersonalInfo& person,
                                        const Account& account);
Result<ContractOrder> build_futopt_trail_order(const std::string& start_date, const std::string& end_date,
                                               StopSign stop_sign, const FutOptTrailOrder& o,
                                               const models::PersonalInfo& person, const Account& account);

}  // namespace vorel::methods::condition
