/*
 * Checks new stock orders before they are written. check_order stops at the first broken rule,
 * testing the stock number, then the quantity against the board's lot rules, then the price
 * against the price type, then the enum sentinels. set_session_flag fills the odd-lot session
 * flag, and check_price_text is shared with price changes.
 */
#include "vorel/methods/stock_order.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "vorel/methods/stock_order_bodies.hpp"
#include "vorel/models/stock/text_rules.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::methods::stock {
namespace {

constexpr std::int64_t kBoardLot = 1000;
constexpr std::int64_t kMaxQuantity = 499000;

bool is_sentinel(auto v) { return v == decltype(v)::UnSupported || v == decltype(v)::UnDefined; }

Status fail(OrderCheckError::Kind kind) { return Error(OrderCheckError::of(kind)); }
Status fail_quantity(OrderCheckError::Kind kind, std::int64_t q) { return Error(OrderCheckError::with_int(kind, q)); }

// Odd-lot boards take 1 to 999, so 1500 on Odd fails and the error carries the quantity. Common
// and Fixing need whole lots up to 499000: 500000 fails QuantityExceedMax and 1500 fails
// QuantityUnitError.
Status check_quantity(MarketType market, std::int64_t q) {
  using K = OrderCheckError::Kind;
  switch (market) {
    case MarketType::Odd:
    case MarketType::IntradayOdd:
    case MarketType::EmgOdd:
      if (q >= kBoardLot) return fail_quantity(K::OddQuantityGreaterThan999Error, q);
      return {};
    case MarketType::Emg:
      // The emerging board also takes odd lots below one board lot.
      if (q < kBoardLot) return {};
      // Emg quantities of 1000 and up follow the Common rule, so 1500 fails QuantityUnitError.
      [[fallthrough]];
    case MarketType::Common:
    case MarketType::Fixing:
      if (q % kBoardLot != 0) return fail_quantity(K::QuantityUnitError, q);
      if (q > kMaxQuantity) return fail_quantity(K::QuantityExceedMax, q);
      return {};
    case MarketType::UnSupported:
    case MarketType::UnDefined: break;
  }
  return fail(K::UnsupportedUndefinedError);
}

}  // namespace

Status check_price_text(const std::string& price) {
  if (models::stock::is_valid_price_text(price)) return {};
  return Error(OrderCheckError::with_text(OrderCheckError::Kind::PriceFormatError, price));
}

// Other market types leave sess as it was, so a flag already set is not cleared.
void set_session_flag(Order& o) {
  if (o.market_type == MarketType::IntradayOdd) o.sess = "0";
  if (o.market_type == MarketType::Odd) o.sess = "1";
}

Status check_order(const Order& order) {
  using K = OrderCheckError::Kind;
  if (order.stock_no.empty()) return Error(OrderCheckError::with_text(K::FieldEmptyError, "stock_no"));
  // Quantities below 1 are refused before the board rules run, because those rules alone would let
  // 0 pass on an odd-lot board.
  if (order.quantity < 1) return fail_quantity(K::QuantityLessThan1Error, order.quantity);
  if (auto s = check_quantity(order.market_type, order.quantity); !s) return s;
  switch (order.price_type) {
    case PriceType::Limit:
      if (!order.price) return fail(K::NoPriceError);
      if (auto s = check_price_text(*order.price); !s) return s;
      break;
    case PriceType::UnSupported:
    case PriceType::UnDefined: return fail(K::UnsupportedUndefinedError);
    case PriceType::Market:
    case PriceType::LimitUp:
    case PriceType::LimitDown:
    case PriceType::Reference:
      if (order.price) return fail(K::HavePriceError);
      break;
  }
  if (is_sentinel(order.buy_sell) || is_sentinel(order.time_in_force) || is_sentinel(order.order_type))
    return fail(K::UnsupportedUndefinedError);
  return {};
}

std::string debug_text(const Order& order) { return kOrderBody.text(order); }

}  // namespace vorel::methods::stock
