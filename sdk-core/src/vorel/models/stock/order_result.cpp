/*
 * Finishes decoded order reports into their public form and reads them from replies. A report is
 * decoded as OrderResultHidden, whose finish step derives market_type from the domn, lino and sess
 * codes and the market name, logs an Info line for codes without a supported type, then applies
 * the order-report rules. Change-history rows go through OrderDetailHidden::finish in the same
 * way. parse_order_result and parse_batch_order_results locate the report or the list with the
 * header's reply descriptors and pass each value to order_result_from_value.
 */
#include "vorel/models/stock/order_result.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "util/log.hpp"
#include "vorel/models/order_report_rules.hpp"
#include "vorel/models/utils/reply_reader.hpp"

namespace vorel::models::stock {
namespace {

std::string market_type_line(std::string_view kind, std::int32_t domn, std::int32_t lino, std::int32_t sess) {
  return std::string(kind) + " MarketType. domn=" + std::to_string(domn) + ", lino=" + std::to_string(lino) +
         ", sess=" + std::to_string(sess);
}

// Example: domn 1, lino 20, sess 0 gives IntradayOdd; domn 1, lino 20, sess 1 gives Odd; domn 1,
// lino 0, sess 1 matches nothing and gives UnDefined with the line "undefined MarketType. domn=1,
// lino=0, sess=1".
MarketTypeDecision market_type_from_codes(std::int32_t d, std::int32_t l, std::int32_t s) {
  const auto unsupported = [&] {
    return MarketTypeDecision{MarketType::UnSupported, market_type_line("unsupported", d, l, s)};
  };
  const auto undefined = [&] {
    return MarketTypeDecision{MarketType::UnDefined, market_type_line("undefined", d, l, s)};
  };
  // These session codes are checked before the domain, so they make any domain UnSupported.
  if (s == 50 || s == 60 || s == 61 || s == 62) return unsupported();
  if (d == 1) {
    if (s == 0 && l == 0) return {MarketType::Common, std::nullopt};
    if (s == 0 && l == 20) return {MarketType::IntradayOdd, std::nullopt};
    if (s == 0 && l == 30) return {MarketType::Fixing, std::nullopt};
    if (s == 1 && l == 20) return {MarketType::Odd, std::nullopt};
    if (l == 10 || l == 40 || l == 50 || l == 60 || l == 70 || l == 80) return unsupported();
    return undefined();
  }
  // Outside domain 1 only these two board codes are UnSupported; every other combination is
  // UnDefined.
  if (d == 2 && (l == 11 || l == 12)) return unsupported();
  return undefined();
}

}  // namespace

// std::round rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. A non-number,
// non-null value fails with an invalid-type error naming "f64".
Status parse_opt_rounded_integer(const nlohmann::json& v, std::optional<std::int64_t>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  if (!v.is_number()) return wire::invalid_type(v, "f64");
  const double r = std::round(v.get<double>());
  // 2^63 is exactly representable as a double while the int64 maximum is not, so the bounds are
  // tested against 2^63 and any value at or past it saturates.
  constexpr double kTwo63 = 9223372036854775808.0;
  // Tested first because comparisons with NaN are all false, and NaN would otherwise reach the
  // cast.
  if (std::isnan(r)) {
    out = 0;
  } else if (r >= kTwo63) {
    out = std::numeric_limits<std::int64_t>::max();
  } else if (r <= -kTwo63) {
    out = std::numeric_limits<std::int64_t>::min();
  } else {
    out = static_cast<std::int64_t>(r);
  }
  return {};
}

Status parse_opt_detail_wrapper(const nlohmann::json& v, std::optional<std::vector<OrderDetail>>& out) {
  return order_report::read_history<OrderDetailWrapper>(v, out);
}

MarketTypeDecision decide_market_type(std::int32_t domn, std::optional<std::int32_t> lino,
                                      std::optional<std::int32_t> sess, const std::optional<std::string>& mark) {
  // Missing codes count as 0 for the lookup, but the last step below still marks such a report
  // UnSupported; its info line is the one computed for the 0 codes, often none.
  const std::int32_t l = lino.value_or(0);
  MarketTypeDecision d = market_type_from_codes(domn, l, sess.value_or(0));
  // The emerging market is told by its name alone; a line written for the codes stays written.
  if (mark && *mark == "TAIEMG") d.member = l == 20 ? MarketType::EmgOdd : MarketType::Emg;
  // Runs after the emerging-market override, so missing lino or sess wins even for "TAIEMG".
  if (!lino || !sess) d.member = MarketType::UnSupported;
  return d;
}

void OrderDetailHidden::finish() {
  order_report::apply_detail_rules<&OrderDetailHidden::before_qty, &OrderDetailHidden::after_qty>(*this);
}

// The market type is settled, and any Info line logged, before apply_rules runs on the report.
void OrderResultHidden::finish() {
  auto decision = decide_market_type(domn, lino, sess, market);
  if (decision.info) log::info(kOrderResultLogTarget, *decision.info);
  market_type = decision.member;
  order_report::apply_rules(*this);
}

// Taken by value so it can be finished and then sliced: the OrderDetail base is moved out and ttor
// and ttra are dropped.
OrderDetail build_order_detail(OrderDetailHidden hidden) {
  hidden.finish();
  return std::move(static_cast<OrderDetail&>(hidden));
}

Result<OrderResult> order_result_from_value(const nlohmann::json& value) {
  return wire::read_finished<OrderResultHidden>(value);
}

// Every element goes through order_result_from_value, so lists get the same finish step as single
// reports.
Result<std::vector<OrderResult>> order_results_from_value(const nlohmann::json& value) {
  return wire::read_each<OrderResult>(value, order_result_from_value);
}

Result<OrderResult> parse_order_result(const nlohmann::json& reply) {
  return rec::read_reply_one<OrderResult>(reply, kSingleOrderReply, order_result_from_value);
}

Result<std::vector<OrderResult>> parse_batch_order_results(const nlohmann::json& reply) {
  return rec::read_reply_rows<OrderResult>(reply, kBatchOrderReply, order_result_from_value);
}

std::string text_form(const OrderDetail& detail) { return rec::block_text(detail); }
std::string text_form(const OrderResult& result) { return rec::block_text(result); }

}  // namespace vorel::models::stock
