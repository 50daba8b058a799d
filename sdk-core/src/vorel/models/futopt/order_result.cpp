/*
 * Reads futures/options order reports and their change histories through the wire structs, then
 * derives public members in finish(). The market type comes from decide_futopt_market_type, whose
 * info line is logged when the codes name no type. Both finish methods use ttck: a
 * price-stabilisation code puts the stabilisation text in error_message. Single replies, batch
 * replies and report lists all read each report with deserialize_futopt_order_result.
 */
#include "vorel/models/futopt/order_result.hpp"

#include <utility>

#include "util/log.hpp"
#include "vorel/models/order_report_rules.hpp"
#include "vorel/models/price_stabilisation.hpp"

namespace vorel::models::futopt {
namespace {

// E.g. ("unsupported MarketType", 2, 11, 0) gives "unsupported MarketType. domn=2, lino=11,
// sess=0".
std::string market_type_line(std::string_view head, std::int32_t domn, std::int32_t lino, std::int32_t sess) {
  return std::string(head) + ". domn=" + std::to_string(domn) + ", lino=" + std::to_string(lino) +
         ", sess=" + std::to_string(sess);
}

std::optional<std::string> stabilised(const std::optional<std::string>& ttck) {
  if (ttck && is_price_stabilisation(*ttck)) return std::string(kStabilisationText);
  return std::nullopt;
}

}  // namespace

Status parse_opt_futopt_detail_wrapper(const nlohmann::json& v, std::optional<std::vector<FutOptOrderDetail>>& out) {
  return order_report::read_history<FutOptOrderDetailWrapper>(v, out);
}

FutOptMarketTypeDecision decide_futopt_market_type(std::int32_t d, std::optional<std::int32_t> lino,
                                                   std::optional<std::int32_t> sess) {
  // Absent board or session codes count as 0, in the decision and in the log line alike.
  const std::int32_t l = lino.value_or(0), s = sess.value_or(0);
  const auto unsupported = [&] {
    return FutOptMarketTypeDecision{FutOptMarketType::UnSupported, market_type_line("unsupported MarketType", d, l, s)};
  };
  const auto undefined = [&] {
    return FutOptMarketTypeDecision{FutOptMarketType::UnDefined,
                                    market_type_line("undefined FutOptMarketType", d, l, s)};
  };
  // Session is checked before domain: sess 60 with domn 1 gives UnSupported, not UnDefined.
  if (s == 50 || s == 60 || s == 61 || s == 62) return unsupported();
  if (d != 2) return undefined();
  // With domn 2: lino 31 gives FutureNight with no info line; lino 7 gives UnDefined.
  switch (l) {
    case 1: return {FutOptMarketType::Future, std::nullopt};
    case 2: return {FutOptMarketType::Option, std::nullopt};
    case 31: return {FutOptMarketType::FutureNight, std::nullopt};
    case 32: return {FutOptMarketType::OptionNight, std::nullopt};
    case 11:
    case 12: return unsupported();
    default: return undefined();
  }
}

void FutOptOrderDetailHidden::finish() {
  order_report::apply_detail_rules<&FutOptOrderDetailHidden::before_lot, &FutOptOrderDetailHidden::after_lot>(*this);
  // Assigned unconditionally: without a stabilisation ttck the detail's error_message ends empty,
  // whereas the report's finish keeps an existing message.
  error_message = stabilised(ttck);
}

void FutOptOrderResultHidden::finish() {
  auto decision = decide_futopt_market_type(domn, lino, sess);
  // The info line is logged only for codes that name no type; the member is set either way.
  if (decision.info) log::info(kFutOptOrderResultLogTarget, *decision.info);
  market_type = decision.member;
  order_report::apply_rules(*this);
  if (auto s = stabilised(ttck)) error_message = std::move(s);
}

Result<FutOptOrderResult> deserialize_futopt_order_result(const nlohmann::json& value) {
  return wire::read_finished<FutOptOrderResultHidden>(value);
}

Result<std::vector<FutOptOrderResult>> deserialize_futopt_order_result_list(const nlohmann::json& value) {
  return wire::read_each<FutOptOrderResult>(value, deserialize_futopt_order_result);
}

Result<FutOptOrderResult> parse_futopt_order_result(const nlohmann::json& reply) {
  return rec::read_reply_one<FutOptOrderResult>(reply, kFutOptOrderReply, deserialize_futopt_order_result);
}

Result<std::vector<FutOptOrderResult>> parse_futopt_batch_order_results(const nlohmann::json& reply) {
  return rec::read_reply_rows<FutOptOrderResult>(reply, kFutOptBatchOrderReply, deserialize_futopt_order_result);
}

std::string futopt_order_result_debug(const FutOptOrderResult& r) { return rec::block_text(r); }

}  // namespace vorel::models::futopt
