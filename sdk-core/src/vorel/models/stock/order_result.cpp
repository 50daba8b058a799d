#include "vorel/models/stock/order_result.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "util/log.hpp"
#include "vorel/models/stock/reply.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::models::stock {
namespace {

std::string market_type_line(std::string_view kind, std::int32_t domn, std::int32_t lino, std::int32_t sess) {
  return std::string(kind) + " MarketType. domn=" + std::to_string(domn) + ", lino=" + std::to_string(lino) +
         ", sess=" + std::to_string(sess);
}

MarketTypeDecision market_type_from_codes(std::int32_t d, std::int32_t l, std::int32_t s) {
  const auto unsupported = [&] {
    return MarketTypeDecision{MarketType::UnSupported, market_type_line("unsupported", d, l, s)};
  };
  const auto undefined = [&] {
    return MarketTypeDecision{MarketType::UnDefined, market_type_line("undefined", d, l, s)};
  };
  if (s == 50 || s == 60 || s == 61 || s == 62) return unsupported();
  if (d == 1) {
    if (s == 0 && l == 0) return {MarketType::Common, std::nullopt};
    if (s == 0 && l == 20) return {MarketType::IntradayOdd, std::nullopt};
    if (s == 0 && l == 30) return {MarketType::Fixing, std::nullopt};
    if (s == 1 && l == 20) return {MarketType::Odd, std::nullopt};
    if (l == 10 || l == 40 || l == 50 || l == 60 || l == 70 || l == 80) return unsupported();
    return undefined();
  }
  if (d == 2 && (l == 11 || l == 12)) return unsupported();
  return undefined();
}

}  // namespace

Status parse_opt_rounded_integer(const nlohmann::json& v, std::optional<std::int64_t>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  if (!v.is_number()) return wire::invalid_type(v, "f64");
  const double r = std::round(v.get<double>());
  constexpr double kTwo63 = 9223372036854775808.0;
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

Status parse_opt_detail_wrapper(const nlohmann::json& v, std::optional<std::vector<OrderDetailHidden>>& out) {
  out.reset();
  if (v.is_null()) return {};
  auto wrapper = wire::read_record<OrderDetailWrapper>(v);
  if (!wrapper) return std::move(wrapper).error();
  out = std::move(wrapper->xbftxstts);
  return {};
}

MarketTypeDecision decide_market_type(std::int32_t domn, std::optional<std::int32_t> lino,
                                      std::optional<std::int32_t> sess, const std::optional<std::string>& mark) {
  const std::int32_t l = lino.value_or(0);
  MarketTypeDecision d = market_type_from_codes(domn, l, sess.value_or(0));
  // The emerging market is told by its name alone; a line written for the codes stays written.
  if (mark && *mark == "TAIEMG") d.member = l == 20 ? MarketType::EmgOdd : MarketType::Emg;
  if (!lino || !sess) d.member = MarketType::UnSupported;
  return d;
}

OrderDetail build_order_detail(OrderDetailHidden h) {
  OrderDetail d;
  d.function_type = h.tttp;
  d.modified_time = std::move(h.tttm);
  d.before_qty = h.ttov;
  d.after_qty = h.ttva;
  d.status = h.ttst;
  d.err_msg = std::move(h.ttec);
  if (h.tttp == 50) {
    // Amounts of this function type become prices per share.
    if (h.ttor) d.before_price = *h.ttor / (h.ttov ? static_cast<double>(*h.ttov) : 1.0);
    if (h.ttra) d.after_price = *h.ttra / (h.ttva ? static_cast<double>(*h.ttva) : 1.0);
    d.filled_money = h.ttra;
  } else {
    d.before_price = h.ttor;
    d.after_price = h.ttra;
  }
  return d;
}

OrderResult build_order_result(OrderResultHidden h) {
  OrderResult r;
  r.function_type = h.oxtp;
  r.date = std::move(h.date);
  r.seq_no = std::move(h.txse);
  r.branch_no = std::move(h.comp);
  r.account = std::move(h.sett);
  r.order_no = std::move(h.comm);
  r.asset_type = h.asty;
  auto market = decide_market_type(h.domn, h.lino, h.sess, h.mark);
  if (market.info) log::info(kOrderResultLogTarget, *market.info);
  r.market_type = market.member;
  r.market = std::move(h.mark);
  r.stock_no = std::move(h.symb);
  r.buy_sell = h.losh;
  r.price_type = h.txpt;
  r.price = h.txpr;
  r.quantity = h.txsh;
  r.time_in_force = h.txcn;
  r.order_type = h.txtr;
  r.is_pre_order = h.txst == 0;
  if (h.ttst) {
    // Every kind of failure (4, 14, 24, ...) reads as the plain failure status.
    r.status = *h.ttst % 10 == 4 ? 4 : *h.ttst;
  } else {
    r.status = h.txst;
  }
  r.after_price_type = h.ttpt;
  r.after_price = h.txvp;
  r.unit = h.txun;
  r.after_qty = h.txvs;
  r.filled_qty = h.txex;
  r.filled_money = h.txem;
  r.before_qty = h.ttov;
  r.before_price = h.ttor;
  r.user_def = std::move(h.clor);
  if (h.tttm) {
    r.last_time = std::move(*h.tttm);
  } else if (h.txtm) {
    r.last_time = std::move(*h.txtm);
  }
  if (h.details) {
    std::vector<OrderDetail> rows;
    rows.reserve(h.details->size());
    for (auto& row : *h.details) rows.push_back(build_order_detail(std::move(row)));
    r.details = std::move(rows);
  }
  r.error_message = h.txec ? std::move(h.txec) : std::move(h.ttec);
  return r;
}

Result<OrderResult> order_result_from_value(const nlohmann::json& value) {
  auto hidden = wire::read_record<OrderResultHidden>(value);
  if (!hidden) return std::move(hidden).error();
  return build_order_result(std::move(hidden.value()));
}

Result<std::vector<OrderResult>> order_results_from_value(const nlohmann::json& value) {
  return wire::read_each<OrderResult>(value, order_result_from_value);
}

Result<OrderResult> parse_order_result(const nlohmann::json& reply) {
  const nlohmann::json* target = value_at(reply, "/XBFTXORD");
  if (!target) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  auto r = order_result_from_value(*target);
  if (!r) return json_error_to_parse_error(r.error());
  return r;
}

Result<std::vector<OrderResult>> parse_batch_order_results(const nlohmann::json& reply) {
  const nlohmann::json* target = value_at(reply, "/XBFTXORDS/XBFTXORDS");
  if (!target) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  auto r = order_results_from_value(*target);
  if (!r) return json_error_to_parse_error(r.error());
  return r;
}

std::string text_form(const OrderDetail& d) {
  text::MultiLine t("OrderDetail");
  t.opt_integer("function_type", d.function_type)
      .text("modified_time", d.modified_time)
      .opt_integer("before_qty", d.before_qty)
      .opt_integer("after_qty", d.after_qty)
      .opt_real("before_price", d.before_price)
      .opt_real("after_price", d.after_price)
      .opt_real("filled_money", d.filled_money)
      .opt_integer("status", d.status)
      .opt_text("err_msg", d.err_msg);
  return std::move(t).finish();
}

std::string text_form(const OrderResult& r) {
  text::MultiLine t("OrderResult");
  t.opt_integer("function_type", r.function_type)
      .text("date", r.date)
      .text("seq_no", r.seq_no)
      .text("branch_no", r.branch_no)
      .text("account", r.account)
      .opt_text("order_no", r.order_no)
      .opt_integer("asset_type", r.asset_type)
      .opt_text("market", r.market)
      .member("market_type", r.market_type)
      .opt_text("stock_no", r.stock_no)
      .opt_member("buy_sell", r.buy_sell)
      .opt_member("price_type", r.price_type)
      .opt_real("price", r.price)
      .opt_integer("quantity", r.quantity)
      .opt_member("time_in_force", r.time_in_force)
      .opt_member("order_type", r.order_type)
      .boolean("is_pre_order", r.is_pre_order)
      .opt_integer("status", r.status)
      .opt_member("after_price_type", r.after_price_type)
      .opt_real("after_price", r.after_price)
      .opt_integer("unit", r.unit)
      .opt_integer("after_qty", r.after_qty)
      .opt_integer("filled_qty", r.filled_qty)
      .opt_integer("filled_money", r.filled_money)
      .opt_integer("before_qty", r.before_qty)
      .opt_real("before_price", r.before_price)
      .opt_text("user_def", r.user_def)
      .text("last_time", r.last_time);
  if (r.details) {
    std::vector<std::string> rows;
    rows.reserve(r.details->size());
    for (const auto& d : *r.details) rows.push_back(text_form(d));
    t.raw("details", text::list_text(rows));
  } else {
    t.raw("details", "None");
  }
  t.opt_text("error_message", r.error_message);
  return std::move(t).finish();
}

}  // namespace vorel::models::stock
