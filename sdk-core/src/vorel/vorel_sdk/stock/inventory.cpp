#include "vorel/vorel_sdk/stock/inventory.hpp"

#include <chrono>

#include "util/log.hpp"
#include "vorel/methods/stock_query_bodies.hpp"
#include "vorel/models/utils/json_reader.hpp"
#include "vorel/models/utils/text_form.hpp"
#include "vorel/vorel_sdk/stock/order.hpp"
#include "vorel/vorel_sdk/stock/order_requests.hpp"
#include "vorel/vorel_sdk/stock/stock_info.hpp"

namespace vorel::stock {

namespace {

using Clock = std::chrono::steady_clock;

// The frame of the account queries: entry line, account and permission checks, the timed call.
template <class Body>
Result<nlohmann::json> account_call(SdkCore& core, Account account, const char* entry, WaitingService service,
                                    Body body, const char* result_label) {
  log::info(kClientTarget, std::string(entry) + text_form(account));
  if (Status st = core.check_trading_account(account, Market::Stock, Permission::StockAccounting); !st)
    return std::move(st).error();
  auto start = Clock::now();
  Command<Body> command{std::move(account), core.stock_common(), std::move(body), 1};
  auto reply = core.call(service, command);
  if (result_label) log::info(kClientTarget, std::string(result_label) + duration_text(Clock::now() - start));
  return reply;
}

// The date of the realized-gains query: the day-trade information of "1101" names it. That look-up runs
// under the accounting permission, so a session without it sends nothing.
Result<std::string> realized_query_date(SdkCore& core, const Account& account) {
  auto info = daytrade_and_stock_info(core, account, "1101", Permission::StockAccounting);
  if (!info) return std::move(info).error();
  return std::move(info->date);
}

Result<std::optional<nlohmann::json>> realized_member(SdkCore& core, Account account, const std::string& date) {
  auto reply = account_call(core, std::move(account), "[realized gains and loses] account=",
                            WaitingService::RealizedProfit, methods::new_realized_profit(date, date),
                            "[inventory_stock_detail_result]: ");
  if (!reply) return std::move(reply).error();
  auto response = wire::read_record<models::stock::RealizedResponse>(*reply);
  if (!response) return std::move(response).error();
  return std::move(response->xbbopaccs);
}

}  // namespace

Result<std::vector<models::stock::Inventory>> inventories(SdkCore& core, Account account) {
  auto reply = account_call(core, std::move(account), "[get inventories] account=", WaitingService::Inventories,
                            methods::new_inventory(), "[inventory_result]: ");
  if (!reply) return std::move(reply).error();
  return models::stock::parse_inventory_response(*reply);
}

Result<models::stock::BankRemain> bank_remain(SdkCore& core, Account account) {
  auto reply = account_call(core, std::move(account), "[bank remain] account=", WaitingService::BankRemain,
                            methods::new_bank_remain(), "[bank remain]: ");
  if (!reply) return std::move(reply).error();
  return models::stock::parse_bank_remain_response(*reply);
}

Result<std::vector<models::stock::UnrealizedData>> unrealized_gains_and_loses(SdkCore& core, Account account) {
  auto reply = account_call(core, std::move(account), "[unrealized gains and loses] account=",
                            WaitingService::UnrealizedProfit, methods::new_unrealized_profit(),
                            "[inventory_stock_detail_result]: ");
  if (!reply) return std::move(reply).error();
  return models::stock::parse_unrealized_response(*reply);
}

Result<std::vector<models::stock::Realized>> realized_gains_and_loses(SdkCore& core, Account account) {
  auto date = realized_query_date(core, account);
  if (!date) return std::move(date).error();
  auto member = realized_member(core, std::move(account), *date);
  if (!member) return std::move(member).error();
  return models::stock::read_realized_rows(*member);
}

Result<std::vector<models::stock::RealizedSummary>> realized_gains_and_loses_summary(SdkCore& core, Account account) {
  auto date = realized_query_date(core, account);
  if (!date) return std::move(date).error();
  auto member = realized_member(core, std::move(account), *date);
  if (!member) return std::move(member).error();
  auto summary = models::stock::build_realized_summary(*member, *date, *date);
  if (!summary) {
    const SdkError* e = summary.error().sdk_error();
    if (e && e->kind == SdkError::Kind::EmptyTargetResponseError) return std::vector<models::stock::RealizedSummary>{};
  }
  return summary;
}

Result<models::stock::MaintenanceData> maintenance(SdkCore& core, Account account) {
  std::string number = account.account, branch = account.branch_no;
  auto reply = account_call(core, std::move(account), "[maintenance] account=", WaitingService::Maintenance,
                            methods::new_maintenance_new(number), "[maintenance]: ");
  if (!reply) return std::move(reply).error();
  auto response = wire::read_record<models::stock::MaintenanceNewResponse>(*reply);
  if (!response) return empty_response_error();
  return models::stock::parse_maintenance_response(response->xpxfiast, std::move(number), std::move(branch));
}

Result<models::stock::SettlementData> query_settlement(SdkCore& core, Account account, std::string range) {
  std::string entry = "[query_settlement] account=" + text_form(account) + ", range=" + text::quoted(range);
  log::info(kClientTarget, entry);
  if (Status st = core.check_trading_account(account, Market::Stock, Permission::StockAccounting); !st)
    return std::move(st).error();
  Command<methods::QuerySettlementsRequest> command{
      std::move(account), core.stock_common(), methods::new_query_settlements_request(settlement_period_code(range)), 1};
  auto reply = core.call(WaitingService::QuerySettlements, command);
  if (!reply) return std::move(reply).error();
  auto response = wire::read_record<models::stock::SettlementResponse>(*reply);
  if (!response) return std::move(response).error();
  return models::stock::parse_settlement_response(*response);
}

}  // namespace vorel::stock
