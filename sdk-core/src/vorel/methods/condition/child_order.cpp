/*
 * Turns the take-profit and stop-loss exits of a condition order into the child subscription
 * record that is sent beside the parent. Callers check the wrapper first with check_tpsl_wrapper
 * or its futures/options twin, then normalize its end date with prepare_*_child, then call
 * build_*_child_order. The builder gets the parent's identified content and derives one content
 * per present exit through exit_content. It also derives one condition string per exit through
 * tpsl_condition and condition_wire_string, always take profit before stop loss. Stock and
 * futures/options share each template and differ only in their price-type enums and in how
 * orderKind is set.
 */
#include "vorel/methods/condition/child_order.hpp"

#include <vector>

#include "util/date.hpp"
#include "vorel/methods/condition/condition_string.hpp"
#include "vorel/methods/condition/price_text.hpp"
#include "vorel/methods/date_checks.hpp"

namespace vorel::methods::condition {
namespace {

using CK = ContractError::Kind;

// An absent trigger passes. Only a present trigger that is not a price trigger is refused.
bool wrong_trigger(const std::optional<TriggerContent>& t) { return t && !is_price_trigger(*t); }

template <class Exit>
std::optional<ContractError> check_exit_rules(const Exit& exit, bool is_limit) {
  if (!exit.price && is_limit) return ContractError::of(CK::WrongTPSLPrice);
  if (wrong_trigger(exit.trigger)) return ContractError::of(CK::WrongTPSLTrigger);
  return std::nullopt;
}

template <class W, class One>
std::optional<ContractError> check_wrapper(const W& w, One&& one) {
  if (!w.tp && !w.sl) return ContractError::of(CK::TPSLBothNullError);
  if (w.tp)
    if (auto e = one(*w.tp)) return e;
  if (w.sl)
    if (auto e = one(*w.sl)) return e;
  return std::nullopt;
}

template <class W>
Result<W> prepare(const W& w) {
  W out = w;
  if (out.end_date) {
    auto d = normalize_slash_date(*out.end_date);
    if (!d) return SdkError::wrap(ContractError::of(CK::DateFormatError));
    out.end_date = std::move(d.value());
  }
  return out;
}

template <class Exit>
Condition exit_condition(const Condition& base, const Exit& exit, Operator op) {
  return {base.market_type, base.symbol, exit.trigger.value_or(TriggerContent::MatchedPrice), exit.target_price, op};
}

// Exits trade against the parent: a Buy parent's exits sell ("S") and a Sell parent's exits buy
// ("B"). Any other side is UnsupportedUndefinedError.
Result<std::string> opposite_side(BSAction parent) {
  switch (parent) {
    case BSAction::Buy: return std::string("S");
    case BSAction::Sell: return std::string("B");
    default: return Error(ContractError::of(CK::UnsupportedUndefinedError));
  }
}

template <class Exit>
Result<OrderContent> exit_content(const OrderContent& parent, const Exit& exit, bool is_limit,
                                  const std::optional<std::string>& end_date, std::optional<bool> intraday,
                                  const Account& account, BSAction parent_side) {
  OrderContent c = parent;
  auto price = content_price(is_limit, exit.price);
  if (!price) return std::move(price).error();
  c.price = price.value();
  auto tif = time_in_force_code(exit.time_in_force);
  if (!tif) return std::move(tif).error();
  c.orderCond = std::move(tif.value());
  c.priceMark = std::string(price_mark(exit.price_type));
  auto side = opposite_side(parent_side);
  if (!side) return std::move(side).error();
  c.buySell = std::move(side.value());
  // A "futopt" account gets fixed offset fields. A "stock" account takes offsetType from the
  // wrapper: no end date gives "0", an end date with intraday true gives "2", and an end date with
  // intraday false or absent gives "1". Any other account type keeps the parent's values.
  if (account.account_type == "futopt") {
    c.openOffsetKind = "1";
    c.offsetType = "2";
  } else if (account.account_type == "stock") {
    c.offsetType = !end_date ? "0" : intraday.value_or(false) ? "2" : "1";
  }
  return c;
}

template <class Order, class W, class Content>
Result<ContractOrder> build_child(const std::string& start_date, const std::string& default_end_date,
                                  const Order& order, const models::PersonalInfo& person, const Account& account,
                                  const W& w, std::string_view order_kind_no, Content&& content_of) {
  auto parent = identified_content(order, account, person);
  if (!parent) return std::move(parent).error();
  std::vector<OrderContent> contents;
  std::vector<std::string> strings;
  for (const auto* exit : {&w.tp, &w.sl}) {
    if (!*exit) continue;
    auto c = content_of(parent.value(), **exit);
    if (!c) return std::move(c).error();
    contents.push_back(std::move(c.value()));
  }
  // This keeps the strings[0] and contents[0] reads below from running when neither exit is
  // present.
  if (contents.empty()) return Error(ContractError::of(CK::TPSLBothNullError));
  const Condition base = base_condition(order);
  for (const auto* exit : {&w.tp, &w.sl}) {
    if (!*exit) continue;
    // The target price is written into the comma-separated condition string, where a separator
    // would split the fields.
    if (auto e = separator_fault((*exit)->target_price, "target_price")) return Error(*e);
    // Comparing exit with &w.tp tells tpsl_operator whether this pass is the take profit.
    Condition cond = tpsl_condition(base, **exit, tpsl_operator(exit == &w.tp, order.buy_sell));
    auto s = condition_wire_string(cond, order);
    if (!s) return std::move(s).error();
    strings.push_back(std::move(s.value()));
  }
  ContractOrder r;
  r.stDate = start_date;
  r.endDate = w.end_date.value_or(default_end_date);
  r.subscribeCh = kSubscribeChannel;
  r.subscribeUser = person.ptid;
  r.stopSign = w.stop_sign;
  r.orderKindNo = std::string(order_kind_no);
  // "1" marks the record as a child, while the parent record uses "0".
  r.orderLevel = "1";
  r.sc1 = std::move(strings[0]);
  r.si1 = std::move(contents[0]);
  if (strings.size() > 1) {
    r.sc2 = std::move(strings[1]);
    r.si2 = std::move(contents[1]);
  }
  return r;
}

}  // namespace

std::optional<ContractError> check_tpsl_order(const TPSLOrder& exit) {
  // Only a present price is format-checked, with two decimal places allowed. The offending text is
  // kept on the error.
  if (exit.price && !price_text_ok(*exit.price, true)) {
    ContractError e = ContractError::of(CK::PriceFormatError);
    e.text = *exit.price;
    return e;
  }
  return check_exit_rules(exit, exit.price_type == ConditionPriceType::Limit);
}

std::optional<ContractError> check_tpsl_wrapper(const TPSLWrapper& w) {
  return check_wrapper(w, [](const TPSLOrder& e) { return check_tpsl_order(e); });
}

std::optional<ContractError> check_futopt_tpsl_wrapper(const FutOptTPSLWrapper& w) {
  // Futures/options exits go straight to the shared rules: a limit exit needs a price and a
  // present trigger must be a price trigger.
  return check_wrapper(
      w, [](const FutOptTPSLOrder& e) { return check_exit_rules(e, e.price_type == FutOptConditionPriceType::Limit); });
}

Result<TPSLWrapper> prepare_tpsl_child(const TPSLWrapper& w) { return prepare(w); }
Result<FutOptTPSLWrapper> prepare_futopt_tpsl_child(const FutOptTPSLWrapper& w) { return prepare(w); }

Condition tpsl_condition(const Condition& base, const TPSLOrder& exit, Operator op) {
  return exit_condition(base, exit, op);
}
Condition tpsl_condition(const Condition& base, const FutOptTPSLOrder& exit, Operator op) {
  return exit_condition(base, exit, op);
}

Operator tpsl_operator(bool take_profit, BSAction parent_side) {
  // Take profit on a Buy parent fires on a rise: true == true gives GreaterThanOrEqual. Stop loss
  // on a Buy parent gives false == true, which is LessThanOrEqual. Take profit on a Sell parent
  // gives true == false, also LessThanOrEqual.
  const bool buy = parent_side == BSAction::Buy;
  return take_profit == buy ? Operator::GreaterThanOrEqual : Operator::LessThanOrEqual;
}

Result<OrderContent> tpsl_order_content(const OrderContent& parent, const TPSLOrder& exit,
                                        const std::optional<std::string>& end_date, std::optional<bool> intraday,
                                        const Account& account, BSAction parent_side) {
  auto c = exit_content(parent, exit, exit.price_type == ConditionPriceType::Limit, end_date, intraday, account,
                        parent_side);
  // The order kind is set only when the content was built. On an error the result is returned
  // untouched.
  if (c) c->orderKind = std::string(order_kind(exit.order_type));
  return c;
}

Result<OrderContent> futopt_tpsl_order_content(const OrderContent& parent, const FutOptTPSLOrder& exit,
                                               const std::optional<std::string>& end_date, std::optional<bool> intraday,
                                               const Account& account, BSAction parent_side) {
  auto c = exit_content(parent, exit, exit.price_type == FutOptConditionPriceType::Limit, end_date, intraday, account,
                        parent_side);
  // The content is a copy of the parent's, so the parent's orderKind is cleared here instead of
  // carrying into the child.
  if (c) c->orderKind.reset();
  return c;
}

Result<ContractOrder> build_tpsl_child_order(const std::string& start_date, const std::string& default_end_date,
                                             const ConditionOrder& order, const models::PersonalInfo& person,
                                             const Account& account, const TPSLWrapper& w,
                                             std::string_view order_kind_no) {
  return build_child(start_date, default_end_date, order, person, account, w, order_kind_no,
                     [&](const OrderContent& parent, const TPSLOrder& exit) {
                       return tpsl_order_content(parent, exit, w.end_date, w.intraday, account, order.buy_sell);
                     });
}

Result<ContractOrder> build_futopt_tpsl_child_order(const std::string& start_date, const std::string& default_end_date,
                                                    const FutOptConditionOrder& order,
                                                    const models::PersonalInfo& person, const Account& account,
                                                    const FutOptTPSLWrapper& w, std::string_view order_kind_no) {
  return build_child(start_date, default_end_date, order, person, account, w, order_kind_no,
                     [&](const OrderContent& parent, const FutOptTPSLOrder& exit) {
                       return futopt_tpsl_order_content(parent, exit, w.end_date, w.intraday, account, order.buy_sell);
                     });
}

}  // namespace vorel::methods::condition
