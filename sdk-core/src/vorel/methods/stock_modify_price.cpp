/*
 * Builds and checks stock price-change requests. The builder fills in a missing new price type,
 * and check_modify_price then tests the new price and new price type together against the order's
 * current price type.
 */
#include "vorel/methods/stock_modify_price.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "vorel/methods/stock_order.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::methods::stock {
namespace {

Status fail(OrderCheckError::Kind kind) { return Error(OrderCheckError::of(kind)); }

}  // namespace

ModifyPrice build_modify_price_request(std::string txse, std::string order_no, std::string date, std::string stock_no,
                                       PriceType price_type, std::optional<std::string> new_price,
                                       std::optional<PriceType> new_price_type, MarketType market_type) {
  ModifyPrice r;
  r.txse = std::move(txse);
  r.order_no = std::move(order_no);
  r.date = std::move(date);
  r.price_type = price_type;
  r.stock_no = std::move(stock_no);
  // A bare price becomes a Limit change: new_price "25.5" with no type is sent as a Limit at 25.5.
  // A type given along with the price is kept.
  if (new_price && !new_price_type) new_price_type = PriceType::Limit;
  r.new_price = std::move(new_price);
  r.new_price_type = new_price_type;
  r.market_type = market_type;
  return r;
}

Status check_modify_price(const ModifyPrice& request) {
  using K = OrderCheckError::Kind;
  // With no new price, only LimitUp, LimitDown and Reference pass; a Limit needs a price, and a
  // move to Market is refused.
  if (!request.new_price) {
    if (!request.new_price_type) return fail(K::ModifyPriceParamError);
    switch (*request.new_price_type) {
      case PriceType::Limit: return fail(K::NoPriceError);
      case PriceType::Market: return fail(K::ModifyPricePriceFlagOtherChangeToMarketError);
      case PriceType::LimitUp:
      case PriceType::LimitDown:
      case PriceType::Reference: return {};
      case PriceType::UnSupported:
      case PriceType::UnDefined: break;
    }
    return fail(K::UnsupportedUndefinedError);
  }
  // A price without a type can only come from a record edited in Python; it is sent as it is.
  if (!request.new_price_type) return {};
  switch (*request.new_price_type) {
    case PriceType::Limit:
      // A Market order cannot be moved to a Limit price; otherwise the price text follows the same
      // rule as for new orders.
      if (request.price_type == PriceType::Market) return fail(K::ModifyPricePriceFlagMarketChangeToOtherError);
      return check_price_text(*request.new_price);
    case PriceType::Market:
    case PriceType::LimitUp:
    case PriceType::LimitDown:
    // These types take no price, so a price given with them fails with HavePriceError.
    case PriceType::Reference: return fail(K::HavePriceError);
    case PriceType::UnSupported:
    case PriceType::UnDefined: break;
  }
  return fail(K::UnsupportedUndefinedError);
}

std::string debug_text(const ModifyPrice& request) { return rec::line_text(request); }

}  // namespace vorel::methods::stock
