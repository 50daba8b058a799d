// Day-trade condition orders: a stock condition order closed the same day by an exit at a chosen time,
// a fixing-session exit at 13:40 and optionally a take-profit/stop-loss child. All records carry the
// kind "1309"; their levels are "0" parent, "2" exit, "3" fixing exit, "1" child.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/error.hpp"
#include "vorel/methods/condition/child_order.hpp"
#include "vorel/models/utils/record.hpp"

namespace vorel::methods::condition {

struct ConditionDayTrade {
  std::string day_trade_end_time;  // the exit's trigger value, sent as written
  bool auto_cancel = false;
  std::optional<std::string> price;
  ConditionPriceType price_type = ConditionPriceType::Limit;

  bool operator==(const ConditionDayTrade&) const = default;
};

constexpr auto description(wire::Tag<ConditionDayTrade>) {
  using R = ConditionDayTrade;
  using rec::member;
  return rec::describe<R>("ConditionDayTrade", member<&R::day_trade_end_time>("day_trade_end_time"),
                          member<&R::auto_cancel>("auto_cancel"), member<&R::price>("price"),
                          member<&R::price_type>("price_type"))
      .wrapped();
}

inline constexpr std::string_view kDayTradeKind = "1309";

// The exit's content from a copy of the parent's: the opposite side, the closing order kind, the exit's
// price (a Limit exit without a usable price is refused, ParamError "price") and offset type "0".
Result<OrderContent> day_trade_order_content(const OrderContent& parent, const ConditionDayTrade& d,
                                             const ConditionOrder& order);

Result<ContractOrder> build_day_trade_parent_order(const std::string& date, const std::string& end_time,
                                                   StopSign stop_sign, const std::vector<Condition>& conditions,
                                                   const ConditionOrder& order, const models::PersonalInfo& person,
                                                   const Account& account, bool auto_cancel);
Result<ContractOrder> build_day_trade_exit_order(const std::string& date, const ConditionOrder& order,
                                                 const models::PersonalInfo& person, const Account& account,
                                                 const ConditionDayTrade& d);
Result<ContractOrder> build_fix_session_order(const std::string& date, const ConditionOrder& order,
                                              const models::PersonalInfo& person, const Account& account,
                                              const ConditionDayTrade& d);
Result<ContractOrder> build_day_trade_child_order(const std::string& date, const ConditionOrder& order,
                                                  const models::PersonalInfo& person, const Account& account,
                                                  const TPSLWrapper& prepared, std::string_view order_kind_no);

}  // namespace vorel::methods::condition
