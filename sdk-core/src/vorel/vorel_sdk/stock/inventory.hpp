// Stock account queries behind Accounting: inventories, bank balance, unrealized and realized gains,
// the realized summary, margin maintenance and settlements.
#pragma once

#include <string>
#include <vector>

#include "util/error.hpp"
#include "vorel/models/account.hpp"
#include "vorel/models/stock/bank_remain.hpp"
#include "vorel/models/stock/inventory.hpp"
#include "vorel/models/stock/maintenance.hpp"
#include "vorel/models/stock/realized.hpp"
#include "vorel/models/stock/settlement.hpp"
#include "vorel/models/stock/unrealized.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"

namespace vorel::stock {

// All of these run under the accounting permission, and only query_settlement takes input beyond
// the account.
Result<std::vector<models::stock::Inventory>> inventories(SdkCore& core, Account account);
Result<models::stock::BankRemain> bank_remain(SdkCore& core, Account account);
Result<std::vector<models::stock::UnrealizedData>> unrealized_gains_and_loses(SdkCore& core, Account account);
// Makes two requests: a date look-up, then the realized query for that day. A reply with no rows
// gives an empty list.
Result<std::vector<models::stock::Realized>> realized_gains_and_loses(SdkCore& core, Account account);
// Makes the same two requests, with the returned member built into a summary for that one day.
Result<std::vector<models::stock::RealizedSummary>> realized_gains_and_loses_summary(SdkCore& core, Account account);
Result<models::stock::MaintenanceData> maintenance(SdkCore& core, Account account);
// The range text is mapped to a period code before sending.
Result<models::stock::SettlementData> query_settlement(SdkCore& core, Account account, std::string range);

}  // namespace vorel::stock
