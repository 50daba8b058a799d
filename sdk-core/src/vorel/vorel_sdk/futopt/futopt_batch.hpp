// Futures/options batches: up to 30 orders or changes in one signed request, and the two look-ups of
// the batches sent today. Each batch keeps its own order of checks: the placement checks its orders
// before the length, the price change the length before its items.
#pragma once

#include <vector>

#include "util/error.hpp"
#include "vorel/methods/futopt_modify.hpp"
#include "vorel/methods/futopt_order.hpp"
#include "vorel/models/account.hpp"
#include "vorel/models/futopt/order_result.hpp"
#include "vorel/models/stock/batch.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"

namespace vorel::futopt {

using BatchOutcome = Result<std::vector<models::futopt::FutOptOrderResult>>;

BatchOutcome batch_place_order(SdkCore& core, Account account, std::vector<methods::futopt::FutOptOrder> orders);
BatchOutcome batch_modify_lot(SdkCore& core, Account account, std::vector<methods::futopt::FutOptModifyLot> orders);
BatchOutcome batch_modify_price(SdkCore& core, Account account, std::vector<methods::futopt::FutOptModifyPrice> orders);
BatchOutcome batch_cancel_order(SdkCore& core, Account account, std::vector<models::futopt::FutOptOrderResult> orders);

Result<std::vector<models::stock::BatchResult>> batch_order_lists(SdkCore& core, Account account);
BatchOutcome batch_order_detail(SdkCore& core, Account account, models::stock::BatchResult batch);

}  // namespace vorel::futopt
