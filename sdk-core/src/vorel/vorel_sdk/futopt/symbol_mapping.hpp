// Loading the futures/options symbol maps from the gateway's product lists (market mark "TAIMEX"):
// the day and night lists of options, then of futures.
#pragma once

#include <vector>

#include "util/error.hpp"
#include "vorel/models/futopt/symbol_meta.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel {
class SdkCore;
}

namespace vorel::futopt {

// One product list. The caller holds no lock: the session is held for the check and the send only.
// NotLoginError before a login; nothing is sent then.
Result<std::vector<models::futopt::FutOptSymbolMeta>> future_option_mapping(SdkCore& core, FutOptMarketType market);

// Replace the two futures maps (Future then FutureNight rows) or the two options maps (Option then
// OptionNight rows), with no lock held. On the first failing list the error is
// returned and the maps are left as they were.
Status refresh_symbol_mapping_primary(SdkCore& core);
Status refresh_symbol_mapping_secondary(SdkCore& core);

// After a successful login, with no lock held: the options maps, then the futures maps. A refresh that fails empties
// its maps (what they held came from an earlier login) and is logged; the login stays successful.
void reload_symbol_maps(SdkCore& core);

}  // namespace vorel::futopt
