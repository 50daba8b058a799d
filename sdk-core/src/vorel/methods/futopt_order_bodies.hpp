// Request bodies of futures/options order placement and cancellation, single and batch. The records are
// filled by the futures/options trading operations; here they only know their wire form.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorel/types/trading_enums.hpp"

namespace vorel::methods::futopt {

// The wire record of one futures/options order; date, strike and second_strike are shown, never sent.
struct FutOptOrderRequest {
  std::optional<std::int64_t> lot;
  std::string date;
  std::string symbol;
  std::string market;
  std::string expired_date;
  std::optional<std::string> price;
  std::optional<std::string> exercise_price;
  std::optional<std::string> second_symbol;
  std::optional<std::string> second_exercise_price;
  std::optional<std::string> second_expired_date;
  std::optional<std::string> user_def;
  BSAction buy_sell = BSAction::Buy;
  TimeInForce time_in_force = TimeInForce::ROD;
  std::optional<BSAction> second_buy_sell;
  FutOptMarketType market_type = FutOptMarketType::Future;
  FutOptPriceType price_type = FutOptPriceType::Limit;
  FutOptOrderType order_type = FutOptOrderType::New;
  std::int32_t strike = 0;
  std::int32_t second_strike = 0;
  std::optional<CallPut> call_put;
  std::optional<CallPut> second_call_put;
  Oxtp oxtp = Oxtp::NewOrder;
};

// The cancellation of one futures/options order; every key is always written.
struct FutOptCancelOrderRequest {
  std::string txse;
  std::string comm;  // empty when the order result has no order number
  std::string date;
  std::string symb;
  Oxtp oxtp = Oxtp::CancelOrder;
};

struct FutOptBatchPlaceOrders {
  std::vector<FutOptOrderRequest> orders;
};

// The market text of the futures/options batch change items (cancel, lot, price): the sentinels give
// the empty text there, unlike the code writer of the placement.
std::string_view batch_change_market_text(FutOptMarketType market_type);

void write_members(const FutOptOrderRequest& r, nlohmann::json& o);
void write_members(const FutOptCancelOrderRequest& r, nlohmann::json& o);
void write_members(const FutOptBatchPlaceOrders& b, nlohmann::json& o);

std::string text_form(const FutOptOrderRequest& r);
std::string text_form(const FutOptCancelOrderRequest& r);
std::string text_form(const FutOptBatchPlaceOrders& b);

}  // namespace vorel::methods::futopt
