// Take-profit/stop-loss exits of a condition order: their inputs, checks, contents and conditions, and
// the child subscription record (order level "1") sent beside the parent.
#pragma once

#include <optional>
#include <string>

#include "vorel/errors/domain_errors.hpp"
#include "vorel/methods/condition/contract_order.hpp"
#include "vorel/models/utils/record.hpp"

namespace vorel::methods::condition {

template <class PriceType, class OrderType>
struct TpslExit {
  TimeInForce time_in_force = TimeInForce::ROD;
  PriceType price_type{};
  OrderType order_type{};
  std::string target_price;  // the exit condition's trigger value
  std::optional<std::string> price;
  std::optional<TriggerContent> trigger;  // absent: MatchedPrice

  bool operator==(const TpslExit&) const = default;
};

using TPSLOrder = TpslExit<ConditionPriceType, ConditionOrderType>;
using FutOptTPSLOrder = TpslExit<FutOptConditionPriceType, FutOptConditionOrderType>;

template <class Exit>
struct TpslWrapper {
  StopSign stop_sign = StopSign::Full;
  std::optional<Exit> tp;
  std::optional<Exit> sl;
  std::optional<std::string> end_date;  // absent: the parent's end date
  std::optional<bool> intraday;

  bool operator==(const TpslWrapper&) const = default;
};

using TPSLWrapper = TpslWrapper<TPSLOrder>;
using FutOptTPSLWrapper = TpslWrapper<FutOptTPSLOrder>;

namespace detail {
template <class E>
constexpr auto exit_description(std::string_view name) {
  using rec::member;
  return rec::describe<E>(name, member<&E::time_in_force>("time_in_force"), member<&E::price_type>("price_type"),
                          member<&E::order_type>("order_type"), member<&E::target_price>("target_price"),
                          member<&E::price>("price"), member<&E::trigger>("trigger"));
}
template <class W>
constexpr auto wrapper_description(std::string_view name) {
  using rec::member;
  return rec::describe<W>(name, member<&W::stop_sign>("stop_sign"), member<&W::tp>("tp"), member<&W::sl>("sl"),
                          member<&W::end_date>("end_date"), member<&W::intraday>("intraday"));
}
}  // namespace detail

constexpr auto description(wire::Tag<TPSLOrder>) { return detail::exit_description<TPSLOrder>("TPSLOrder"); }
constexpr auto description(wire::Tag<FutOptTPSLOrder>) {
  return detail::exit_description<FutOptTPSLOrder>("FutOptTPSLOrder");
}
constexpr auto description(wire::Tag<TPSLWrapper>) { return detail::wrapper_description<TPSLWrapper>("TPSLWrapper"); }
constexpr auto description(wire::Tag<FutOptTPSLWrapper>) {
  return detail::wrapper_description<FutOptTPSLWrapper>("FutOptTPSLWrapper");
}

std::optional<ContractError> check_tpsl_order(const TPSLOrder& exit);
std::optional<ContractError> check_tpsl_wrapper(const TPSLWrapper& w);
std::optional<ContractError> check_futopt_tpsl_wrapper(const FutOptTPSLWrapper& w);

// The wrapper with a present end date written "%Y/%m/%d"; an unreadable one is DateFormatError.
Result<TPSLWrapper> prepare_tpsl_child(const TPSLWrapper& w);
Result<FutOptTPSLWrapper> prepare_futopt_tpsl_child(const FutOptTPSLWrapper& w);

// The exit's condition on the base condition's symbol (take profit >= for a Buy parent, stop loss <=;
// the reverse for Sell).
Condition tpsl_condition(const Condition& base, const TPSLOrder& exit, Operator op);
Condition tpsl_condition(const Condition& base, const FutOptTPSLOrder& exit, Operator op);
Operator tpsl_operator(bool take_profit, BSAction parent_side);

// One exit's content from a copy of the parent's (identified) content.
Result<OrderContent> tpsl_order_content(const OrderContent& parent, const TPSLOrder& exit,
                                        const std::optional<std::string>& end_date, std::optional<bool> intraday,
                                        const Account& account, BSAction parent_side);
Result<OrderContent> futopt_tpsl_order_content(const OrderContent& parent, const FutOptTPSLOrder& exit,
                                               const std::optional<std::string>& end_date, std::optional<bool> intraday,
                                               const Account& account, BSAction parent_side);

// The child record: the take-profit exit in sc1/si1 and the stop-loss exit in sc2/si2 (or in sc1/si1
// when there is no take profit). The wrapper must be prepared.
Result<ContractOrder> build_tpsl_child_order(const std::string& start_date, const std::string& default_end_date,
                                             const ConditionOrder& order, const models::PersonalInfo& person,
                                             const Account& account, const TPSLWrapper& w,
                                             std::string_view order_kind_no);
Result<ContractOrder> build_futopt_tpsl_child_order(const std::string& start_date, const std::string& default_end_date,
                                                    const FutOptConditionOrder& order,
                                                    const models::PersonalInfo& person, const Account& account,
                                                    const FutOptTPSLWrapper& w, std::string_view order_kind_no);

}  // namespace vorel::methods::condition
