// The members that name an earlier order in the cancel and change requests.
#pragma once

#include <nlohmann/json.hpp>

#include "vorel/types/trading_enums.hpp"

namespace vorel::models::stock {

// "txse", "comm", "date", "asty", "symb" and "lino" of a request holding those fields.
template <class Request>
void write_order_key(nlohmann::json& body, const Request& request) {
  body["txse"] = request.txse;
  body["comm"] = request.order_no;
  body["date"] = request.date;
  body["asty"] = request.asty;
  body["symb"] = request.stock_no;
  body["lino"] = request_code(request.market_type);
}

}  // namespace vorel::models::stock
