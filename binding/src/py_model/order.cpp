/*
 * Consumes the binding's order and hands every field to the core order builder, moving the symbol,
 * price and user definition, so the argument must not be read afterwards.
 */
#include "py_model/order.hpp"

#include <utility>

namespace vorel::py {

models::stock::Order order_to_core_order(Order&& order) {
  return models::stock::build_order(order.buy_sell, std::move(order.symbol), std::move(order.price), order.quantity,
                                    order.market_type, order.price_type, order.time_in_force, order.order_type,
                                    std::move(order.user_def));
}

}  // namespace vorel::py
