// Stock batch operations: up to 30 orders or changes in one signed request, and the two look-ups of
// the batches sent today.
#pragma once

#include <vector>

#include "util/error.hpp"
#include "vorel/methods/stock_modify_price.hpp"
#include "vorel/methods/stock_modify_quantity.hpp"
#include "vorel/methods/stock_order.hpp"
#include "vorel/models/account.hpp"
#include "vorel/models/stock/batch.hpp"
#include "vorel/models/stock/order_result.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"

namespace vorel::stock {

using BatchOutcome = Result<std::vector<models::stock::OrderResult>>;

// Each of the four change calls returns the order results the shared batch reader parses from the
// reply.
BatchOutcome place_batch_order(SdkCore& core, Account account, std::vector<methods::stock::Order> orders);
BatchOutcome modify_batch_quantity(SdkCore& core, Account account, std::vector<methods::stock::ModifyQuantity> orders);
BatchOutcome modify_batch_price(SdkCore& core, Account account, std::vector<methods::stock::ModifyPrice> orders);
// Cancels take order results, the same type the detail query below returns.
BatchOutcome cancel_batch_order(SdkCore& core, Account account, std::vector<models::stock::OrderResult> orders);

// Lists only the batches of the current local date.
Result<std::vector<models::stock::BatchResult>> query_batch_order_list(SdkCore& core, Account account);
// Takes one entry of that list; its date and sequence number select the batch whose order rows
// come back.
Result<std::vector<models::stock::OrderResult>> query_batch_order_detail(SdkCore& core, Account account,
                                                                         models::stock::BatchResult batch);

}  // namespace vorel::stock
