// The four operations that change one stock order. Each runs with the session lock held by its
// caller, checks account, permission and input, and sends the signed request; the reply is awaited by
// the caller after it has let go of the session (wait_stock_order_reply), so other calls run meanwhile.
#pragma once

#include "util/error.hpp"
#include "vorel/account.hpp"
#include "vorel/models/stock/modify_price.hpp"
#include "vorel/models/stock/modify_quantity.hpp"
#include "vorel/models/stock/order.hpp"
#include "vorel/models/stock/order_result.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"

namespace vorel::stock {

inline constexpr std::string_view kClientTarget = "client";

Result<PendingReply> place_order(SdkCore& core, Account account, models::stock::Order order, bool is_async);
Result<PendingReply> cancel_order(SdkCore& core, Account account, const models::stock::OrderResult& order,
                                  bool is_async);
Result<PendingReply> modify_price(SdkCore& core, Account account, const models::stock::ModifyPrice& request,
                                  bool is_async);
Result<PendingReply> modify_quantity(SdkCore& core, Account account, const models::stock::ModifyQuantity& request,
                                     bool is_async);

// The user-defined-text rules of a placement: events 401 and 400 queued, the Warn line written with
// `label` ("place_order" or "batch_place_order"). Never fails the placement.
void apply_user_def_rules(SdkCore& core, models::stock::Order& order, std::string_view label);

// The stock header copy of one request: async flag 2 in unblock mode.
StockCommon order_header(const SdkCore& core, std::optional<Oxtp> oxtp, bool is_async);

// The wait of an order call, outside every lock: the checked reply or the error that came instead.
Result<nlohmann::json> wait_stock_order_reply(PendingReply pending);

}  // namespace vorel::stock
