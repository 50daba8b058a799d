/*
 * Builds the parent subscription record of a condition order and gives ContractOrder its JSON and
 * text forms. First it checks that all conditions share one symbol and that a night
 * futures/options order has no time trigger. It then builds the identified order content into si1
 * and joins the condition strings into sc1. One field table drives both output forms in table
 * order. Child records reuse identified_content, so their exits start from the same content.
 */
#include "vorel/methods/condition/contract_order.hpp"

#include <array>

#include "vorel/methods/body_writer.hpp"
#include "vorel/methods/condition/condition_string.hpp"

namespace vorel::methods::condition {
namespace {

using methods::member;
using R = ContractOrder;

// The stop sign is written as its code, while the text form shows the enum member's name.
bool stop_sign_wire(const R& r, nlohmann::json& out) {
  out = std::string(stop_sign_code(r.stopSign));
  return true;
}
std::string stop_sign_shown(const R& r) { return std::string(member_name(r.stopSign)); }

template <std::optional<OrderContent> R::*M>
bool content_wire(const R& r, nlohmann::json& out) {
  // An absent content returns false and writes nothing into out. A present one is written as its
  // JSON.
  if (!(r.*M)) return false;
  out = content_json(*(r.*M));
  return true;
}
template <std::optional<OrderContent> R::*M>
std::string content_shown(const R& r) {
  // The text form wraps a present content in "Some(...)" and shows "None" for an absent one.
  return r.*M ? "Some(" + text_form(*(r.*M)) + ")" : "None";
}

// The array size has to match the 13 entries. Both JSON and text follow this order.
constexpr std::array<methods::BodyField<R>, 13> kFields{
    member<&R::stDate>("stDate"),
    member<&R::endDate>("endDate"),
    member<&R::endTime>("endTime"),
    member<&R::autoCancelMark>("autoCancelMark"),
    member<&R::subscribeCh>("subscribeCh"),
    member<&R::subscribeUser>("subscribeUser"),
    methods::body_value::field<R>("stopSign", "stopSign", &stop_sign_wire, &stop_sign_shown),
    member<&R::orderKindNo>("orderKindNo"),
    member<&R::orderLevel>("orderLevel"),
    member<&R::sc1>("sc1"),
    member<&R::sc2>("sc2"),
    methods::body_value::field<R>("si1", "si1", &content_wire<&R::si1>, &content_shown<&R::si1>),
    methods::body_value::field<R>("si2", "si2", &content_wire<&R::si2>, &content_shown<&R::si2>),
};
constexpr methods::BodyTable<R> kTable{"ContractOrder", kFields};

bool same_symbol(const std::vector<Condition>& conditions) {
  // An empty list passes, since the loop never reaches front().
  for (const auto& c : conditions)
    if (c.symbol != conditions.front().symbol) return false;
  return true;
}

// Stock orders have no night market, so this overload never refuses them.
bool night_with_time(const std::vector<Condition>&, const ConditionOrder&) { return false; }
bool night_with_time(const std::vector<Condition>& conditions, const FutOptConditionOrder& o) {
  if (!is_night(o.market_type)) return false;
  for (const auto& c : conditions)
    if (c.trigger == TriggerContent::Time) return true;
  return false;
}

template <class Order>
Result<OrderContent> content_of(const Order& order, const Account& account, const models::PersonalInfo& person) {
  // Identity from the account and person is filled only after the content is built, so a build
  // failure returns before that.
  auto content = build_order_content(order);
  if (!content) return std::move(content).error();
  fill_content_identity(content.value(), account, person);
  return content;
}

template <class Order>
Result<ContractOrder> parent(const std::string& start_date, const std::string& end_date, StopSign stop_sign,
                             const std::vector<Condition>& conditions, const Order& order,
                             const models::PersonalInfo& person, const Account& account) {
  // These checks run before any content is built: mixed symbols first, then a time trigger on a
  // night order. The first failure is returned.
  if (!same_symbol(conditions)) return Error(ContractError::of(ContractError::Kind::MultiConditionSymbolError));
  if (night_with_time(conditions, order))
    return SdkError::wrap(OrderCheckError::of(OrderCheckError::Kind::NightOrderNotSupportTimeConditionError));
  auto content = content_of(order, account, person);
  if (!content) return std::move(content).error();
  auto strings = joined_condition_strings(conditions, order);
  if (!strings) return std::move(strings).error();
  ContractOrder r;
  r.stDate = start_date;
  r.endDate = end_date;
  r.subscribeCh = kSubscribeChannel;
  r.subscribeUser = person.ptid;
  r.stopSign = stop_sign;
  // Exactly one condition uses the single-condition kind, which for futures/options also depends
  // on its trigger. Any other count, including zero, uses the multi-condition kind.
  r.orderKindNo = std::string(conditions.size() == 1 ? single_order_kind_no(order, conditions.front())
                                                     : multi_order_kind_no(order));
  // "0" marks the parent, while child records use "1". The parent leaves sc2/si2 unset.
  r.orderLevel = "0";
  r.sc1 = std::move(strings.value());
  r.si1 = std::move(content.value());
  return r;
}

}  // namespace

nlohmann::json contract_order_json(const ContractOrder& r) { return kTable.json(r); }
std::string text_form(const ContractOrder& r) { return kTable.text(r); }

Result<OrderContent> identified_content(const ConditionOrder& order, const Account& account,
                                        const models::PersonalInfo& person) {
  return content_of(order, account, person);
}
Result<OrderContent> identified_content(const FutOptConditionOrder& order, const Account& account,
                                        const models::PersonalInfo& person) {
  return content_of(order, account, person);
}

Result<ContractOrder> build_condition_order(const std::string& start_date, const std::string& end_date,
                                            StopSign stop_sign, const std::vector<Condition>& conditions,
                                            const ConditionOrder& order, const models::PersonalInfo& person,
                                            const Account& account) {
  return parent(start_date, end_date, stop_sign, conditions, order, person, account);
}

Result<ContractOrder> build_futopt_condition_order(const std::string& start_date, const std::string& end_date,
                                                   StopSign stop_sign, const std::vector<Condition>& conditions,
                                                   const FutOptConditionOrder& order,
                                                   const models::PersonalInfo& person, const Account& account) {
  return parent(start_date, end_date, stop_sign, conditions, order, person, account);
}

}  // namespace vorel::methods::condition
