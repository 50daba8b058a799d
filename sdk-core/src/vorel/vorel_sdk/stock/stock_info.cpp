#include "vorel/vorel_sdk/stock/stock_info.hpp"

#include <chrono>

#include "util/date.hpp"
#include "util/log.hpp"
#include "vorel/methods/stock_query_bodies.hpp"
#include "vorel/models/utils/text_form.hpp"
#include "vorel/vorel_sdk/stock/order.hpp"
#include "vorel/vorel_sdk/stock/order_requests.hpp"

namespace vorel::stock {

namespace {

constexpr std::string_view kInfoTarget = "sdk_core::vorel::vorel_sdk::stock::stock_info";
using Clock = std::chrono::steady_clock;

std::string market_debug(const std::optional<MarketType>& m) {
  return m ? "Some(" + std::string(member_name(*m)) + ")" : "None";
}

std::string types_debug(const std::optional<std::vector<StockType>>& types) {
  if (!types) return "None";
  std::string out = "Some([";
  for (std::size_t i = 0; i < types->size(); ++i) out += (i ? ", " : "") + std::string(member_name((*types)[i]));
  return out + "])";
}

template <class Body>
Result<nlohmann::json> timed_call(SdkCore& core, WaitingService service, Command<Body> command, const char* label) {
  auto start = Clock::now();
  auto reply = core.call(service, command);
  log::info(kClientTarget, std::string(label) + duration_text(Clock::now() - start));
  return reply;
}

Status check_stock_account(const SdkCore& core, const Account& account, Permission permission) {
  return core.check_trading_account(account, Market::Stock, permission);
}

Result<nlohmann::json> quota_call(SdkCore& core, Account account, std::string symbol, const char* label,
                                  const char* result_label, Permission permission = Permission::StockTrading) {
  if (Status st = check_stock_account(core, account, permission); !st) return std::move(st).error();
  log::debug(kInfoTarget, label);
  Command<methods::MarginLoanQuota> command{std::move(account), core.stock_common(),
                                            methods::new_margin_loan_quota(std::move(symbol)), 1};
  return timed_call(core, WaitingService::MarginLoanQuota, std::move(command), result_label);
}

Error unsupported_market() { return Error::message("不支援此 MarketType"); }

}  // namespace

Result<models::stock::MarginShortQuota> margin_quota(SdkCore& core, Account account, std::string symbol) {
  auto reply = quota_call(core, std::move(account), std::move(symbol), "[margin_quota]", "[margin loan quota]: ");
  if (!reply) return std::move(reply).error();
  return models::stock::parse_margin_quota_response(*reply);
}

Result<models::stock::DayTradeStockInfo> daytrade_and_stock_info(SdkCore& core, Account account, std::string symbol) {
  return daytrade_and_stock_info(core, std::move(account), std::move(symbol), Permission::StockTrading);
}

Result<models::stock::DayTradeStockInfo> daytrade_and_stock_info(SdkCore& core, Account account, std::string symbol,
                                                                 Permission permission) {
  auto reply = quota_call(core, std::move(account), std::move(symbol), "[daytrade_and_stock_info]",
                          "[daytrade_and_stock_info]: ", permission);
  if (!reply) return std::move(reply).error();
  return models::stock::parse_daytrade_stock_info_response(*reply);
}

Result<models::stock::SymbolQuote> query_symbol_quote(SdkCore& core, Account account, std::string symbol,
                                                      std::optional<MarketType> market_type) {
  if (Status st = check_stock_account(core, account, Permission::StockTrading); !st) return std::move(st).error();
  log::debug(kInfoTarget, "[query_symbol_quote] symbol: " + symbol + ", market_type: " + market_debug(market_type));
  auto code = methods::symbol_market_code(market_type);
  if (!code) return unsupported_market();
  Command<methods::QuerySymbolQuote> command{
      std::move(account), core.stock_common(),
      methods::new_query_symbol_quote(std::move(symbol), std::move(*code), compact_date(today_utc())), 1};
  auto reply = timed_call(core, WaitingService::SymbolQuote, std::move(command), "[query_symbol_quote]: ");
  if (!reply) return std::move(reply).error();
  return models::stock::parse_symbol_quote_response(*reply);
}

Result<std::vector<models::stock::SymbolQuote>> query_symbol_snapshot(SdkCore& core, Account account,
                                                                      std::optional<MarketType> market_type,
                                                                      std::optional<std::vector<StockType>> stock_types) {
  if (Status st = check_stock_account(core, account, Permission::StockTrading); !st) return std::move(st).error();
  log::debug(kInfoTarget, "[query_symbol_snapshot] market_type: " + market_debug(market_type) +
                              ", stock_types: " + types_debug(stock_types));
  auto code = methods::symbol_market_code(market_type);
  if (!code) return unsupported_market();
  std::string revi = methods::stock_type_list(stock_types.value_or(std::vector<StockType>{StockType::Stock}));
  // No account and no header: the snapshot's "comp" is its own fixed value.
  Command<methods::QuerySymbolSnapshot> command{
      std::nullopt, std::nullopt,
      methods::new_query_symbol_snapshot(std::move(*code), std::move(revi), compact_date(today_utc())), 1};
  auto reply = timed_call(core, WaitingService::SymbolSnapshot, std::move(command), "[query_symbol_snapshot]: ");
  if (!reply) return std::move(reply).error();
  return models::stock::parse_symbol_snapshot_response(*reply);
}

}  // namespace vorel::stock
