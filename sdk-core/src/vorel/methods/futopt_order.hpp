// The futures and options order as the user enters it: one instrument, or a spread whose second leg is
// `symbol2` / `buy_sell2`. Checked here; split into the wire order's parts by futopt/symbol.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/date.hpp"
#include "vorel/errors/domain_errors.hpp"
#include "vorel/models/utils/record.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::methods::futopt {

struct FutOptOrder {
  Oxtp oxtp = Oxtp::NewOrder;
  FutOptMarketType market_type = FutOptMarketType::Future;
  std::string date;  // local date at construction, "%Y%m%d"
  BSAction buy_sell = BSAction::Buy;
  std::string symbol;
  std::string market = "TAIMEX";
  FutOptPriceType price_type = FutOptPriceType::Limit;
  std::optional<std::string> price;  // as the user wrote it
  std::optional<std::int64_t> lot;
  TimeInForce time_in_force = TimeInForce::ROD;
  FutOptOrderType order_type = FutOptOrderType::Auto;
  std::optional<std::string> symbol2;
  std::optional<BSAction> buy_sell2;
  std::optional<std::string> user_def;
};

constexpr auto description(wire::Tag<FutOptOrder>) {
  using R = FutOptOrder;
  using rec::member;
  return rec::describe<R>(
      "FutOptOrder", member<&R::oxtp>("oxtp"), member<&R::market_type>("market_type"), member<&R::date>("date"),
      member<&R::buy_sell>("buy_sell"), member<&R::symbol>("symbol"), member<&R::market>("market"),
      member<&R::price_type>("price_type"), member<&R::price>("price"), member<&R::lot>("lot"),
      member<&R::time_in_force>("time_in_force"), member<&R::order_type>("order_type"), member<&R::symbol2>("symbol2"),
      member<&R::buy_sell2>("buy_sell2"), member<&R::user_def>("user_def"));
}

// Stores every argument unchanged; never fails. The date is today's on the local clock.
FutOptOrder build_futopt_order_fields(BSAction buy_sell, std::string symbol, std::optional<BSAction> buy_sell2,
                                      std::optional<std::string> symbol2, std::optional<std::string> price,
                                      std::optional<std::int64_t> lot, FutOptMarketType market_type,
                                      FutOptPriceType price_type, TimeInForce time_in_force, FutOptOrderType order_type,
                                      std::optional<std::string> user_def);
// The same with the date given (tests, callers that already read the clock).
FutOptOrder build_futopt_order_fields(BSAction buy_sell, std::string symbol, std::optional<BSAction> buy_sell2,
                                      std::optional<std::string> symbol2, std::optional<std::string> price,
                                      std::optional<std::int64_t> lot, FutOptMarketType market_type,
                                      FutOptPriceType price_type, TimeInForce time_in_force, FutOptOrderType order_type,
                                      std::optional<std::string> user_def, Date today);

// A Limit price as the user may write it: ASCII digits, an optional leading minus sign and a decimal
// number shape ("5.", ".5", "-.5" pass; "", ".", "-", "1.2.3" do not). Decimal places are not counted.
bool is_futopt_price_text(std::string_view text);

// The first rule the order breaks, as an OrderCheckError; the order is not changed.
Status validate_futopt_order(const FutOptOrder& order);

// Cuts a user_def longer than 10 bytes to whole characters; returns the full text it had when it cut.
std::optional<std::string> truncate_futopt_user_def(FutOptOrder& order);

// Clears a user_def holding anything but ASCII letters and digits; returns those characters when it did.
std::optional<std::string> check_futopt_user_def(FutOptOrder& order);

// `FutOptOrder { oxtp: NewOrder, ... }` for log lines; present optional values print bare.
std::string debug_text(const FutOptOrder& order);
// The same fields one per line: the Python str and repr.
std::string multi_line_text(const FutOptOrder& order);

}  // namespace vorel::methods::futopt
