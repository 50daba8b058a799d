// Trailing-profit orders of a stock or futures/options account: the placement and the two look-ups (open orders,
// history).
#pragma once

#include <string>

#include "vorel/methods/condition/trail_order.hpp"
#include "vorel/vorel_sdk/condition/condition_orders.hpp"

namespace vorel::condition {

Result<mc::ConditionOrderResult> trail_profit_order(SdkCore& core, Account account, std::string start_date,
                                                    std::string end_date, StopSign stop_sign, mco::TrailOrder order);
// Sent under the futures/options header whatever the account, with no night line.
Result<mc::ConditionOrderResult> futopt_trail_profit_order(SdkCore& core, Account account, std::string start_date,
                                                           std::string end_date, StopSign stop_sign,
                                                           mco::FutOptTrailOrder order);

Result<Details> query_trail_order(SdkCore& core, Account account, FutOptMarket market);
Result<Details> query_trail_order_history(SdkCore& core, Account account, std::string start_date, std::string end_date,
                                          FutOptMarket market);

}  // namespace vorel::condition
