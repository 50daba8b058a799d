// What a login takes from its last reply: the trading accounts (all usable ones, or for the DMA logins
// only those registered for the address the user logged in from) and the API key's permissions.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "vorel/errors/domain_errors.hpp"
#include "vorel/models/account.hpp"
#include "vorel/models/auth/login_reply.hpp"

namespace vorel::models {

using PermissionSet = std::unordered_set<Permission>;

// "{StockTrading, MarketData}", members in no fixed order.
std::string permission_set_text(const PermissionSet& set);

// Usable rows: mode not 10000, domn 1 or 2, chst_25 present and 0.
bool is_usable_row(const AccountInner& row);
Account account_from_row(const AccountInner& row);

// Certificate and API-key logins: every usable row, in reply order; possibly empty.
Result<std::vector<Account>> accounts_from_reply(const AccountResponse& reply);

// DMA logins: usable rows whose chmm_21 or chmm_30 is the login IP; never empty.
Result<std::vector<Account>> dma_accounts_from_reply(const AccountResponse& reply);

// The text after the last "//" of lmor.
Result<std::string> login_ip(const PersonalInfo& person);

PermissionSet permissions_from_entries(const std::vector<XpsazbizsEntry>& entries);

}  // namespace vorel::models
