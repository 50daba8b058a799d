// Symbol information: margin and short quotas, day-trade quota, one quote, and a market's snapshot.
// The account must be one of the session's stock accounts and the session must hold the stock trading
// permission: no request goes out for a session that may not use the stock domain.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vorel/errors/domain_errors.hpp"
#include "vorel/models/account.hpp"
#include "vorel/models/stock/margin_loan_quota.hpp"
#include "vorel/models/stock/stock_quote.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"

namespace vorel::stock {

Result<models::stock::MarginShortQuota> margin_quota(SdkCore& core, Account account, std::string symbol);
Result<models::stock::DayTradeStockInfo> daytrade_and_stock_info(SdkCore& core, Account account, std::string symbol);
// The same query under another permission: the realized-gains queries run it under their own.
Result<models::stock::DayTradeStockInfo> daytrade_and_stock_info(SdkCore& core, Account account, std::string symbol,
                                                                 Permission permission);
Result<models::stock::SymbolQuote> query_symbol_quote(SdkCore& core, Account account, std::string symbol,
                                                      std::optional<MarketType> market_type);
Result<std::vector<models::stock::SymbolQuote>> query_symbol_snapshot(
    SdkCore& core, Account account, std::optional<MarketType> market_type,
    std::optional<std::vector<StockType>> stock_types);

}  // namespace vorel::stock
