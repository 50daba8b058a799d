/*
 * Makes lot-change requests and gives both change records their one-line log text through the
 * descriptions in the header. futopt_modify_lot_new sets asty to "1" and takes every other member
 * from its arguments.
 */
#include "vorel/methods/futopt_modify.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace vorel::methods::futopt {
FutOptModifyLot futopt_modify_lot_new(std::string txse, std::string order_no, std::string date,
                                      FutOptMarketType market_type, std::string symbol, std::int64_t new_quantity) {
  FutOptModifyLot r;
  r.txse = std::move(txse);
  r.order_no = std::move(order_no);
  r.date = std::move(date);
  r.asty = "1";
  r.market_type = market_type;
  r.symbol = std::move(symbol);
  r.new_quantity = new_quantity;
  return r;
}

std::string debug_text(const FutOptModifyPrice& r) { return rec::line_text(r); }

std::string debug_text(const FutOptModifyLot& r) { return rec::line_text(r); }

}  // namespace vorel::methods::futopt
