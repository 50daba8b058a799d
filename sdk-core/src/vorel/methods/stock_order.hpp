// The stock order record: what a new stock order becomes before it is written into the order request.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "vorel/errors/domain_errors.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::methods::stock {

struct Order {
  Oxtp oxtp = Oxtp::NewOrder;
  MarketType market_type = MarketType::Common;
  // Trading-session flag of the odd-lot boards: "0" intraday odd lots, "1" after-hours odd lots.
  std::optional<std::string> sess;
  std::optional<std::string> date;  // never sent
  BSAction buy_sell = BSAction::Buy;
  std::string stock_no;
  PriceType price_type = PriceType::Limit;
  std::optional<std::string> price;  // as the user wrote it
  std::int64_t quantity = 0;
  TimeInForce time_in_force = TimeInForce::ROD;
  OrderType order_type = OrderType::Stock;
  std::optional<std::string> user_def;
};

// Derives the session flag of the odd-lot boards from the market type; validates nothing.
void set_session_flag(Order& order);

// The price text rule shared by new orders and price changes; fails with PriceFormatError.
Status check_price_text(const std::string& price);

// The first rule the order breaks, as an OrderCheckError; the order is not changed.
Status check_order(const Order& order);

// One-line debug text for log lines, from the order's writer table: Order { oxtp: NewOrder, ... }.
std::string debug_text(const Order& order);

}  // namespace vorel::methods::stock
