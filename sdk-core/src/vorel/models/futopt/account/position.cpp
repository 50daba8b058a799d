#include "vorel/models/futopt/account/position.hpp"

#include <utility>

#include "vorel/models/futopt/account/account_rows.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::models::futopt {

double profit_or_loss_of(const std::optional<double>& jodo_first, const std::optional<double>& joco_first,
                         const std::optional<double>& jodo_second, const std::optional<double>& joco_second) {
  if (jodo_first && joco_first) return *jodo_first - *joco_first;
  if (jodo_second && joco_second) return *jodo_second - *joco_second;
  return 0.0;
}

std::string market_price_of(std::optional<std::string> jocd1060, std::optional<std::string> jocd360) {
  if (jocd1060) return std::move(*jocd1060);
  if (jocd360) return std::move(*jocd360);
  return "0.0";
}

Position position_from_inner(PositionInner in) {
  Position p;
  p.date = std::move(in.date);
  p.branch_no = std::move(in.comp);
  p.account = std::move(in.sett);
  p.position_kind = in.coli;
  p.order_no = std::move(in.comm);
  p.symbol = std::move(in.symb);
  p.expiry_date = std::move(in.exdt);
  p.strike_price = in.stpr;
  p.call_put = in.capu;
  p.buy_sell = in.losh;
  p.price = in.pric;
  p.orig_lots = in.lots;
  p.tradable_lot = in.polt;
  p.order_type = in.ortr;
  p.currency = std::move(in.curr500);
  p.profit_or_loss = profit_or_loss_of(in.jodo360, in.joco360, in.jodo1060, in.joco1060);
  p.market_price = market_price_of(std::move(in.jocd1060), std::move(in.jocd360));
  p.initial_margin = amount_minus(in.joco500, in.jodo500);
  p.maintenance_margin = amount_minus(in.jocr500, in.jodr500);
  p.clearing_margin = amount_minus(in.jocv500, in.jodv500);
  p.premium = amount_minus(in.jodo70, in.joco70);
  return p;
}

Result<std::vector<Position>> parse_single_position_response(const nlohmann::json& body) {
  return read_account_rows<Position>(body, "/OBBPOSITS/OBBPOSITS", [](const nlohmann::json& row) {
    return read_and_convert<PositionInner>(row, position_from_inner);
  });
}

std::string text_form(const Position& p) {
  text::MultiLine t("Position");
  t.text("date", p.date)
      .text("branch_no", p.branch_no)
      .text("account", p.account)
      .integer("position_kind", p.position_kind)
      .text("order_no", p.order_no)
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
      .real("profit_or_loss", p.profit_or_loss)
      .text("market_price", p.market_price)
      .real("initial_margin", p.initial_margin)
      .real("maintenance_margin", p.maintenance_margin)
      .real("clearing_margin", p.clearing_margin)
      .real("premium", p.premium);
  return std::move(t).finish();
}

}  // namespace vorel::models::futopt
