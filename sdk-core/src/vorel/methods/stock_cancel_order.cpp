/*
 * Builds a stock cancel request by moving in the identifying fields of an earlier order; asty and
 * oxtp keep their struct defaults.
 */
#include "vorel/methods/stock_cancel_order.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace vorel::methods::stock {

CancelOrderRequest build_cancel_order_request(std::string txse, std::string order_no, std::string date,
                                              std::string stock_no, MarketType market_type) {
  CancelOrderRequest r;
  r.txse = std::move(txse);
  r.order_no = std::move(order_no);
  r.date = std::move(date);
  r.stock_no = std::move(stock_no);
  r.market_type = market_type;
  return r;
}

}  // namespace vorel::methods::stock
