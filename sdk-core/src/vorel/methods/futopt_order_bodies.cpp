#include "vorel/methods/futopt_order_bodies.hpp"

#include "vorel/methods/futopt_contract_keys.hpp"
#include "vorel/models/utils/text_form.hpp"
#include "vorel/types/enum_info.hpp"

namespace vorel::methods::futopt {
namespace {

std::string code(auto member) { return std::string(request_code(member)); }

template <class E>
std::string optional_member(const std::optional<E>& v) {
  return v ? "Some(" + std::string(member_name(*v)) + ")" : "None";
}

nlohmann::json text_or_null(const std::optional<std::string>& v) {
  return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

// One order's members under `suffix`: "" for the single placement, the position for a batch item.
void write_order(const FutOptOrderRequest& r, const std::string& suffix, nlohmann::json& o) {
  write_contract_keys(r, suffix, o);
  o["txpt" + suffix] = code(r.price_type);
  o["txpr" + suffix] = text_or_null(r.price);
  o["txcn" + suffix] = code(r.time_in_force);
  o["txtr" + suffix] = code(r.order_type);
  if (r.user_def) o["clor" + suffix] = *r.user_def;
}

}  // namespace

std::string_view batch_change_market_text(FutOptMarketType market_type) {
  switch (market_type) {
    case FutOptMarketType::Future: return "1";
    case FutOptMarketType::Option: return "2";
    case FutOptMarketType::FutureNight: return "31";
    case FutOptMarketType::OptionNight: return "32";
    default: return "";
  }
}

void write_members(const FutOptOrderRequest& r, nlohmann::json& o) {
  o["_oxtp"] = code(r.oxtp);
  write_order(r, "", o);
}

void write_members(const FutOptCancelOrderRequest& r, nlohmann::json& o) {
  o["_oxtp"] = code(r.oxtp);
  o["txse"] = r.txse;
  o["comm"] = r.comm;
  o["date"] = r.date;
  o["symb"] = r.symb;
}

void write_members(const FutOptBatchPlaceOrders& b, nlohmann::json& o) {
  // The batch's own "_oxtp"; the items' oxtp and date are not written.
  o["_oxtp"] = "10";
  for (std::size_t n = 0; n < b.orders.size(); ++n) write_order(b.orders[n], std::to_string(n + 1), o);
}

std::string text_form(const FutOptOrderRequest& r) {
  return text::OneLine("FutOptOrderRequest")
      .raw("lot", r.lot ? "Some(" + std::to_string(*r.lot) + ")" : "None")
      .text("date", r.date)
      .text("symbol", r.symbol)
      .text("market", r.market)
      .text("expired_date", r.expired_date)
      .opt_text("price", r.price)
      .opt_text("exercise_price", r.exercise_price)
      .opt_text("second_symbol", r.second_symbol)
      .opt_text("second_exercise_price", r.second_exercise_price)
      .opt_text("second_expired_date", r.second_expired_date)
      .opt_text("user_def", r.user_def)
      .member("buy_sell", r.buy_sell)
      .member("time_in_force", r.time_in_force)
      .raw("second_buy_sell", optional_member(r.second_buy_sell))
      .member("market_type", r.market_type)
      .member("price_type", r.price_type)
      .member("order_type", r.order_type)
      .integer("strike", r.strike)
      .integer("second_strike", r.second_strike)
      .raw("call_put", optional_member(r.call_put))
      .raw("second_call_put", optional_member(r.second_call_put))
      .member("oxtp", r.oxtp)
      .finish();
}

std::string text_form(const FutOptCancelOrderRequest& r) {
  return text::OneLine("FutOptCancelOrderRequest")
      .text("txse", r.txse)
      .text("comm", r.comm)
      .text("date", r.date)
      .text("symb", r.symb)
      .member("oxtp", r.oxtp)
      .finish();
}

std::string text_form(const FutOptBatchPlaceOrders& b) {
  std::string out = "[";
  for (std::size_t i = 0; i < b.orders.size(); ++i) out += (i ? ", " : "") + text_form(b.orders[i]);
  return out + "]";
}

}  // namespace vorel::methods::futopt
