// The four operations that change one stock order. Each checks account, permission and input and
// sends the signed request under the session lock, then waits for the reply with no lock held, so other
// calls run meanwhile; the result is the order result read from the reply.
#pragma once

#include "util/error.hpp"
#include "vorel/methods/stock_modify_price.hpp"
#include "vorel/methods/stock_modify_quantity.hpp"
#include "vorel/methods/stock_order.hpp"
#include "vorel/models/account.hpp"
#include "vorel/models/stock/order_result.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"

namespace vorel::stock {

inline constexpr std::string_view kClientTarget = "client";

Result<models::stock::OrderResult> place_order(SdkCore& core, Account account, methods::stock::Order order,
                                               bool is_async);
Result<models::stock::OrderResult> cancel_order(SdkCore& core, Account account, models::stock::OrderResult order,
                                                bool is_async);
Result<models::stock::OrderResult> modify_price(SdkCore& core, Account account, methods::stock::ModifyPrice request,
                                                bool is_async);
Result<models::stock::OrderResult> modify_quantity(SdkCore& core, Account account,
                                                   methods::stock::ModifyQuantity request, bool is_async);

// The user-defined-text rules of a placement: events 401 and 400 queued, the Warn line written with
// `label` ("place_order" or "batch_place_order"). Never fails the placement.
void apply_user_def_rules(SdkCore& core, methods::stock::Order& order, std::string_view label);

}  // namespace vorel::stock
