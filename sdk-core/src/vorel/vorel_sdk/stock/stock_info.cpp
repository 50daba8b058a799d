/*
 * Symbol look-ups built as constant Query descriptors. Margin quota and day-trade info send the
 * same request through quota_command. They differ in their reply parser and in day-trade's
 * permission, which is a template parameter. Quote and snapshot map the optional market type to a
 * market code and refuse a market without one before any request is built. Each look-up logs its
 * entry line through kInfoEntry.
 */
#include "vorel/vorel_sdk/stock/stock_info.hpp"

#include "util/date.hpp"
#include "util/log.hpp"
#include "vorel/methods/stock_query_bodies.hpp"
#include "vorel/models/utils/text_form.hpp"
#include "vorel/vorel_sdk/operation.hpp"
#include "vorel/vorel_sdk/stock/order.hpp"

namespace vorel::stock {

namespace {

namespace ms = models::stock;

// Log target shared by every look-up here.
constexpr std::string_view kInfoTarget = "sdk_core::vorel::vorel_sdk::stock::stock_info";
// These look-ups write their entry line at Debug to their own target, once the checks passed.
constexpr EntryLine kInfoEntry{log::Level::Debug, kInfoTarget, true};

using OptMarket = std::optional<MarketType>;
using StockTypes = std::optional<std::vector<StockType>>;

// Prints the enum's member name, for example Some(Name), or None.
std::string market_debug(const OptMarket& m) { return m ? "Some(" + std::string(member_name(*m)) + ")" : "None"; }

std::string types_debug(const StockTypes& types) {
  if (!types) return "None";
  std::string out = "Some([";
  // The ", " separator goes only between items: two types give Some([A, B]), and an empty vector
  // gives Some([]).
  for (std::size_t i = 0; i < types->size(); ++i) out += (i ? ", " : "") + std::string(member_name((*types)[i]));
  return out + "])";
}

// Returned when symbol_market_code gives no code for the requested market.
Error unsupported_market() { return Error::message("不支援此 MarketType"); }

// Shared by margin quota and day-trade info. The symbol is moved out of the caller's argument into
// the request.
Result<Command<methods::MarginLoanQuota>> quota_command(SdkCore& core, const Account& a, std::string& symbol) {
  return account_command(core, a, methods::new_margin_loan_quota(std::move(symbol)));
}

// The entry text carries neither the symbol nor the account.
const Query<methods::MarginLoanQuota, ms::MarginShortQuota, std::string> kMarginQuota{
    .entry = [](const Account&, const std::string&) { return std::string("[margin_quota]"); },
    .entry_line = kInfoEntry,
    .permission = Permission::StockTrading,
    .service = WaitingService::MarginLoanQuota,
    .command = quota_command,
    .elapsed = "[margin loan quota]: ",
    .read = [](const nlohmann::json& reply, const Account&) { return ms::parse_margin_quota_response(reply); },
};

// Each permission gets its own constant Query instance. The runtime overload below picks between
// the two instances.
template <Permission P>
const Query<methods::MarginLoanQuota, ms::DayTradeStockInfo, std::string> kDaytrade{
    .entry = [](const Account&, const std::string&) { return std::string("[daytrade_and_stock_info]"); },
    .entry_line = kInfoEntry,
    .permission = P,
    .service = WaitingService::MarginLoanQuota,
    .command = quota_command,
    .elapsed = "[daytrade_and_stock_info]: ",
    .read = [](const nlohmann::json& reply, const Account&) { return ms::parse_daytrade_stock_info_response(reply); },
};

const Query<methods::QuerySymbolQuote, ms::SymbolQuote, std::string, OptMarket> kQuote{
    .entry =
        [](const Account&, const std::string& symbol, const OptMarket& market) {
          return "[query_symbol_quote] symbol: " + symbol + ", market_type: " + market_debug(market);
        },
    .entry_line = kInfoEntry,
    .permission = Permission::StockTrading,
    .service = WaitingService::SymbolQuote,
    .command = [](SdkCore& core, const Account& a, std::string& symbol,
                  OptMarket& market) -> Result<Command<methods::QuerySymbolQuote>> {
      // symbol_market_code takes the optional market as it is. An empty result stops the look-up
      // with the unsupported-market error.
      auto code = methods::symbol_market_code(market);
      if (!code) return unsupported_market();
      // The quote date uses the UTC clock, unlike the local date of today's order results.
      return account_command(
          core, a, methods::new_query_symbol_quote(std::move(symbol), std::move(*code), compact_date(today_utc())));
    },
    .elapsed = "[query_symbol_quote]: ",
    .read = [](const nlohmann::json& reply, const Account&) { return ms::parse_symbol_quote_response(reply); },
};

const Query<methods::QuerySymbolSnapshot, std::vector<ms::SymbolQuote>, OptMarket, StockTypes> kSnapshot{
    .entry =
        [](const Account&, const OptMarket& market, const StockTypes& types) {
          return "[query_symbol_snapshot] market_type: " + market_debug(market) +
                 ", stock_types: " + types_debug(types);
        },
    .entry_line = kInfoEntry,
    .permission = Permission::StockTrading,
    .service = WaitingService::SymbolSnapshot,
    .command = [](SdkCore&, const Account&, OptMarket& market,
                  StockTypes& types) -> Result<Command<methods::QuerySymbolSnapshot>> {
      auto code = methods::symbol_market_code(market);
      if (!code) return unsupported_market();
      // Absent stock types default to Stock alone. An empty vector that is given is passed on as
      // is.
      std::string revi = methods::stock_type_list(types.value_or(std::vector<StockType>{StockType::Stock}));
      // No account and no header: the snapshot's "comp" is its own fixed value.
      return Command<methods::QuerySymbolSnapshot>{
          std::nullopt, std::nullopt,
          methods::new_query_symbol_snapshot(std::move(*code), std::move(revi), compact_date(today_utc())), 1};
    },
    .elapsed = "[query_symbol_snapshot]: ",
    .read = [](const nlohmann::json& reply, const Account&) { return ms::parse_symbol_snapshot_response(reply); },
};

}  // namespace

Result<ms::MarginShortQuota> margin_quota(SdkCore& core, Account account, std::string symbol) {
  return kMarginQuota(core, std::move(account), std::move(symbol));
}

Result<ms::DayTradeStockInfo> daytrade_and_stock_info(SdkCore& core, Account account, std::string symbol) {
  return kDaytrade<Permission::StockTrading>(core, std::move(account), std::move(symbol));
}

Result<ms::DayTradeStockInfo> daytrade_and_stock_info(SdkCore& core, Account account, std::string symbol,
                                                      Permission permission) {
  // Only StockAccounting selects that instance; every other permission falls back to StockTrading.
  if (permission == Permission::StockAccounting)
    return kDaytrade<Permission::StockAccounting>(core, std::move(account), std::move(symbol));
  return kDaytrade<Permission::StockTrading>(core, std::move(account), std::move(symbol));
}

Result<ms::SymbolQuote> query_symbol_quote(SdkCore& core, Account account, std::string symbol, OptMarket market_type) {
  return kQuote(core, std::move(account), std::move(symbol), market_type);
}

Result<std::vector<ms::SymbolQuote>> query_symbol_snapshot(SdkCore& core, Account account, OptMarket market_type,
                                                           StockTypes stock_types) {
  return kSnapshot(core, std::move(account), market_type, std::move(stock_types));
}

}  // namespace vorel::stock
