#include "vorel/models/futopt/account/hybrid_position.hpp"

#include <utility>

#include "vorel/models/futopt/account/account_rows.hpp"
#include "vorel/models/futopt/account/position.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::models::futopt {

namespace {

constexpr std::int32_t kSpreadLine = 20;

// The attributes that rows and legs share, filled by the same rules.
template <class Out>
void fill_common(Out& p, HybridPositionInner& in) {
  p.date = std::move(in.date);
  p.branch_no = std::move(in.comp);
  p.account = std::move(in.sett);
  p.position_kind = in.coli;
  p.symbol = std::move(in.symb);
  p.expiry_date = std::move(in.exdt);
  p.strike_price = in.stpr;
  p.call_put = in.capu;
  p.buy_sell = in.losh;
  p.price = in.pric;
  p.orig_lots = in.lots;
  p.tradable_lot = in.polt;
  p.order_type = in.ortr;
  p.currency = std::move(in.curr);
  p.market_price = market_price_of(std::move(in.jocd1060), std::move(in.jocd360));
  p.initial_margin = in.joco.value_or(0.0);
  p.maintenance_margin = amount_minus(in.jocr500, in.jodr500);
  p.clearing_margin = amount_minus(in.jocv500, in.jodv500);
  p.initial_margin_all_single = amount_minus(in.joci500, in.jodi500);
  p.opt_value = amount_minus(in.jodo1070, in.joco1070);
  p.opt_long_value = in.jodo1070.value_or(0.0);
  p.opt_short_value = in.joco1070.value_or(0.0);
  p.profit_or_loss = profit_or_loss_of(in.jodo1360, in.joco1360, in.jodo1060, in.joco1060);
  p.premium = amount_minus(in.jodo70, in.joco70);
}

template <class P>
void write_common_head(text::MultiLine& t, const P& p) {
  t.text("date", p.date).text("branch_no", p.branch_no).text("account", p.account);
}

template <class P>
void write_common_tail(text::MultiLine& t, const P& p) {
  t.integer("position_kind", p.position_kind)
      .text("symbol", p.symbol)
      .text("expiry_date", p.expiry_date)
      .opt_real("strike_price", p.strike_price)
      .opt_member("call_put", p.call_put)
      .member("buy_sell", p.buy_sell)
      .opt_real("price", p.price)
      .integer("orig_lots", p.orig_lots)
      .integer("tradable_lot", p.tradable_lot)
      .opt_member("order_type", p.order_type)
      .opt_text("currency", p.currency)
      .text("market_price", p.market_price)
      .real("initial_margin", p.initial_margin)
      .real("maintenance_margin", p.maintenance_margin)
      .real("clearing_margin", p.clearing_margin)
      .real("initial_margin_all_single", p.initial_margin_all_single)
      .real("opt_value", p.opt_value)
      .real("opt_long_value", p.opt_long_value)
      .real("opt_short_value", p.opt_short_value)
      .real("profit_or_loss", p.profit_or_loss)
      .real("premium", p.premium);
}

}  // namespace

HybridPosition hybrid_position_from_inner(HybridPositionInner in) {
  HybridPosition p;
  p.is_spread = in.lino == kSpreadLine;
  fill_common(p, in);
  return p;
}

SpreadPosition spread_position_from_inner(HybridPositionInner in) {
  SpreadPosition p;
  fill_common(p, in);
  return p;
}

Result<SpreadPosition> read_spread_position_leg(const nlohmann::json& leg) {
  return read_and_convert<HybridPositionInner>(leg, spread_position_from_inner);
}

Result<HybridPosition> read_hybrid_position_row(const nlohmann::json& row) {
  std::optional<std::vector<SpreadPosition>> legs;
  if (row.is_object()) {
    if (auto it = row.find("OBBPOSIT"); it != row.end() && !it->is_null()) {
      if (!it->is_array()) return account_decode_error(wire::invalid_type(*it, "a sequence"));
      legs.emplace();
      legs->reserve(it->size());
      for (const auto& leg : *it) {
        auto spread = read_spread_position_leg(leg);
        if (!spread) return std::move(spread).error();
        legs->push_back(std::move(spread).value());
      }
    }
  }
  auto inner = wire::read_record<HybridPositionInner>(row);
  if (!inner) return account_decode_error(inner.error());
  HybridPosition p = hybrid_position_from_inner(std::move(inner).value());
  p.spreads = std::move(legs);
  return p;
}

Result<std::vector<HybridPosition>> parse_hybrid_position_response(const nlohmann::json& body) {
  return read_account_rows<HybridPosition>(body, "/OBBPOSITS/OBBPOSITS", read_hybrid_position_row);
}

std::string text_form(const SpreadPosition& p) {
  text::MultiLine t("SpreadPosition");
  write_common_head(t, p);
  write_common_tail(t, p);
  return std::move(t).finish();
}

std::string text_form(const HybridPosition& p) {
  text::MultiLine t("HybridPosition");
  write_common_head(t, p);
  t.boolean("is_spread", p.is_spread);
  write_common_tail(t, p);
  if (!p.spreads) {
    t.raw("spreads", "None");
  } else {
    std::vector<std::string> legs;
    legs.reserve(p.spreads->size());
    for (const auto& leg : *p.spreads) legs.push_back(text_form(leg));
    t.raw("spreads", text::list_text(legs));
  }
  return std::move(t).finish();
}

}  // namespace vorel::models::futopt
