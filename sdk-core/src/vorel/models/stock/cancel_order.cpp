/*
 * Gathers the caller's cancel fields into a CancelOrderRequest and serialises it under the
 * gateway's keys.
 */
#include "vorel/models/stock/cancel_order.hpp"

#include <utility>

#include <nlohmann/json.hpp>

namespace vorel::models::stock {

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

void to_json(nlohmann::json& body, const CancelOrderRequest& request) {
  // Any earlier content of `body` is discarded.
  body = nlohmann::json::object();
  body["txse"] = request.txse;
  body["comm"] = request.order_no;
  body["date"] = request.date;
  // asty and oxtp are not builder parameters; they come from the request's own values.
  body["asty"] = request.asty;
  body["symb"] = request.stock_no;
  // The market type, like oxtp, is written as its request code rather than as the enum value.
  body["lino"] = request_code(request.market_type);
  body["_oxtp"] = request_code(request.oxtp);
}

}  // namespace vorel::models::stock
