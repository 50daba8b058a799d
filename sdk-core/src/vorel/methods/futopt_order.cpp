/*
 * Builds, checks and adjusts a new futures/options order record. The order is filled with the
 * new-order code, the "TAIMEX" market and a compact date. One overload takes the date from the
 * local clock, and the other lets the caller pin it. validate_futopt_order checks the symbol, the
 * lot and the price against the price type. The two user_def functions change the order in place
 * and return the text they cut or the complaint behind a cleared value.
 */
#include "vorel/methods/futopt_order.hpp"

#include <string_view>
#include <utility>

#include "util/text.hpp"

namespace vorel::methods::futopt {
namespace {

Status fail(OrderCheckError::Kind kind) { return Error(OrderCheckError::of(kind)); }

}  // namespace

FutOptOrder build_futopt_order_fields(BSAction buy_sell, std::string symbol, std::optional<BSAction> buy_sell2,
                                      std::optional<std::string> symbol2, std::optional<std::string> price,
                                      std::optional<std::int64_t> lot, FutOptMarketType market_type,
                                      FutOptPriceType price_type, TimeInForce time_in_force, FutOptOrderType order_type,
                                      std::optional<std::string> user_def, Date today) {
  FutOptOrder o;
  o.oxtp = Oxtp::NewOrder;
  o.market_type = market_type;
  o.date = compact_date(today);
  o.buy_sell = buy_sell;
  o.symbol = std::move(symbol);
  o.market = "TAIMEX";
  o.price_type = price_type;
  o.price = std::move(price);
  o.lot = lot;
  o.time_in_force = time_in_force;
  o.order_type = order_type;
  o.symbol2 = std::move(symbol2);
  o.buy_sell2 = buy_sell2;
  o.user_def = std::move(user_def);
  return o;
}

FutOptOrder build_futopt_order_fields(BSAction buy_sell, std::string symbol, std::optional<BSAction> buy_sell2,
                                      std::optional<std::string> symbol2, std::optional<std::string> price,
                                      std::optional<std::int64_t> lot, FutOptMarketType market_type,
                                      FutOptPriceType price_type, TimeInForce time_in_force, FutOptOrderType order_type,
                                      std::optional<std::string> user_def) {
  return build_futopt_order_fields(buy_sell, std::move(symbol), buy_sell2, std::move(symbol2), std::move(price), lot,
                                   market_type, price_type, time_in_force, order_type, std::move(user_def),
                                   today_local());
}

// Accepts digits with at most one point and an optional leading minus. For example, "-12.5", ".5"
// and "5." pass, while "1.2.3", "12-", "." and "" fail.
bool is_futopt_price_text(std::string_view text) {
  std::size_t minus = 0, points = 0, digits = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '-') {
      if (i != 0) return false;
      ++minus;
    } else if (c == '.') {
      ++points;
    } else {
      return false;
    }
  }
  // What is left to refuse: several points, or no digit at all ("", ".", "-", "-.").
  return minus <= 1 && points <= 1 && digits > 0;
}

// The checks run in a fixed order: an empty symbol, then a lot of 0 or less (an absent lot
// passes), then the price. A Limit order needs a well-formed price, and any other price type must
// carry none.
Status validate_futopt_order(const FutOptOrder& order) {
  using K = OrderCheckError::Kind;
  if (order.symbol.empty()) return Error(OrderCheckError::with_text(K::FieldEmptyError, "symbol"));
  if (order.lot && *order.lot <= 0) return Error(OrderCheckError::with_int(K::QuantityLessThan1Error, *order.lot));
  if (order.price_type == FutOptPriceType::Limit) {
    if (!order.price) return fail(K::NoPriceError);
    if (!is_futopt_price_text(*order.price))
      return Error(OrderCheckError::with_text(K::PriceFormatError, *order.price));
  } else if (order.price) {
    return fail(K::HavePriceError);
  }
  return {};
}

// Only a text longer than 10 bytes is cut. The full text is returned so the caller can report it,
// and nullopt means nothing changed.
std::optional<std::string> truncate_futopt_user_def(FutOptOrder& order) {
  if (!order.user_def || order.user_def->size() <= 10) return std::nullopt;
  std::string full = *order.user_def;
  *order.user_def = cut_to_10_bytes(full);
  return full;
}

// When the alphanumeric check complains, user_def is cleared and the complaint is returned.
// Otherwise the order stays as it was.
std::optional<std::string> check_futopt_user_def(FutOptOrder& order) {
  if (!order.user_def) return std::nullopt;
  auto bad = check_alphanumeric(*order.user_def);
  if (bad) order.user_def.reset();
  return bad;
}

// Gives a single line with bare optionals, for log lines; multi_line_text gives the block form
// instead.
std::string debug_text(const FutOptOrder& order) {
  return rec::record_text(order,
                          rec::Style{.single_line = true, .optionals = rec::Optionals::Bare, .own_style = false});
}

std::string multi_line_text(const FutOptOrder& order) { return rec::block_text(order); }

}  // namespace vorel::methods::futopt
