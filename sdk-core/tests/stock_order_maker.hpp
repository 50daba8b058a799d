// A stock order as the Python constructor builds it, for tests that start from the order record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "vorel/methods/stock_order.hpp"

namespace vorel::methods::stock {

inline Order build_order(BSAction buy_sell, std::string stock_no, std::optional<std::string> price,
                         std::int64_t quantity, MarketType market_type, PriceType price_type, TimeInForce time_in_force,
                         OrderType order_type, std::optional<std::string> user_def) {
  Order o;
  o.buy_sell = buy_sell;
  o.stock_no = std::move(stock_no);
  o.price = std::move(price);
  o.quantity = quantity;
  o.market_type = market_type;
  o.price_type = price_type;
  o.time_in_force = time_in_force;
  o.order_type = order_type;
  o.user_def = std::move(user_def);
  set_session_flag(o);
  return o;
}

}  // namespace vorel::methods::stock
