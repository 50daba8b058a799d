/*
 * Builds the day-trade records of a stock condition order: a parent that carries the user's
 * conditions, an exit or fixing exit that trades the opposite side once a time condition fires,
 * and a take-profit/stop-loss child handed to the shared child builder. Every record starts from
 * day_record, which sets start and end to the same date and fills in the builder channel, the
 * person's ptid and the day-trade kind. After that, only the level, the stop sign and the
 * condition and content slots differ. Contents come from identified_content, and the exits then
 * reshape that copy through day_trade_order_content.
 */
#include "vorel/methods/condition/day_trade.hpp"

#include "vorel/methods/condition/condition_string.hpp"

namespace vorel::methods::condition {
namespace {

// This is the shared skeleton for every day-trade record. It always sets stopSign to Full; only
// the parent builder later replaces it with the caller's stop sign.
ContractOrder day_record(const std::string& date, std::string_view level, const models::PersonalInfo& person) {
  ContractOrder r;
  r.stDate = date;
  r.endDate = date;
  r.subscribeCh = kSubscribeChannel;
  r.subscribeUser = person.ptid;
  r.stopSign = StopSign::Full;
  r.orderKindNo = std::string(kDayTradeKind);
  r.orderLevel = std::string(level);
  return r;
}

// A content fault travels wrapped as SdkError ContractError (same text).
Error as_contract_failure(Error e) {
  // Only ContractError is rewrapped. An OrderCheckError such as ParamError "price" or "quantity"
  // passes through exactly as it came.
  if (auto* c = e.as<ContractError>()) return SdkError::wrap(*c);
  return e;
}

// One body serves both exits. With fixing set, it uses level "3", the fixed trigger "134000", and
// price 0 with mark "A". Otherwise it uses level "2" and takes the user's day_trade_end_time as
// the trigger.
Result<ContractOrder> exit_record(const std::string& date, const ConditionOrder& order,
                                  const models::PersonalInfo& person, const Account& account,
                                  const ConditionDayTrade& d, bool fixing) {
  // Only the plain exit checks day_trade_end_time, because the fixing exit never reads it.
  if (!fixing)
    if (auto e = separator_fault(d.day_trade_end_time, "day_trade_end_time")) return Error(*e);
  auto parent = identified_content(order, account, person);
  if (!parent) return as_contract_failure(std::move(parent).error());
  // The exit content is derived from the parent's full content, so the account, symbol and
  // quantity match the position being closed.
  auto content = day_trade_order_content(parent.value(), d, order);
  if (!content) return as_contract_failure(std::move(content).error());
  // These overrides run after day_trade_order_content. The fixing exit therefore replaces whatever
  // mark and price the user's exit type produced, but a refused Limit price still fails first.
  if (fixing) {
    content->priceMark = "A";
    content->price = 0;
  }
  // This is one scheduled time condition that fires once the time is greater than or equal to the
  // value; for the fixing exit, that value is "134000".
  Condition at{TradingType::Scheduled, "TIME", TriggerContent::Time, fixing ? "134000" : d.day_trade_end_time,
               Operator::GreaterThanOrEqual};
  auto sc1 = condition_wire_string(at, order);
  // Errors from condition_wire_string are returned as they are, without being rewrapped as
  // SdkError.
  if (!sc1) return std::move(sc1).error();
  ContractOrder r = day_record(date, fixing ? "3" : "2", person);
  r.sc1 = std::move(sc1.value());
  r.si1 = std::move(content.value());
  return r;
}

}  // namespace

Result<OrderContent> day_trade_order_content(const OrderContent& parent, const ConditionDayTrade& d,
                                             const ConditionOrder& order) {
  // The content starts as a copy of the parent's, so identity, symbol and quantity carry over;
  // only price, offset type, mark, side and order kind change.
  OrderContent c = parent;
  auto price = content_price(d.price_type == ConditionPriceType::Limit, d.price);
  if (!price) return std::move(price).error();
  c.price = price.value();
  c.offsetType = "0";
  c.priceMark = std::string(price_mark(d.price_type));
  // The exit reverses the parent's side: a Buy parent exits with "S", and a Sell parent exits with
  // "B".
  switch (order.buy_sell) {
    case BSAction::Buy: c.buySell = "S"; break;
    case BSAction::Sell: c.buySell = "B"; break;
    // Any other side is refused with the same ContractError that the content code builders return.
    default: return Error(ContractError::of(ContractError::Kind::UnsupportedUndefinedError));
  }
  c.orderKind = std::string(closing_order_kind(order.order_type));
  return c;
}

Result<ContractOrder> build_day_trade_parent_order(const std::string& date, const std::string& end_time,
                                                   StopSign stop_sign, const std::vector<Condition>& conditions,
                                                   const ConditionOrder& order, const models::PersonalInfo& person,
                                                   const Account& account, bool auto_cancel) {
  // The content is built before the conditions are joined, so a content error is reported ahead of
  // any condition error.
  auto content = identified_content(order, account, person);
  if (!content) return as_contract_failure(std::move(content).error());
  auto strings = joined_condition_strings(conditions, order);
  if (!strings) return std::move(strings).error();
  ContractOrder r = day_record(date, "0", person);
  r.endTime = end_time;
  // Only the parent takes the caller's end time, its auto-cancel flag as "Y" or "N", and the
  // caller's stop sign.
  r.autoCancelMark = auto_cancel ? "Y" : "N";
  r.stopSign = stop_sign;
  // All of the user's conditions are joined into the single sc1 string, and sc2 and si2 stay
  // absent.
  r.sc1 = std::move(strings.value());
  r.si1 = std::move(content.value());
  return r;
}

Result<ContractOrder> build_day_trade_exit_order(const std::string& date, const ConditionOrder& order,
                                                 const models::PersonalInfo& person, const Account& account,
                                                 const ConditionDayTrade& d) {
  return exit_record(date, order, person, account, d, false);
}

Result<ContractOrder> build_fix_session_order(const std::string& date, const ConditionOrder& order,
                                              const models::PersonalInfo& person, const Account& account,
                                              const ConditionDayTrade& d) {
  return exit_record(date, order, person, account, d, true);
}

Result<ContractOrder> build_day_trade_child_order(const std::string& date, const ConditionOrder& order,
                                                  const models::PersonalInfo& person, const Account& account,
                                                  const TPSLWrapper& prepared, std::string_view order_kind_no) {
  // Both the start and end dates are the day-trade date, so the child lasts only that one day.
  return build_tpsl_child_order(date, date, order, person, account, prepared, order_kind_no);
}

}  // namespace vorel::methods::condition
