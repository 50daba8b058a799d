/*
 * Builds a stock quantity-change request by moving in the earlier order's identifying fields and
 * the new quantity; asty keeps its default "1", and no range check is made here.
 */
#include "vorel/methods/stock_modify_quantity.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "vorel/models/utils/text_form.hpp"

namespace vorel::methods::stock {

ModifyQuantity build_modify_quantity_request(std::string txse, std::string order_no, std::string date,
                                             MarketType market_type, std::string stock_no, std::int64_t new_quantity) {
  ModifyQuantity r;
  r.txse = std::move(txse);
  r.order_no = std::move(order_no);
  r.date = std::move(date);
  r.market_type = market_type;
  r.stock_no = std::move(stock_no);
  r.new_quantity = new_quantity;
  return r;
}

std::string debug_text(const ModifyQuantity& request) { return rec::line_text(request); }

}  // namespace vorel::methods::stock
