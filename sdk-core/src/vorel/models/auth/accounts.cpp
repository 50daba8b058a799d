/*
 * Derives a login's accounts and permissions from the parsed login reply. Both account paths read
 * the nested XPPPARTYS rows, keep the rows is_usable_row accepts, and turn each one into an
 * Account through account_from_row, which sets account_type from domn. The DMA path first takes
 * the login IP from lmor and then keeps only the rows whose chmm_21 or chmm_30 equals it.
 * Permissions come from matching each entry's four codes against a fixed table.
 */
#include "vorel/models/auth/accounts.hpp"

#include <array>
#include <tuple>

namespace vorel::models {

namespace {

// Error text shared by both login_ip failures and passed as the LoginError2 detail.
constexpr std::string_view kIpMismatch = "您的登入IP不符，請聯絡營業員";

// The rows as the reply nests them: {"XPPPARTYS": {"XPPPARTYS": [rows]}}.
Result<std::vector<AccountInner>> read_account_rows(const AccountResponse& reply) {
  // A missing or non-object outer member and a missing or non-array inner member both report
  // EmptyTargetResponseError, so an absent list is an error, not an empty result.
  if (!reply.XPPPARTYS || !reply.XPPPARTYS->is_object()) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  auto it = reply.XPPPARTYS->find("XPPPARTYS");
  if (it == reply.XPPPARTYS->end() || !it->is_array()) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  return wire::read_rows<AccountInner>(*it);
}

// Each table row maps one exact (bzdm, bzsd, bzkd, bzsk) tuple to the permission it grants.
struct PermissionRow {
  std::int32_t bzdm, bzsd, bzkd, bzsk;
  Permission grants;
};

// Two tuples grant MarketData, so an entry matching either one is enough for it.
constexpr std::array<PermissionRow, 6> kPermissionRows{{
    {1, 1, 2, 0, Permission::StockTrading},
    {1, 0, 0, 0, Permission::StockAccounting},
    {2, 1, 2, 0, Permission::FutoptTrading},
    {2, 0, 0, 0, Permission::FutoptAccounting},
    {14, 1, 2, 1, Permission::MarketData},
    {14, 1, 1, 1, Permission::MarketData},
}};

}  // namespace

std::string permission_set_text(const PermissionSet& set) {
  std::string out = "{";
  bool first = true;
  for (Permission p : set) {
    if (!first) out += ", ";
    first = false;
    out += permission_name(p);
  }
  return out + "}";
}

bool is_usable_row(const AccountInner& row) {
  // chst_25 must be present and zero; an absent chst_25 rejects the row, and so does mode 10000 or
  // a domn other than 1 or 2.
  return row.mode != 10000 && (row.domn == 1 || row.domn == 2) && row.chst_25 && *row.chst_25 == 0;
}

// Any domn other than 1 becomes "futopt"; usable rows only carry 1 or 2.
void AccountInner::finish() { account_type = domn == 1 ? "stock" : "futopt"; }

Account account_from_row(const AccountInner& row) {
  // Works on a copy so the caller's row is not changed; the cast then slices off the row-only
  // codes and keeps the Account base.
  AccountInner finished = row;
  finished.finish();
  return static_cast<const Account&>(finished);
}

Result<std::vector<Account>> accounts_from_reply(const AccountResponse& reply) {
  auto rows = read_account_rows(reply);
  if (!rows) return std::move(rows).error();
  std::vector<Account> out;
  for (const auto& row : *rows)
    if (is_usable_row(row)) out.push_back(account_from_row(row));
  return out;
}

Result<std::string> login_ip(const PersonalInfo& person) {
  // A missing lmor and an lmor without "//" both fail with the same IP-mismatch error.
  if (!person.lmor) return SdkError::with_err(SdkError::Kind::LoginError2, std::string(kIpMismatch));
  auto pos = person.lmor->rfind("//");
  if (pos == std::string::npos) return SdkError::with_err(SdkError::Kind::LoginError2, std::string(kIpMismatch));
  // Takes everything after the last "//": "x//y//z" gives "z", and an lmor ending in "//" gives an
  // empty IP.
  return person.lmor->substr(pos + 2);
}

Result<std::vector<Account>> dma_accounts_from_reply(const AccountResponse& reply) {
  // The IP is checked before the rows, so a bad lmor fails the login even when the rows are
  // missing.
  auto ip = login_ip(reply.XPSAUTHN);
  if (!ip) return std::move(ip).error();
  auto rows = read_account_rows(reply);
  if (!rows) return std::move(rows).error();
  bool any_usable = false;
  std::vector<Account> out;
  for (const auto& row : *rows) {
    if (!is_usable_row(row)) continue;
    any_usable = true;
    if ((row.chmm_21 && *row.chmm_21 == *ip) || (row.chmm_30 && *row.chmm_30 == *ip))
      out.push_back(account_from_row(row));
  }
  // These are two distinct failures: no usable row at all gives NoTradeAccountError, while usable
  // rows that all miss the IP give NoDmaIpError.
  if (!any_usable) return SdkError::of(SdkError::Kind::NoTradeAccountError);
  if (out.empty()) return SdkError::of(SdkError::Kind::NoDmaIpError);
  return out;
}

PermissionSet permissions_from_entries(const std::vector<XpsazbizsEntry>& entries) {
  PermissionSet set;
  for (const auto& e : entries) {
    for (const auto& row : kPermissionRows) {
      // The first matching table row wins; unmatched entries grant nothing, and repeated grants
      // collapse in the set.
      if (std::tie(e.bzdm, e.bzsd, e.bzkd, e.bzsk) == std::tie(row.bzdm, row.bzsd, row.bzkd, row.bzsk)) {
        set.insert(row.grants);
        break;
      }
    }
  }
  return set;
}

}  // namespace vorel::models
