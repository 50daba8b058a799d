/*
 * Validates a time-sliced order's split description, converts its quantities for the wire, and
 * builds the level "0" subscription record whose time condition starts the slicing.
 * check_split_description decides which optional fields each method must or must not have. The
 * wire functions then adjust the quantities: for stock lot markets, they divide quantities by
 * 1000, and for methods that open at nine without keeping a total, they zero the total. One
 * template serves both build functions, combining identified content with the time condition. The
 * serialised description uses camelCase wire keys, with snake_case names for display.
 */
#include "vorel/methods/condition/split_description.hpp"

#include <array>

#include "vorel/methods/body_writer.hpp"
#include "vorel/methods/condition/condition_string.hpp"

namespace vorel::methods::condition {
namespace {

using methods::member;
using R = SplitDescription;
using T = TimeSliceOrderType;
using K = OrderCheckError::Kind;

// The method is written as its wire code, but shown by its enum member name.
bool method_wire(const R& r, nlohmann::json& out) {
  out = std::string(time_slice_order_type_code(r.method));
  return true;
}
std::string method_shown(const R& r) { return std::string(member_name(r.method)); }

constexpr std::array<methods::BodyField<R>, 6> kFields{
    methods::body_value::field<R>("method", "method", &method_wire, &method_shown),
    member<&R::interval>("interval"),
    member<&R::single_quantity>("singleQuantity", "single_quantity"),
    member<&R::total_quantity>("totalQuantity", "total_quantity").or_null(),
    member<&R::start_time>("startTime", "start_time"),
    member<&R::end_time>("endTime", "end_time").or_null(),
};
constexpr methods::BodyTable<R> kTable{"SplitDescription", kFields};

// Types 4 to 7 trigger at 09:10 whatever start_time says, and of those, only 5 and 7 keep the
// user's total.
bool opens_at_nine(T m) { return m == T::Type4 || m == T::Type5 || m == T::Type6 || m == T::Type7; }
bool keeps_total(T m) { return m == T::Type5 || m == T::Type7; }

Error param(const char* field) { return Error(OrderCheckError::with_text(K::ParamError, field)); }

template <class Order>
Result<ContractOrder> time_slice(const std::string& start_date, const std::string& end_date, StopSign stop_sign,
                                 const SplitDescription& wire, const Order& order, const models::PersonalInfo& person,
                                 const Account& account) {
  // start_time is checked even for methods whose trigger ignores it.
  if (auto e = separator_fault(wire.start_time, "start_time")) return Error(*e);
  auto content = identified_content(order, account, person);
  // Unlike the day-trade builders, this builder returns content errors without rewrapping them.
  if (!content) return std::move(content).error();
  auto sc1 = condition_wire_string(time_condition(wire), order);
  if (!sc1) return std::move(sc1).error();
  ContractOrder r;
  r.stDate = start_date;
  r.endDate = end_date;
  r.subscribeCh = kSubscribeChannel;
  r.subscribeUser = person.ptid;
  r.stopSign = stop_sign;
  r.orderKindNo = std::string(time_slice_order_kind_no(order));
  r.orderLevel = "0";
  r.sc1 = std::move(sc1.value());
  r.si1 = std::move(content.value());
  return r;
}

}  // namespace

std::optional<OrderCheckError> check_split_description(const SplitDescription& d) {
  // Type1 alone must have no end_time, and every other method must have one.
  const bool needs_end = d.method != T::Type1;
  if (needs_end != d.end_time.has_value()) return OrderCheckError::with_text(K::ParamError, "end_time");
  // Types 4 and 6 must not carry a total, and 5 and 7 must have one; all other types may go either
  // way.
  if ((d.method == T::Type4 || d.method == T::Type6) && d.total_quantity)
    return OrderCheckError::with_text(K::ParamError, "total_quantity");
  if (keeps_total(d.method) && !d.total_quantity) return OrderCheckError::with_text(K::ParamError, "total_quantity");
  return std::nullopt;
}

Result<SplitDescription> split_description_wire(const ConditionOrder& o, const SplitDescription& d) {
  SplitDescription w = d;
  // Quantities are divided into lots only when the method does not keep a total. For example, a
  // single quantity of 3000 becomes 3, and a total of 9000 becomes 9. Types 5 and 7 keep their
  // quantities as given.
  if (!keeps_total(d.method) && quantity_in_lots(o.market_type)) {
    if (w.single_quantity % 1000 != 0) return param("single_quantity");
    w.single_quantity /= 1000;
    // Totals of the types that open at nine are skipped here, because the line below zeroes them
    // anyway.
    if (w.total_quantity && !opens_at_nine(d.method)) {
      if (*w.total_quantity % 1000 != 0) return param("total_quantity");
      *w.total_quantity /= 1000;
    }
  }
  // Types 4 and 6 arrive with no total and leave with 0, so totalQuantity is written as 0 instead
  // of null.
  if (opens_at_nine(d.method) && !keeps_total(d.method)) w.total_quantity = 0;
  return w;
}

// Futures/options quantities are never converted to lots; only the total is zeroed, under the same
// rule as stock orders.
SplitDescription futopt_split_description_wire(const FutOptConditionOrder&, const SplitDescription& d) {
  SplitDescription w = d;
  if (opens_at_nine(d.method) && !keeps_total(d.method)) w.total_quantity = 0;
  return w;
}

nlohmann::json split_description_json(const SplitDescription& wire) { return kTable.json(wire); }

Condition time_condition(const SplitDescription& wire) {
  // Types 4 to 7 fire at or after "091000", and every other type fires at or after the user's
  // start_time.
  return {TradingType::Scheduled, "TIME", TriggerContent::Time, opens_at_nine(wire.method) ? "091000" : wire.start_time,
          Operator::GreaterThanOrEqual};
}

Result<ContractOrder> build_time_slice_order(const std::string& start_date, const std::string& end_date,
                                             StopSign stop_sign, const SplitDescription& wire,
                                             const ConditionOrder& order, const models::PersonalInfo& person,
                                             const Account& account) {
  return time_slice(start_date, end_date, stop_sign, wire, order, person, account);
}

Result<ContractOrder> build_futopt_time_slice_order(const std::string& start_date, const std::string& end_date,
                                                    StopSign stop_sign, const SplitDescription& wire,
                                                    const FutOptConditionOrder& order,
                                                    const models::PersonalInfo& person, const Account& account) {
  return time_slice(start_date, end_date, stop_sign, wire, order, person, account);
}

}  // namespace vorel::methods::condition
