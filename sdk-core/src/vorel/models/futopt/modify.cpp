/*
 * Builds and writes futures/options order modifications: price and lot changes both start with the
 * identity keys from write_identity and then add their own change keys.
 */
#include "vorel/models/futopt/modify.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace vorel::models::futopt {
namespace {

// Assigns into body in place, overwriting any of these five keys already there.
void write_identity(nlohmann::json& body, const std::string& txse, const std::string& order_no, const std::string& date,
                    const std::string& asty, const std::string& symbol) {
  body["txse"] = txse;
  body["comm"] = order_no;
  body["date"] = date;
  body["asty"] = asty;
  body["symb"] = symbol;
}

}  // namespace

FutOptModifyLot futopt_modify_lot_new(std::string txse, std::string order_no, std::string date,
                                      FutOptMarketType market_type, std::string symbol, std::int64_t new_quantity) {
  FutOptModifyLot r;
  r.txse = std::move(txse);
  r.order_no = std::move(order_no);
  r.date = std::move(date);
  // Lot changes built here always carry asset type "1".
  r.asty = "1";
  r.market_type = market_type;
  r.symbol = std::move(symbol);
  r.new_quantity = new_quantity;
  return r;
}

void serialize_futopt_modify_price(nlohmann::json& body, const FutOptModifyPrice& r) {
  write_identity(body, r.txse, r.order_no, r.date, r.asty, r.stock_no);
  // Price and price type are written only when set, so an absent one leaves no key rather than a
  // null.
  if (r.new_price) body["ttra"] = *r.new_price;
  if (r.new_price_type) body["ttpt"] = std::string(request_code(*r.new_price_type));
}

void serialize_futopt_modify_lot(nlohmann::json& body, const FutOptModifyLot& r) {
  write_identity(body, r.txse, r.order_no, r.date, r.asty, r.symbol);
  // The quantity is always written, zero included.
  body["ttva"] = r.new_quantity;
}

std::string debug_text(const FutOptModifyPrice& r) { return rec::line_text(r); }

std::string debug_text(const FutOptModifyLot& r) { return rec::line_text(r); }

}  // namespace vorel::models::futopt
