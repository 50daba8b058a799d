// The subscription record of every condition, time-sliced, day-trade and trailing order, and the parent
// builders of plain condition orders.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "util/error.hpp"
#include "vorel/methods/condition/order_content.hpp"

namespace vorel::methods::condition {

struct ContractOrder {
  std::string stDate;
  std::string endDate;
  std::string endTime;
  std::string autoCancelMark;
  std::string subscribeCh;
  std::string subscribeUser;
  StopSign stopSign = StopSign::Full;
  std::string orderKindNo;
  std::string orderLevel;  // "0" parent, "1" take-profit/stop-loss, "2" day-trade and stop exits, "3" fixing
  std::optional<std::string> sc1;
  std::optional<std::string> sc2;
  std::optional<OrderContent> si1;
  std::optional<OrderContent> si2;

  bool operator==(const ContractOrder&) const = default;
};

// Absent sc1, sc2, si1, si2 are left out; the contents nest as objects.
nlohmann::json contract_order_json(const ContractOrder& r);
std::string text_form(const ContractOrder& r);

// Every builder's channel.
inline constexpr const char* kSubscribeChannel = "32802";

// The parent of a plain condition order (dates already "%Y/%m/%d"). Conditions on different symbols are
// MultiConditionSymbolError; a night futures/options order with a Time condition is refused.
Result<ContractOrder> build_condition_order(const std::string& start_date, const std::string& end_date,
                                            StopSign stop_sign, const std::vector<Condition>& conditions,
                                            const ConditionOrder& order, const models::PersonalInfo& person,
                                            const Account& account);
Result<ContractOrder> build_futopt_condition_order(const std::string& start_date, const std::string& end_date,
                                                   StopSign stop_sign, const std::vector<Condition>& conditions,
                                                   const FutOptConditionOrder& order,
                                                   const models::PersonalInfo& person, const Account& account);

// The order's content with the account and person filled in.
Result<OrderContent> identified_content(const ConditionOrder& order, const Account& account,
                                        const models::PersonalInfo& person);
Result<OrderContent> identified_content(const FutOptConditionOrder& order, const Account& account,
                                        const models::PersonalInfo& person);

}  // namespace vorel::methods::condition
