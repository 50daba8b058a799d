// The cancel request, built from the identifying fields of an earlier order result.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "vorel/models/utils/record.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::methods::stock {

struct CancelOrderRequest {
  std::string txse;
  std::string order_no;  // empty when the order has none
  std::string date;
  std::string asty = "1";
  std::string stock_no;
  MarketType market_type = MarketType::Common;
  Oxtp oxtp = Oxtp::CancelOrder;  // the cancel carries its own operation kind
};

constexpr auto description(wire::Tag<CancelOrderRequest>) {
  using R = CancelOrderRequest;
  using rec::member;
  return rec::describe<R>("CancelOrderRequest", member<&R::txse>("txse"), member<&R::order_no>("order_no"),
                          member<&R::date>("date"), member<&R::asty>("asty"), member<&R::stock_no>("stock_no"),
                          member<&R::market_type>("market_type"), member<&R::oxtp>("oxtp"));
}

CancelOrderRequest build_cancel_order_request(std::string txse, std::string order_no, std::string date,
                                              std::string stock_no, MarketType market_type);

}  // namespace vorel::methods::stock
