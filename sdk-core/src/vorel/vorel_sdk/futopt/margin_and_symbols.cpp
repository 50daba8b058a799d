/*
 * Two futures/options helpers that sit beside the orders. query_estimate_margin runs an order
 * through the same validation, order_to_wire and apply_symbol_maps steps as placing it. It then
 * copies the result into a margin request with night sessions mapped to day sessions and sends it
 * as a waiting query. convert_symbol builds an order symbol from a product symbol and a year-month
 * expiry, reading the product code and multiplier, or the future code, from the core's symbol maps
 * while holding the value of core.lock().
 */
#include "vorel/vorel_sdk/futopt/margin_and_symbols.hpp"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "util/date.hpp"
#include "util/log.hpp"
#include "vorel/methods/futopt_query_bodies.hpp"
#include "vorel/vorel_sdk/futopt/order.hpp"
#include "vorel/vorel_sdk/operation.hpp"

namespace vorel::futopt {

namespace {

namespace mf = models::futopt;
namespace mfo = methods::futopt;
using methods::futopt::EstimateMarginRequest;

// Log lines from this file go out under the futopt_result target string.
constexpr std::string_view kResultTarget = "sdk_core::vorel::vorel_sdk::futopt::futopt_result";

Error symbol_error(FutOptSymbolError::Kind kind) { return Error(FutOptSymbolError{kind, {}}); }

// The margin request never carries a night session type; each night type is sent as its day
// counterpart.
FutOptMarketType day_session(FutOptMarketType m) {
  if (m == FutOptMarketType::FutureNight) return FutOptMarketType::Future;
  if (m == FutOptMarketType::OptionNight) return FutOptMarketType::Option;
  return m;
}

EstimateMarginRequest margin_request(methods::futopt::FutOptOrderRequest r) {
  EstimateMarginRequest m;
  m.market_type = day_session(r.market_type);
  m.buy_sell = r.buy_sell;
  m.symbol = std::move(r.symbol);
  m.market = std::move(r.market);
  m.expired_date = std::move(r.expired_date);
  m.lot = r.lot;
  m.call_put = r.call_put;
  m.exercise_price = std::move(r.exercise_price);
  m.second_symbol = std::move(r.second_symbol);
  m.second_call_put = r.second_call_put;
  m.second_exercise_price = std::move(r.second_exercise_price);
  m.second_expired_date = std::move(r.second_expired_date);
  m.second_buy_sell = r.second_buy_sell;
  return m;
}

// "%Y%m%d" read greedily: up to four year digits, up to two month and two day digits, nothing left.
std::optional<std::chrono::year_month_day> read_expiry(std::string_view text) {
  std::size_t at = 0;
  auto number = [&](std::size_t max_digits) -> std::optional<int> {
    std::size_t start = at;
    int value = 0;
    while (at < text.size() && at - start < max_digits && text[at] >= '0' && text[at] <= '9')
      value = value * 10 + (text[at++] - '0');
    if (at == start) return std::nullopt;
    return value;
  };
  // Each part is read only if the one before it was read. "20250301" gives 2025, 3 and 1, while
  // "2025301" gives month 30, which date.ok() then refuses.
  auto y = number(4), m = y ? number(2) : std::nullopt, d = m ? number(2) : std::nullopt;
  if (!d || at != text.size()) return std::nullopt;
  std::chrono::year_month_day date{std::chrono::year{*y}, std::chrono::month(static_cast<unsigned>(*m)),
                                   std::chrono::day(static_cast<unsigned>(*d))};
  if (!date.ok()) return std::nullopt;
  return date;
}

// Entries without a product text stand for the symbol itself, less a leading "FI".
std::string product_code(const std::string& entry, const std::string& symbol) {
  if (!entry.empty()) return entry;
  if (symbol.starts_with("FI")) return symbol.substr(2);
  return symbol;
}

std::int64_t whole_strike(double value) {
  // NaN becomes 0 and values beyond the int64 range clamp to its ends, so the cast below never
  // gets an out-of-range double.
  if (std::isnan(value)) return 0;
  double rounded = std::round(value);
  if (rounded >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (rounded <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

std::string at_least_five_digits(std::int64_t n) {
  // Negating in unsigned arithmetic keeps even the lowest int64 value representable.
  std::string digits = std::to_string(n < 0 ? -static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n));
  // Pads with zeros to five characters, counting a minus sign: 42 gives "00042" and -42 gives
  // "-0042". Longer numbers are kept whole.
  if (digits.size() < 5) digits.insert(0, 5 - digits.size() - (n < 0 ? 1 : 0), '0');
  return n < 0 ? "-" + digits : digits;
}

}  // namespace

Result<mf::EstimateMargin> query_estimate_margin(SdkCore& core, Account account, mfo::FutOptOrder order) {
  auto prepare = [&]() -> Result<Command<EstimateMarginRequest>> {
    if (Status st = core.check_trading_account(account, Market::FutOpt, Permission::FutoptTrading); !st)
      return std::move(st).error();
    if (Status st = mfo::validate_futopt_order(order); !st) return std::move(st).error();
    auto request = order_to_wire(order);
    if (!request) return std::move(request).error();
    if (Status st = apply_symbol_maps(core, *request); !st) return std::move(st).error();
    log::debug(kResultTarget, "[query estimate margin]");
    return account_command(core, account, margin_request(std::move(request).value()), Market::FutOpt);
  };
  auto reply = query_call(core, WaitingService::EstimateMargin, prepare, "[[query estimate margin]]: ");
  if (!reply) return std::move(reply).error();
  auto margin = mf::parse_estimate_margin_response(*reply);
  // A reply that does not parse becomes a plain message error with the parser's text.
  if (!margin) return Error::message(margin.error().text());
  return margin;
}

Result<std::string> convert_symbol(SdkCore& core, std::string stock_symbol, std::string expiry_date,
                                   std::optional<double> strike_price, std::optional<CallPut> call_put) {
  using K = FutOptSymbolError::Kind;
  // The day "01" is appended so the year-month text reads as a full date; "202512" becomes
  // "20251201".
  auto expiry = read_expiry(expiry_date + "01");
  if (!expiry) return symbol_error(K::ExpiryDateFormatError);
  const int year = static_cast<int>(expiry->year());
  const int this_year = static_cast<int>(today_utc_plus_8().year());
  if (year != this_year && year != this_year + 1) return symbol_error(K::ExpiryDateError);
  // Only the last digit of the year is kept, so 2025 gives '5'.
  const char year_digit = static_cast<char>('0' + year % 10);
  const unsigned month = static_cast<unsigned>(expiry->month());

  // The value returned by lock() is held until the function returns, across the symbol-map
  // look-ups.
  auto session = core.lock();
  // An option symbol needs both a strike and a call/put; with only one of them the future map is
  // used instead.
  if (strike_price && call_put) {
    auto entry = core.option_txsy_by_symb(stock_symbol);
    if (!entry) return symbol_error(K::SymbolNameError);
    // Call months use letters from 'A' for month 1, and puts start twelve letters later, so a
    // March call gives 'C' and a March put gives 'O'. The strike is multiplied by the entry's
    // multiplier before rounding: 180.5 times 100 gives "18050".
    const unsigned letter = month + (*call_put == CallPut::Put ? 12 : 0);
    return product_code(entry->txsy, stock_symbol) +
           at_least_five_digits(whole_strike(*strike_price * static_cast<double>(entry->multiplier))) +
           static_cast<char>(64 + letter) + year_digit;
  }
  auto entry = core.future_txsy_by_symb(stock_symbol);
  if (!entry) return symbol_error(K::SymbolNameError);
  // A future symbol is the product code, the month letter counted from 'A' and the year digit, so
  // March 2025 ends in "C5".
  return product_code(*entry, stock_symbol) + static_cast<char>(64 + month) + year_digit;
}

}  // namespace vorel::futopt
