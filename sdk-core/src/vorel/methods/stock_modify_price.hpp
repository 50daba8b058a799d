// The price-change request, built from the identifying fields of an earlier order result.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "util/error.hpp"
#include "vorel/models/utils/record.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::methods::stock {

struct ModifyPrice {
  std::string txse;      // the order's sequence number
  std::string order_no;  // empty when the order has none
  std::string date;
  std::string asty = "1";
  PriceType price_type = PriceType::Limit;  // the order's current price type; not sent
  std::string stock_no;
  std::optional<std::string> new_price;
  std::optional<PriceType> new_price_type;
  MarketType market_type = MarketType::Common;
};

constexpr auto description(wire::Tag<ModifyPrice>) {
  using R = ModifyPrice;
  using rec::member;
  return rec::describe<R>("ModifyPrice", member<&R::txse>("txse"), member<&R::order_no>("order_no"),
                          member<&R::date>("date"), member<&R::asty>("asty"), member<&R::price_type>("price_type"),
                          member<&R::stock_no>("stock_no"), member<&R::new_price>("new_price"),
                          member<&R::new_price_type>("new_price_type"), member<&R::market_type>("market_type"));
}

// A new price without a new price type becomes a Limit change.
ModifyPrice build_modify_price_request(std::string txse, std::string order_no, std::string date, std::string stock_no,
                                       PriceType price_type, std::optional<std::string> new_price,
                                       std::optional<PriceType> new_price_type, MarketType market_type);

Status check_modify_price(const ModifyPrice& request);

std::string debug_text(const ModifyPrice& request);

}  // namespace vorel::methods::stock
