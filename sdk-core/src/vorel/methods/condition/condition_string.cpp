/*
 * Renders Condition values into the comma-separated strings a subscription carries and joins
 * several of them with semicolons. Symbol and value are checked for separators before anything is
 * written, and the first error ends the whole result.
 */
#include "vorel/methods/condition/condition_string.hpp"

#include "vorel/methods/condition/decimal.hpp"

namespace vorel::methods::condition {
namespace {

template <class Order>
Result<std::string> wire_string(const Condition& c, const Order& o) {
  // A Scheduled condition writes "TIME" in place of its symbol, so its symbol is not checked. Its
  // value is written as given, without price rounding.
  const bool scheduled = c.market_type == TradingType::Scheduled;
  if (!scheduled)
    if (auto e = separator_fault(c.symbol, "symbol")) return Error(*e);
  if (auto e = separator_fault(c.trigger_value, "trigger_value")) return Error(*e);
  std::string out;
  // A Reference condition takes an order-dependent kind letter and the contract form of its
  // symbol. Other market types use their own code.
  if (c.market_type == TradingType::Reference)
    out += condition_kind(o, c.symbol);
  else
    out += trading_type_code(c.market_type);
  out += ',';
  out += scheduled ? std::string("TIME") : contract_symbol(o, c.symbol);
  out += ',';
  out += trigger_content_code(c.trigger);
  out += ',';
  out += scheduled ? c.trigger_value : trigger_wire_value(c);
  out += ',';
  out += operator_code(c.comparison);
  return out;
}

template <class Order>
Result<std::string> joined(const std::vector<Condition>& conditions, const Order& o) {
  std::string out;
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    auto one = wire_string(conditions[i], o);
    if (!one) return std::move(one).error();
    // The separator goes before every string except the first. One failing condition fails the
    // whole join.
    if (i) out += ';';
    out += one.value();
  }
  return out;
}

}  // namespace

std::string trigger_wire_value(const Condition& c) {
  if (!is_price_trigger(c.trigger)) return c.trigger_value;
  auto d = parse_decimal(c.trigger_value);
  // A price value that does not parse as a decimal is passed on as written instead of being
  // refused.
  return d ? hundredths_rounded(*d) : c.trigger_value;
}

Result<std::string> condition_wire_string(const Condition& c, const ConditionOrder& o) { return wire_string(c, o); }
Result<std::string> condition_wire_string(const Condition& c, const FutOptConditionOrder& o) {
  return wire_string(c, o);
}

Result<std::string> joined_condition_strings(const std::vector<Condition>& conditions, const ConditionOrder& o) {
  return joined(conditions, o);
}
Result<std::string> joined_condition_strings(const std::vector<Condition>& conditions, const FutOptConditionOrder& o) {
  return joined(conditions, o);
}

}  // namespace vorel::methods::condition
