// The four operations that change one futures/options order, the makers of their change requests, and
// the steps that turn a FutOptOrder into its wire record (symbol split, symbol maps). Each operation
// checks account and permission first and sends under the session lock; the reply is awaited without it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vorel/errors/domain_errors.hpp"
#include "vorel/methods/futopt_modify.hpp"
#include "vorel/methods/futopt_order.hpp"
#include "vorel/methods/futopt_order_bodies.hpp"
#include "vorel/models/account.hpp"
#include "vorel/models/futopt/order_result.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"

namespace vorel::futopt {

Result<models::futopt::FutOptOrderResult> place_order(SdkCore& core, Account account,
                                                      methods::futopt::FutOptOrder order, bool is_async);
Result<models::futopt::FutOptOrderResult> cancel_order(SdkCore& core, Account account,
                                                       models::futopt::FutOptOrderResult order, bool is_async);
Result<models::futopt::FutOptOrderResult> modify_price(SdkCore& core, Account account,
                                                       methods::futopt::FutOptModifyPrice request, bool is_async);
Result<models::futopt::FutOptOrderResult> modify_lot(SdkCore& core, Account account,
                                                     methods::futopt::FutOptModifyLot request, bool is_async);

// The change requests made from an order result; CanNotModifyError when it has no symbol (or, for a
// price change, no price type). Nothing else is checked until the change is sent.
Result<methods::futopt::FutOptModifyPrice> to_modify_price(const models::futopt::FutOptOrderResult& r,
                                                           std::optional<std::string> price,
                                                           std::optional<FutOptPriceType> price_type);
Result<methods::futopt::FutOptModifyLot> to_modify_lot(const models::futopt::FutOptOrderResult& r, std::int64_t lot);

// The first rule a price change breaks, as an OrderCheckError.
Status validate_modify_price(const methods::futopt::FutOptModifyPrice& request);

// The order's legs split into product, expiry, strike and call/put; a symbol that cannot be split fails
// with its symbol error.
Result<methods::futopt::FutOptOrderRequest> order_to_wire(const methods::futopt::FutOptOrder& order);
// Futures products replaced by the gateway's codes, option strikes divided as sent; a product missing
// from its map fails with "Symbol Name error". Unknown market types look nothing up.
Status apply_symbol_maps(const SdkCore& core, methods::futopt::FutOptOrderRequest& request);
// A strike divided by its product's divisor, in 32-bit floating point as the gateway expects it.
std::string strike_text(std::int32_t strike, std::int32_t divisor);

// The user_def rules of a futures/options placement: invalid characters cleared (Warn line, event 401),
// an over-long text cut (event 400). `label` names the operation in the Warn line.
void apply_user_def_rules(SdkCore& core, methods::futopt::FutOptOrder& order, std::string_view label);

}  // namespace vorel::futopt
