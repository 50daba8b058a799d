/*
 * Validates stock and futures/options condition orders field by field and supplies the
 * order-dependent parts of condition strings and subscription records. Each public function comes
 * as a pair of overloads, so the condition-string and contract-order templates pick stock or
 * futures/options behavior from the order type alone. Most codes come from market-type helpers
 * declared elsewhere.
 */
#include "vorel/methods/condition/condition_order.hpp"

#include <cstdlib>
#include <string>

#include "vorel/methods/condition/price_text.hpp"

namespace vorel::methods::condition {
namespace {

using K = OrderCheckError::Kind;

// A non-limit order must carry no price. A limit order must carry one that passes price_text_ok,
// with `two_places` passed through unchanged.
std::optional<OrderCheckError> price_fault(bool is_limit, const std::optional<std::string>& price, bool two_places) {
  if (!is_limit) {
    if (price) return OrderCheckError::of(K::HavePriceError);
    return std::nullopt;
  }
  if (!price) return OrderCheckError::of(K::NoPriceError);
  const std::string& p = *price;
  if (!price_text_ok(p, two_places)) return OrderCheckError::with_text(K::PriceFormatError, p);
  return std::nullopt;
}

bool unsupported(BSAction v) { return v == BSAction::UnSupported || v == BSAction::UnDefined; }
bool unsupported(TimeInForce v) { return v == TimeInForce::UnSupported || v == TimeInForce::UnDefined; }

// An empty Status means the check passed.
Status as_status(const std::optional<OrderCheckError>& e) {
  if (e) return into_sdk_error(Error(*e));
  return {};
}

Status account_kind(const Account& a, std::string_view kind) {
  if (a.account_type == kind) return {};
  return SdkError::of(SdkError::Kind::AccountTypeError);
}

}  // namespace

std::optional<OrderCheckError> field_check(const ConditionOrder& o) {
  // The checks run in a fixed order and the first failure wins. An order with an empty symbol and
  // a zero quantity therefore reports only the empty symbol.
  if (o.symbol.empty()) return OrderCheckError::with_text(K::FieldEmptyError, "stock_no");
  if (o.quantity <= 0) return OrderCheckError::with_int(K::QuantityLessThan1Error, o.quantity);
  // Lot markets take multiples of 1000 up to 499000. For example, 1500 fails with
  // QuantityUnitError, 499000 passes, and 500000 is a multiple but fails with QuantityExceedMax.
  // Other markets take 1 to 999.
  if (quantity_in_lots(o.market_type)) {
    if (o.quantity % 1000 != 0) return OrderCheckError::with_int(K::QuantityUnitError, o.quantity);
    if (o.quantity >= 499001) return OrderCheckError::with_int(K::QuantityExceedMax, o.quantity);
  } else if (o.quantity >= 1000) {
    return OrderCheckError::with_int(K::OddQuantityGreaterThan999Error, o.quantity);
  }
  if (auto e = price_fault(o.price_type == ConditionPriceType::Limit, o.price, true)) return e;
  // Side and time in force are checked after the price, so a price fault hides an unsupported
  // side.
  if (unsupported(o.buy_sell) || unsupported(o.time_in_force)) return OrderCheckError::of(K::UnsupportedUndefinedError);
  return std::nullopt;
}

std::optional<OrderCheckError> field_check(const FutOptConditionOrder& o) {
  if (o.symbol.empty()) return OrderCheckError::with_text(K::FieldEmptyError, "symbol");
  // An absent lot passes, and only a present lot below 1 is refused. The price check passes false
  // for two_places, unlike the stock check.
  if (o.lot && *o.lot <= 0) return OrderCheckError::with_int(K::QuantityLessThan1Error, *o.lot);
  return price_fault(o.price_type == FutOptConditionPriceType::Limit, o.price, false);
}

Status check(const ConditionOrder& o) { return as_status(field_check(o)); }
Status check(const FutOptConditionOrder& o) { return as_status(field_check(o)); }

Status check_account_type(const ConditionOrder&, const Account& a) { return account_kind(a, "stock"); }
Status check_account_type(const FutOptConditionOrder&, const Account& a) { return account_kind(a, "futopt"); }

std::string contract_symbol(const ConditionOrder&, std::string_view symbol) { return std::string(symbol); }
std::string contract_symbol(const FutOptConditionOrder&, std::string_view symbol) {
  return convert_futopt_symbol(symbol);
}

std::string_view condition_kind(const ConditionOrder& o, std::string_view) {
  return stock_reference_kind(o.market_type);
}
std::string_view condition_kind(const FutOptConditionOrder& o, std::string_view symbol) {
  return futopt_reference_kind(symbol.size(), o.market_type);
}

Condition base_condition(const ConditionOrder& o) {
  // Both order kinds start from the same base. exit_condition keeps only its market type and
  // symbol and replaces the trigger, value and operator.
  return {TradingType::Reference, o.symbol, TriggerContent::BidPrice, "", Operator::GreaterThan};
}
Condition base_condition(const FutOptConditionOrder& o) {
  return {TradingType::Reference, o.symbol, TriggerContent::BidPrice, "", Operator::GreaterThan};
}

// Stocks ignore the condition, while futures/options also choose by its trigger.
std::string_view single_order_kind_no(const ConditionOrder& o, const Condition&) {
  return stock_single_condition_kind(o.market_type);
}
std::string_view single_order_kind_no(const FutOptConditionOrder& o, const Condition& c) {
  return futopt_single_condition_kind(o.market_type, c.trigger);
}
std::string_view multi_order_kind_no(const ConditionOrder& o) { return stock_multi_condition_kind(o.market_type); }
std::string_view multi_order_kind_no(const FutOptConditionOrder& o) {
  return futopt_multi_condition_kind(o.market_type);
}
std::string_view time_slice_order_kind_no(const ConditionOrder& o) { return stock_time_slice_kind(o.market_type); }
std::string_view time_slice_order_kind_no(const FutOptConditionOrder& o) {
  return futopt_time_slice_kind(o.market_type);
}

std::optional<OrderCheckError> separator_fault(std::string_view value, std::string_view field,
                                               std::string_view separators) {
  // A single byte from `separators` anywhere in the value is enough to refuse it.
  if (value.find_first_of(separators) == std::string_view::npos) return std::nullopt;
  return OrderCheckError::with_text(K::ParamError, std::string(field));
}

}  // namespace vorel::methods::condition
