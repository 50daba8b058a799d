// Futures/options account queries behind FutoptAccounting: margin equity, closed positions, hybrid and
// single positions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/error.hpp"
#include "vorel/models/account.hpp"
#include "vorel/models/futopt/account/close_record.hpp"
#include "vorel/models/futopt/account/equity.hpp"
#include "vorel/models/futopt/account/hybrid_position.hpp"
#include "vorel/models/futopt/account/position.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"

namespace vorel::futopt {

Result<std::vector<models::futopt::Equity>> get_equity(SdkCore& core, Account account);
// The dates go out exactly as given; without an end date the request has none.
Result<std::vector<models::futopt::CloseRecord>> get_inventory(SdkCore& core, Account account, std::string start_date,
                                                               std::optional<std::string> end_date);
Result<std::vector<models::futopt::HybridPosition>> query_hybrid_position(SdkCore& core, Account account);
Result<std::vector<models::futopt::Position>> query_single_position(SdkCore& core, Account account);

}  // namespace vorel::futopt
