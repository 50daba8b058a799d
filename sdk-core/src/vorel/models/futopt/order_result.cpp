#include "vorel/models/futopt/order_result.hpp"

#include <utility>

#include "util/log.hpp"
#include "vorel/models/price_stabilisation.hpp"

namespace vorel::models::futopt {
namespace {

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
  out.reset();
  if (v.is_null()) return {};
  auto wrapper = wire::read_record<FutOptOrderDetailWrapper>(v);
  if (!wrapper) return std::move(wrapper).error();
  if (!wrapper->xbftxstts) return {};
  std::vector<FutOptOrderDetail> rows;
  rows.reserve(wrapper->xbftxstts->size());
  for (auto& row : *wrapper->xbftxstts) {
    row.finish();
    rows.push_back(std::move(static_cast<FutOptOrderDetail&>(row)));
  }
  out = std::move(rows);
  return {};
}

FutOptMarketTypeDecision decide_futopt_market_type(std::int32_t d, std::optional<std::int32_t> lino,
                                                   std::optional<std::int32_t> sess) {
  const std::int32_t l = lino.value_or(0), s = sess.value_or(0);
  const auto unsupported = [&] {
    return FutOptMarketTypeDecision{FutOptMarketType::UnSupported, market_type_line("unsupported MarketType", d, l, s)};
  };
  const auto undefined = [&] {
    return FutOptMarketTypeDecision{FutOptMarketType::UnDefined,
                                    market_type_line("undefined FutOptMarketType", d, l, s)};
  };
  if (s == 50 || s == 60 || s == 61 || s == 62) return unsupported();
  if (d != 2) return undefined();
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
  if (function_type == 50) {
    // Amounts of this function type become prices per lot.
    if (ttor) before_price = *ttor / (before_lot ? static_cast<double>(*before_lot) : 1.0);
    if (ttra) after_price = *ttra / (after_lot ? static_cast<double>(*after_lot) : 1.0);
    filled_money = ttra;
  } else {
    before_price = ttor;
    after_price = ttra;
  }
  error_message = stabilised(ttck);
}

void FutOptOrderResultHidden::finish() {
  auto decision = decide_futopt_market_type(domn, lino, sess);
  if (decision.info) log::info(kFutOptOrderResultLogTarget, *decision.info);
  market_type = decision.member;
  // Every kind of failure (4, 14, 24, ...) reads as the plain failure status.
  status = ttst ? (*ttst % 10 == 4 ? 4 : *ttst) : txst;
  is_pre_order = txst == 0;
  if (tttm) {
    last_time = std::move(*tttm);
  } else if (txtm) {
    last_time = std::move(*txtm);
  }
  error_message = txec ? std::move(txec) : std::move(ttec);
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

std::string futopt_order_detail_debug(const FutOptOrderDetail& d) { return rec::block_text(d); }

std::string futopt_order_result_debug(const FutOptOrderResult& r) { return rec::block_text(r); }

}  // namespace vorel::models::futopt
