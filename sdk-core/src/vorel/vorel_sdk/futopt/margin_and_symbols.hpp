// The two futures/options operations beside the orders: the margin an order would need (a waiting
// query, nothing placed) and the order symbol of a position's symbol and expiry, read from the symbol
// maps of the latest login.
#pragma once

#include <optional>
#include <string>

#include "util/error.hpp"
#include "vorel/methods/futopt_order.hpp"
#include "vorel/models/account.hpp"
#include "vorel/models/futopt/estimate_margin.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"

namespace vorel::futopt {

// The order is checked and converted as for placing it; a missing reply member reads "查無資料".
Result<models::futopt::EstimateMargin> query_estimate_margin(SdkCore& core, Account account,
                                                             methods::futopt::FutOptOrder order);

// Product code, then for an option (strike and call/put both given) the strike times the product's
// multiplier rounded to a whole number in at least five digits, then the month letter (puts shifted by
// twelve) and the year digit. The expiry ("YYYYMM") must fall in this or next year at UTC+8.
Result<std::string> convert_symbol(SdkCore& core, std::string stock_symbol, std::string expiry_date,
                                   std::optional<double> strike_price, std::optional<CallPut> call_put);

}  // namespace vorel::futopt
