// Request bodies of futures/options order placement and cancellation, single and batch. The records are
// filled by the futures/options trading operations; here they only know their wire form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vorel/types/trading_enums.hpp"

namespace vorel::methods::futopt {

// The wire record of one futures/options order; date, strike and second_strike are never written.
struct FutOptOrderRequest {
  std::optional<std::int64_t> lot;                     // "txsh", null when absent
  std::string date;
  std::string symbol;                                  // "symb"
  std::string market;                                  // "mark"
  std::string expired_date;                            // "exdt"
  std::optional<std::string> price;                    // "txpr", null when absent
  std::optional<std::string> exercise_price;           // "stpr"
  std::optional<std::string> second_symbol;            // "sesy"
  std::optional<std::string> second_exercise_price;    // "sesp"
  std::optional<std::string> second_expired_date;      // "seed"
  std::optional<std::string> user_def;                 // "clor"
  BSAction buy_sell = BSAction::Buy;                   // "losh"
  TimeInForce time_in_force = TimeInForce::ROD;        // "txcn"
  std::optional<BSAction> second_buy_sell;             // "sels"
  FutOptMarketType market_type = FutOptMarketType::Future;  // "lino"
  FutOptPriceType price_type = FutOptPriceType::Limit;      // "txpt"
  FutOptOrderType order_type = FutOptOrderType::New;        // "txtr"
  std::int32_t strike = 0;
  std::int32_t second_strike = 0;
  std::optional<CallPut> call_put;                     // "capu"
  std::optional<CallPut> second_call_put;              // "secp"
  Oxtp oxtp = Oxtp::NewOrder;                          // "_oxtp"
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
