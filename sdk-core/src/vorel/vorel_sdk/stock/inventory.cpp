/*
 * Runs the stock accounting queries, each one a constant query table holding an entry text, the
 * accounting permission, a waiting service, a command builder and a JSON reader, behind a public
 * function that moves its arguments in. Most tables send no input beyond the account; settlements
 * add a range and the realized-gains table adds a date. The two realized-gains functions make two
 * round trips. They first get the query date from the day-trade information look-up, then send the
 * realized query for that one day. The returned member is read as rows or as a summary, and an
 * empty-target error reads as an empty list.
 */
#include "vorel/vorel_sdk/stock/inventory.hpp"

#include "util/log.hpp"
#include "vorel/methods/stock_query_bodies.hpp"
#include "vorel/models/utils/json_reader.hpp"
#include "vorel/models/utils/text_form.hpp"
#include "vorel/vorel_sdk/operation.hpp"
#include "vorel/vorel_sdk/stock/order.hpp"
#include "vorel/vorel_sdk/stock/order_requests.hpp"
#include "vorel/vorel_sdk/stock/stock_info.hpp"

namespace vorel::stock {

namespace {

namespace ms = models::stock;
using Member = std::optional<nlohmann::json>;

// The stock account queries share their frame: the entry line "<label>account", the accounting
// permission, the session's header.
template <class Body, class Out, class... In>
using AccountQuery = Query<Body, Out, In...>;

using operation::account_entry;
using operation::plain_command;

// The labels are char arrays with static storage because they are passed as template arguments to
// account_entry, which neither a string literal nor a string_view can be.
constexpr char kInventoriesEntry[] = "[get inventories] account=";
constexpr char kBankRemainEntry[] = "[bank remain] account=";
constexpr char kUnrealizedEntry[] = "[unrealized gains and loses] account=";
constexpr char kRealizedEntry[] = "[realized gains and loses] account=";
constexpr char kMaintenanceEntry[] = "[maintenance] account=";

const AccountQuery<methods::Inventory, std::vector<ms::Inventory>> kInventories{
    .entry = account_entry<kInventoriesEntry>,
    .entry_line = {},
    .permission = Permission::StockAccounting,
    .service = WaitingService::Inventories,
    .command = plain_command<methods::Inventory, methods::new_inventory>,
    .elapsed = "[inventory_result]: ",
    .read = [](const nlohmann::json& reply, const Account&) { return ms::parse_inventory_response(reply); },
};

const AccountQuery<methods::BankRemain, ms::BankRemain> kBankRemain{
    .entry = account_entry<kBankRemainEntry>,
    .entry_line = {},
    .permission = Permission::StockAccounting,
    .service = WaitingService::BankRemain,
    .command = plain_command<methods::BankRemain, methods::new_bank_remain>,
    .elapsed = "[bank remain]: ",
    .read = [](const nlohmann::json& reply, const Account&) { return ms::parse_bank_remain_response(reply); },
};

// Its elapsed label is the same as the realized query's, so the timings of the two cannot be told
// apart by label alone.
const AccountQuery<methods::UnrealizedProfit, std::vector<ms::UnrealizedData>> kUnrealized{
    .entry = account_entry<kUnrealizedEntry>,
    .entry_line = {},
    .permission = Permission::StockAccounting,
    .service = WaitingService::UnrealizedProfit,
    .command = plain_command<methods::UnrealizedProfit, methods::new_unrealized_profit>,
    .elapsed = "[inventory_stock_detail_result]: ",
    .read = [](const nlohmann::json& reply, const Account&) { return ms::parse_unrealized_response(reply); },
};

// The realized-gains member of one date; the detail and the summary read it their own way.
const AccountQuery<methods::RealizedProfit, Member, std::string> kRealizedMember{
    .entry = account_entry<kRealizedEntry, std::string>,
    .entry_line = {},
    .permission = Permission::StockAccounting,
    .service = WaitingService::RealizedProfit,
    .command = [](SdkCore& core, const Account& a, std::string& date) -> Result<Command<methods::RealizedProfit>> {
      // The same date is sent as start and end, so the query covers only that day; a date D asks
      // for realized gains from D to D.
      return account_command(core, a, methods::new_realized_profit(date, date));
    },
    .elapsed = "[inventory_stock_detail_result]: ",
    .read = [](const nlohmann::json& reply, const Account&) -> Result<Member> {
      auto response = wire::read_record<ms::RealizedResponse>(reply);
      if (!response) return std::move(response).error();
      // Only the member is kept; an absent member stays an empty optional for the two callers to
      // handle.
      return std::move(response->xbbopaccs);
    },
};

const AccountQuery<methods::MaintenanceNew, ms::MaintenanceData> kMaintenance{
    .entry = account_entry<kMaintenanceEntry>,
    .entry_line = {},
    .permission = Permission::StockAccounting,
    .service = WaitingService::Maintenance,
    .command = [](SdkCore& core, const Account& a) -> Result<Command<methods::MaintenanceNew>> {
      // The account number also goes into the request body, besides the account-bound command.
      return account_command(core, a, methods::new_maintenance_new(a.account));
    },
    .elapsed = "[maintenance]: ",
    .read = [](const nlohmann::json& reply, const Account& a) -> Result<ms::MaintenanceData> {
      auto response = wire::read_record<ms::MaintenanceNewResponse>(reply);
      // Any failure to read the record becomes an empty-response error, dropping the reader's own
      // error, whereas the realized and settlement readers pass theirs on.
      if (!response) return empty_response_error();
      // The account and branch numbers are handed to the parser along with the record's member.
      return ms::parse_maintenance_response(response->xpxfiast, a.account, a.branch_no);
    },
};

const AccountQuery<methods::QuerySettlementsRequest, ms::SettlementData, std::string> kSettlement{
    .entry =
        [](const Account& a, const std::string& range) {
          return "[query_settlement] account=" + text_form(a) + ", range=" + text::quoted(range);
        },
    .entry_line = {},
    .permission = Permission::StockAccounting,
    .service = WaitingService::QuerySettlements,
    .command = [](SdkCore& core, const Account& a,
                  std::string& range) -> Result<Command<methods::QuerySettlementsRequest>> {
      // The caller's range text is mapped to a period code before it goes into the request.
      return account_command(core, a, methods::new_query_settlements_request(settlement_period_code(range)));
    },
    .elapsed = {},
    .read = [](const nlohmann::json& reply, const Account&) -> Result<ms::SettlementData> {
      // Read failures pass through unchanged, and a record that reads is parsed as a whole.
      auto response = wire::read_record<ms::SettlementResponse>(reply);
      if (!response) return std::move(response).error();
      return ms::parse_settlement_response(*response);
    },
};

// The date of the realized-gains query: the day-trade information of "1101" names it. That look-up runs
// under the accounting permission, so a session without it sends nothing.
Result<std::string> realized_query_date(SdkCore& core, const Account& account) {
  auto info = daytrade_and_stock_info(core, account, "1101", Permission::StockAccounting);
  if (!info) return std::move(info).error();
  // Only the date of the look-up is kept.
  return std::move(info->date);
}

// True only when the error carries an SDK error of the empty-target kind; an error with no SDK
// error gives false.
bool is_empty_target(const Error& e) {
  const SdkError* sdk = e.sdk_error();
  return sdk && sdk->kind == SdkError::Kind::EmptyTargetResponseError;
}

}  // namespace

Result<std::vector<ms::Inventory>> inventories(SdkCore& core, Account account) {
  return kInventories(core, std::move(account));
}

Result<ms::BankRemain> bank_remain(SdkCore& core, Account account) { return kBankRemain(core, std::move(account)); }

Result<std::vector<ms::UnrealizedData>> unrealized_gains_and_loses(SdkCore& core, Account account) {
  return kUnrealized(core, std::move(account));
}

// No list, or no rows at its pointer, is an empty list for the detail as for the summary.
Result<std::vector<ms::Realized>> realized_gains_and_loses(SdkCore& core, Account account) {
  // The date is looked up while the account is still held here, before it is moved into the
  // realized query.
  auto date = realized_query_date(core, account);
  if (!date) return std::move(date).error();
  // The date is moved in, since the detail does not need it again.
  auto member = kRealizedMember(core, std::move(account), std::move(*date));
  if (!member) return std::move(member).error();
  auto rows = ms::read_realized_rows(*member);
  // Only the empty-target kind becomes an empty list; any other error reading the rows is returned
  // as it is.
  if (!rows && is_empty_target(rows.error())) return std::vector<ms::Realized>{};
  return rows;
}

Result<std::vector<ms::RealizedSummary>> realized_gains_and_loses_summary(SdkCore& core, Account account) {
  auto date = realized_query_date(core, account);
  if (!date) return std::move(date).error();
  // The date is copied, not moved, because the summary builder needs it again as both start and
  // end.
  auto member = kRealizedMember(core, std::move(account), *date);
  if (!member) return std::move(member).error();
  auto summary = ms::build_realized_summary(*member, *date, *date);
  // As with the detail, only the empty-target kind is turned into an empty list.
  if (!summary && is_empty_target(summary.error())) return std::vector<ms::RealizedSummary>{};
  return summary;
}

Result<ms::MaintenanceData> maintenance(SdkCore& core, Account account) {
  return kMaintenance(core, std::move(account));
}

// The range is passed on as given; the command builder maps it.
Result<ms::SettlementData> query_settlement(SdkCore& core, Account account, std::string range) {
  return kSettlement(core, std::move(account), std::move(range));
}

}  // namespace vorel::stock
