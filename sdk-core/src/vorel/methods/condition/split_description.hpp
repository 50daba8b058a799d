// Time-sliced orders: how one order is placed in pieces, the description sent beside it and its
// subscription record (whose only condition is the start time).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "vorel/errors/domain_errors.hpp"
#include "vorel/methods/condition/contract_order.hpp"
#include "vorel/models/utils/record.hpp"

namespace vorel::methods::condition {

struct SplitDescription {
  TimeSliceOrderType method = TimeSliceOrderType::Type1;
  std::int32_t interval = 0;
  std::int64_t single_quantity = 0;
  std::optional<std::int64_t> total_quantity;
  std::string start_time;
  std::optional<std::string> end_time;

  bool operator==(const SplitDescription&) const = default;
};

constexpr auto description(wire::Tag<SplitDescription>) {
  using R = SplitDescription;
  using rec::member;
  return rec::describe<R>("SplitDescription", member<&R::method>("method"), member<&R::interval>("interval"),
                          member<&R::single_quantity>("single_quantity"), member<&R::total_quantity>("total_quantity"),
                          member<&R::start_time>("start_time"), member<&R::end_time>("end_time"))
      .wrapped();
}

// Which of end_time and total_quantity the method needs or forbids (ParamError naming the field).
std::optional<OrderCheckError> check_split_description(const SplitDescription& d);

// The description as sent. Stock lot markets send quantities in lots of 1000 (a remainder is refused,
// ParamError naming the field); Type4 and Type6 send a total of 0, Type5 and Type7 the user's total.
Result<SplitDescription> split_description_wire(const ConditionOrder& o, const SplitDescription& d);
SplitDescription futopt_split_description_wire(const FutOptConditionOrder& o, const SplitDescription& d);

// {"endTime","interval","method","singleQuantity","startTime","totalQuantity"}; absent ones as null.
nlohmann::json split_description_json(const SplitDescription& wire);

// Scheduled, "TIME", Time, GreaterThanOrEqual at the start time (Type1-3) or "091000" (Type4-7).
Condition time_condition(const SplitDescription& wire);

Result<ContractOrder> build_time_slice_order(const std::string& start_date, const std::string& end_date,
                                             StopSign stop_sign, const SplitDescription& wire,
                                             const ConditionOrder& order, const models::PersonalInfo& person,
                                             const Account& account);
Result<ContractOrder> build_futopt_time_slice_order(const std::string& start_date, const std::string& end_date,
                                                    StopSign stop_sign, const SplitDescription& wire,
                                                    const FutOptConditionOrder& order,
                                                    const models::PersonalInfo& person, const Account& account);

}  // namespace vorel::methods::condition
