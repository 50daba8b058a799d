#include "vorel/models/futopt/order_result.hpp"

#include <utility>

#include "util/log.hpp"
#include "vorel/models/stock/reply.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::models::futopt {
namespace {

std::string market_type_line(std::string_view head, std::int32_t domn, std::int32_t lino, std::int32_t sess) {
  return std::string(head) + ". domn=" + std::to_string(domn) + ", lino=" + std::to_string(lino) +
         ", sess=" + std::to_string(sess);
}

std::optional<std::string> stabilised(const std::optional<std::string>& ttck) {
  if (ttck && *ttck == "9090") return std::string(kStabilisationText);
  return std::nullopt;
}

Error other_error(const Error& e) { return SdkError::with_err(SdkError::Kind::OtherError, e.text()); }

}  // namespace

Status parse_opt_futopt_detail_wrapper(const nlohmann::json& v,
                                       std::optional<std::vector<FutOptOrderDetailHidden>>& out) {
  out.reset();
  if (v.is_null()) return {};
  auto wrapper = wire::read_record<FutOptOrderDetailWrapper>(v);
  if (!wrapper) return std::move(wrapper).error();
  out = std::move(wrapper->xbftxstts);
  return {};
}

FutOptMarketTypeDecision decide_futopt_market_type(std::int32_t d, std::optional<std::int32_t> lino,
                                                   std::optional<std::int32_t> sess) {
  const std::int32_t l = lino.value_or(0), s = sess.value_or(0);
  const auto unsupported = [&] {
    return FutOptMarketTypeDecision{FutOptMarketType::UnSupported,
                                    market_type_line("unsupported MarketType", d, l, s)};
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

FutOptOrderDetail futopt_order_detail_from_hidden(FutOptOrderDetailHidden h) {
  FutOptOrderDetail d;
  d.function_type = h.tttp;
  d.modified_time = std::move(h.tttm);
  d.before_lot = h.ttov;
  d.after_lot = h.ttva;
  d.status = h.ttst;
  d.err_msg = std::move(h.ttec);
  if (h.tttp == 50) {
    // Amounts of this function type become prices per lot.
    if (h.ttor) d.before_price = *h.ttor / (h.ttov ? static_cast<double>(*h.ttov) : 1.0);
    if (h.ttra) d.after_price = *h.ttra / (h.ttva ? static_cast<double>(*h.ttva) : 1.0);
    d.filled_money = h.ttra;
  } else {
    d.before_price = h.ttor;
    d.after_price = h.ttra;
  }
  d.error_message = stabilised(h.ttck);
  return d;
}

FutOptOrderResult futopt_order_result_from_hidden(FutOptOrderResultHidden h) {
  FutOptOrderResult r;
  r.function_type = h.oxtp;
  r.date = std::move(h.date);
  r.seq_no = std::move(h.txse);
  r.branch_no = std::move(h.comp);
  r.account = std::move(h.sett);
  r.order_no = std::move(h.comm);
  r.asset_type = h.asty;
  r.market = std::move(h.mark);
  auto market = decide_futopt_market_type(h.domn, h.lino, h.sess);
  if (market.info) log::info(kFutOptOrderResultLogTarget, *market.info);
  r.market_type = market.member;
  r.symbol = std::move(h.symb);
  r.unit = h.txun;
  r.currency = std::move(h.curr);
  r.expiry_date = std::move(h.exdt);
  r.strike_price = h.stpr;
  r.call_put = h.capu;
  r.buy_sell = h.losh;
  r.symbol_leg2 = std::move(h.sesy);
  r.expiry_date_leg2 = std::move(h.seed);
  r.strike_price_leg2 = h.sesp;
  r.call_put_leg2 = h.secp;
  r.buy_sell_leg2 = h.sels;
  r.price_type = h.txpt;
  r.price = h.txpr;
  r.after_price = h.txvp;
  r.lot = h.txsh;
  r.after_lot = h.txvs;
  r.time_in_force = h.txcn;
  r.order_type = h.txtr;
  if (h.ttst) {
    // Every kind of failure (4, 14, 24, ...) reads as the plain failure status.
    r.status = *h.ttst % 10 == 4 ? 4 : *h.ttst;
  } else {
    r.status = h.txst;
  }
  r.is_pre_order = h.txst == 0;
  r.after_price_type = h.ttpt;
  r.filled_lot = h.txex;
  r.filled_money = h.txem;
  r.before_lot = h.ttov;
  r.before_price = h.ttor;
  r.user_def = std::move(h.clor);
  if (h.tttm) {
    r.last_time = std::move(*h.tttm);
  } else if (h.txtm) {
    r.last_time = std::move(*h.txtm);
  }
  if (h.details) {
    std::vector<FutOptOrderDetail> rows;
    rows.reserve(h.details->size());
    for (auto& row : *h.details) rows.push_back(futopt_order_detail_from_hidden(std::move(row)));
    r.details = std::move(rows);
  }
  r.error_message = h.txec ? std::move(h.txec) : std::move(h.ttec);
  if (auto s = stabilised(h.ttck)) r.error_message = std::move(s);
  return r;
}

Result<FutOptOrderResult> deserialize_futopt_order_result(const nlohmann::json& value) {
  auto hidden = wire::read_record<FutOptOrderResultHidden>(value);
  if (!hidden) return std::move(hidden).error();
  return futopt_order_result_from_hidden(std::move(hidden.value()));
}

Result<std::vector<FutOptOrderResult>> deserialize_futopt_order_result_list(const nlohmann::json& value) {
  return wire::read_each<FutOptOrderResult>(value, deserialize_futopt_order_result);
}

Result<FutOptOrderResult> parse_futopt_order_result(const nlohmann::json& reply) {
  const nlohmann::json* target = stock::value_at(reply, "/XBFTXORD");
  if (!target) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  auto r = deserialize_futopt_order_result(*target);
  if (!r) return other_error(r.error());
  return r;
}

Result<std::vector<FutOptOrderResult>> parse_futopt_batch_order_results(const nlohmann::json& reply) {
  const nlohmann::json* target = stock::value_at(reply, "/XBFTXORDS/XBFTXORDS");
  if (!target) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  auto r = deserialize_futopt_order_result_list(*target);
  if (!r) return other_error(r.error());
  return r;
}

std::string futopt_order_detail_debug(const FutOptOrderDetail& d) {
  text::MultiLine t("FutOptOrderDetail");
  t.opt_integer("function_type", d.function_type)
      .text("modified_time", d.modified_time)
      .opt_integer("before_lot", d.before_lot)
      .opt_integer("after_lot", d.after_lot)
      .opt_real("before_price", d.before_price)
      .opt_real("after_price", d.after_price)
      .opt_real("filled_money", d.filled_money)
      .opt_text("error_message", d.error_message)
      .opt_integer("status", d.status)
      .opt_text("err_msg", d.err_msg);
  return std::move(t).finish();
}

std::string futopt_order_result_debug(const FutOptOrderResult& r) {
  text::MultiLine t("FutOptOrderResult");
  t.opt_integer("function_type", r.function_type)
      .text("date", r.date)
      .text("seq_no", r.seq_no)
      .text("branch_no", r.branch_no)
      .text("account", r.account)
      .opt_text("order_no", r.order_no)
      .opt_integer("asset_type", r.asset_type)
      .opt_text("market", r.market)
      .member("market_type", r.market_type)
      .opt_text("symbol", r.symbol)
      .opt_integer("unit", r.unit)
      .opt_text("currency", r.currency)
      .opt_text("expiry_date", r.expiry_date)
      .opt_real("strike_price", r.strike_price)
      .opt_member("call_put", r.call_put)
      .opt_member("buy_sell", r.buy_sell)
      .opt_text("symbol_leg2", r.symbol_leg2)
      .opt_text("expiry_date_leg2", r.expiry_date_leg2)
      .opt_real("strike_price_leg2", r.strike_price_leg2)
      .opt_member("call_put_leg2", r.call_put_leg2)
      .opt_member("buy_sell_leg2", r.buy_sell_leg2)
      .opt_member("price_type", r.price_type)
      .opt_real("price", r.price)
      .opt_real("after_price", r.after_price)
      .opt_integer("lot", r.lot)
      .opt_integer("after_lot", r.after_lot)
      .opt_member("time_in_force", r.time_in_force)
      .opt_member("order_type", r.order_type)
      .opt_integer("status", r.status)
      .boolean("is_pre_order", r.is_pre_order)
      .opt_member("after_price_type", r.after_price_type)
      .opt_integer("filled_lot", r.filled_lot)
      .opt_real("filled_money", r.filled_money)
      .opt_integer("before_lot", r.before_lot)
      .opt_real("before_price", r.before_price)
      .opt_text("user_def", r.user_def)
      .text("last_time", r.last_time);
  if (r.details) {
    std::vector<std::string> rows;
    rows.reserve(r.details->size());
    for (const auto& d : *r.details) rows.push_back(futopt_order_detail_debug(d));
    t.raw("details", text::list_text(rows));
  } else {
    t.raw("details", "None");
  }
  t.opt_text("error_message", r.error_message);
  return std::move(t).finish();
}

}  // namespace vorel::models::futopt
