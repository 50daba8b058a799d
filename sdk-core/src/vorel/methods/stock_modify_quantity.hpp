// The quantity-change request, built from the identifying fields of an earlier order result.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "vorel/models/utils/record.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::methods::stock {

struct ModifyQuantity {
  std::string txse;
  std::string order_no;  // empty when the order has none
  std::string date;
  std::string asty = "1";
  MarketType market_type = MarketType::Common;
  std::string stock_no;
  std::int64_t new_quantity = 0;
};

constexpr auto description(wire::Tag<ModifyQuantity>) {
  using R = ModifyQuantity;
  using rec::member;
  return rec::describe<R>("ModifyQuantity", member<&R::txse>("txse"), member<&R::order_no>("order_no"),
                          member<&R::date>("date"), member<&R::asty>("asty"), member<&R::market_type>("market_type"),
                          member<&R::stock_no>("stock_no"), member<&R::new_quantity>("new_quantity"));
}

// Checks nothing: the quantity-change operations check the new quantity themselves.
ModifyQuantity build_modify_quantity_request(std::string txse, std::string order_no, std::string date,
                                             MarketType market_type, std::string stock_no, std::int64_t new_quantity);

std::string debug_text(const ModifyQuantity& request);

}  // namespace vorel::methods::stock
