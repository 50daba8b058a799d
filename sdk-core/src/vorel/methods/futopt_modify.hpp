// The change requests of a working futures or options order: a new price and/or price type, or a new
// number of contracts. Both are made from an order result and checked before sending, not here.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "vorel/models/utils/record.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::methods::futopt {

struct FutOptModifyPrice {
  std::string txse;      // the order's sequence number
  std::string order_no;  // empty when the order has none
  std::string date;
  std::string asty = "1";
  FutOptMarketType market_type = FutOptMarketType::Future;  // not sent
  FutOptPriceType price_type = FutOptPriceType::Limit;      // the order's current price type; not sent
  std::string stock_no;
  std::optional<std::string> new_price;
  std::optional<FutOptPriceType> new_price_type;
};

struct FutOptModifyLot {
  std::string txse;
  std::string order_no;
  std::string date;
  std::string asty = "1";
  FutOptMarketType market_type = FutOptMarketType::Future;  // not sent
  std::string symbol;
  std::int64_t new_quantity = 0;
};

constexpr auto description(wire::Tag<FutOptModifyPrice>) {
  using R = FutOptModifyPrice;
  using rec::member;
  return rec::describe<R>("FutOptModifyPrice", member<&R::txse>("txse"), member<&R::order_no>("order_no"),
                          member<&R::date>("date"), member<&R::asty>("asty"), member<&R::market_type>("market_type"),
                          member<&R::price_type>("price_type"), member<&R::stock_no>("stock_no"),
                          member<&R::new_price>("new_price"), member<&R::new_price_type>("new_price_type"));
}

constexpr auto description(wire::Tag<FutOptModifyLot>) {
  using R = FutOptModifyLot;
  using rec::member;
  return rec::describe<R>("FutOptModifyLot", member<&R::txse>("txse"), member<&R::order_no>("order_no"),
                          member<&R::date>("date"), member<&R::asty>("asty"), member<&R::market_type>("market_type"),
                          member<&R::symbol>("symbol"), member<&R::new_quantity>("new_quantity"));
}

FutOptModifyLot futopt_modify_lot_new(std::string txse, std::string order_no, std::string date,
                                      FutOptMarketType market_type, std::string symbol, std::int64_t new_quantity);

// One-line texts for log lines; present optional values inside Some(...).
std::string debug_text(const FutOptModifyPrice& request);
std::string debug_text(const FutOptModifyLot& request);

}  // namespace vorel::methods::futopt
