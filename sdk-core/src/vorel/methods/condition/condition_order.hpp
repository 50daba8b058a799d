// The order a condition order sends once its conditions fire, for stocks and for futures/options, with
// their field checks and the codes that depend on the order (the members both kinds supply alike).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vorel/errors/domain_errors.hpp"
#include "vorel/methods/condition/condition.hpp"
#include "vorel/models/account.hpp"
#include "vorel/models/utils/record.hpp"
#include "vorel/types/futopt_condition_enums.hpp"
#include "vorel/types/stock_condition_enums.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::methods::condition {

struct ConditionOrder {
  BSAction buy_sell = BSAction::Buy;
  std::string symbol;
  std::optional<std::string> price;
  std::int64_t quantity = 0;
  ConditionMarketType market_type = ConditionMarketType::Common;
  ConditionPriceType price_type = ConditionPriceType::Limit;
  TimeInForce time_in_force = TimeInForce::ROD;
  ConditionOrderType order_type = ConditionOrderType::Stock;
};

struct FutOptConditionOrder {
  FutOptConditionMarketType market_type = FutOptConditionMarketType::Future;
  BSAction buy_sell = BSAction::Buy;
  std::string symbol;
  FutOptConditionPriceType price_type = FutOptConditionPriceType::Limit;
  std::optional<std::string> price;
  std::optional<std::int64_t> lot;
  TimeInForce time_in_force = TimeInForce::ROD;
  FutOptConditionOrderType order_type = FutOptConditionOrderType::New;
};

constexpr auto description(wire::Tag<ConditionOrder>) {
  using R = ConditionOrder;
  using rec::member;
  return rec::describe<R>("ConditionOrder", member<&R::buy_sell>("buy_sell"), member<&R::symbol>("symbol"),
                          member<&R::price>("price"), member<&R::quantity>("quantity"),
                          member<&R::market_type>("market_type"), member<&R::price_type>("price_type"),
                          member<&R::time_in_force>("time_in_force"), member<&R::order_type>("order_type"))
      .wrapped();
}

constexpr auto description(wire::Tag<FutOptConditionOrder>) {
  using R = FutOptConditionOrder;
  using rec::member;
  return rec::describe<R>("FutOptConditionOrder", member<&R::market_type>("market_type"),
                          member<&R::buy_sell>("buy_sell"), member<&R::symbol>("symbol"),
                          member<&R::price_type>("price_type"), member<&R::price>("price"), member<&R::lot>("lot"),
                          member<&R::time_in_force>("time_in_force"), member<&R::order_type>("order_type"))
      .wrapped();
}

// Field checks; the first failure is the result.
std::optional<OrderCheckError> field_check(const ConditionOrder& o);
std::optional<OrderCheckError> field_check(const FutOptConditionOrder& o);

// The field checks as an operation's failure (OtherError carrying the check's text).
Status check(const ConditionOrder& o);
Status check(const FutOptConditionOrder& o);

// The account kind the order needs ("stock" / "futopt"); otherwise AccountTypeError.
Status check_account_type(const ConditionOrder& o, const Account& a);
Status check_account_type(const FutOptConditionOrder& o, const Account& a);

// The symbol of a Reference condition as the condition string carries it.
std::string contract_symbol(const ConditionOrder& o, std::string_view symbol);
std::string contract_symbol(const FutOptConditionOrder& o, std::string_view symbol);

// The kind letter of a Reference condition on `symbol`.
std::string_view condition_kind(const ConditionOrder& o, std::string_view symbol);
std::string_view condition_kind(const FutOptConditionOrder& o, std::string_view symbol);

// The condition a take-profit/stop-loss exit starts from: Reference, the order's symbol, BidPrice, no
// value, GreaterThan.
Condition base_condition(const ConditionOrder& o);
Condition base_condition(const FutOptConditionOrder& o);

std::string_view single_order_kind_no(const ConditionOrder& o, const Condition& c);
std::string_view single_order_kind_no(const FutOptConditionOrder& o, const Condition& c);
std::string_view multi_order_kind_no(const ConditionOrder& o);
std::string_view multi_order_kind_no(const FutOptConditionOrder& o);
std::string_view time_slice_order_kind_no(const ConditionOrder& o);
std::string_view time_slice_order_kind_no(const FutOptConditionOrder& o);

// A text that goes into a separator-delimited string ("," ";" and the extra ones given) is refused
// with ParamError naming `field`.
std::optional<OrderCheckError> separator_fault(std::string_view value, std::string_view field,
                                               std::string_view separators = ",;");

}  // namespace vorel::methods::condition
