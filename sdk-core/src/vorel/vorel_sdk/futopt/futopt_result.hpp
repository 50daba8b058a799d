// Futures/options order queries: today's orders (plain and with their processing rows), the order
// history and the fills over a date range.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "util/error.hpp"
#include "vorel/models/account.hpp"
#include "vorel/models/futopt/filled.hpp"
#include "vorel/models/futopt/order_result.hpp"
#include "vorel/types/trading_enums.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"

namespace vorel::futopt {

using OrderList = std::vector<models::futopt::FutOptOrderResult>;

Result<OrderList> get_order_results(SdkCore& core, Account account, std::optional<FutOptMarketType> market_type);
Result<OrderList> get_order_results_detail(SdkCore& core, Account account, std::optional<FutOptMarketType> market_type);
Result<OrderList> order_history(SdkCore& core, Account account, std::string start_date, std::string end_date,
                                std::optional<FutOptMarketType> market_type);
Result<std::vector<models::futopt::FutOptFilledData>> filled_history(SdkCore& core, Account account,
                                                                     FutOptMarketType market_type,
                                                                     std::string start_date,
                                                                     std::optional<std::string> end_date);

// The trading day asked for by today's order query, "%Y%m%d" at UTC+8: a night session before 05:00
// still belongs to the day before.
std::string order_results_date(std::optional<FutOptMarketType> market_type, std::chrono::system_clock::time_point now);

}  // namespace vorel::futopt
