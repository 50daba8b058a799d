/*
 * Handles single futures/options orders: placement, cancellation, price change and lot change,
 * each an OrderCall table entry behind a one-line wrapper on the FutOpt market under
 * FutoptTrading. A placement cleans up the user_def and validates the order. order_to_wire then
 * splits its symbols into product, expiry and strike, and apply_symbol_maps rewrites products and
 * strikes from the core's symbol maps; the margin estimate reuses these last three steps. Cancels
 * and changes start from an earlier order result through to_modify_price and to_modify_lot, and
 * every reply is read as one order result.
 */
#include "vorel/vorel_sdk/futopt/order.hpp"

#include <charconv>
#include <system_error>

#include "util/log.hpp"
#include "vorel/methods/futopt_change_bodies.hpp"
#include "vorel/models/futopt/symbol.hpp"
#include "vorel/models/utils/record.hpp"
#include "vorel/vorel_sdk/operation.hpp"

namespace vorel::futopt {

namespace {

namespace mf = models::futopt;
namespace mfo = methods::futopt;
using methods::futopt::FutOptCancelOrderRequest;
using methods::futopt::FutOptOrderRequest;

using operation::flag;
using operation::queue_event;

SdkError cannot_modify() { return SdkError::of(SdkError::Kind::CanNotModifyError); }

Status fail(OrderCheckError::Kind kind) { return Error(OrderCheckError::of(kind)); }

Error symbol_name_error() { return Error(FutOptSymbolError{FutOptSymbolError::Kind::SymbolNameError, {}}); }

bool is_option(FutOptMarketType m) { return m == FutOptMarketType::Option || m == FutOptMarketType::OptionNight; }
bool is_future(FutOptMarketType m) { return m == FutOptMarketType::Future || m == FutOptMarketType::FutureNight; }

// An optional leading '+' is dropped, since from_chars would reject it, and the whole remaining
// text must parse as a double. An empty text or a lone '+' fails.
bool reads_as_double(const std::string& text) {
  std::string_view v = text;
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  double d = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
  return !v.empty() && ec == std::errc() && end == v.data() + v.size();
}

Result<mf::FutOptOrderResult> read_order(const nlohmann::json& reply, const Account&) {
  return mf::parse_futopt_order_result(reply);
}

// Only the placement sets after_checks, so its entry line comes after the checks; the other
// entries leave entry_line at its defaults.
const OrderCall<FutOptOrderRequest, mf::FutOptOrderResult, mfo::FutOptOrder, bool> kPlaceOrder{
    .entry =
        [](const Account& a, const mfo::FutOptOrder& order, const bool& is_async) {
          return "[place_futopt_order] account=" + text_form(a) + ",order=" + mfo::debug_text(order) +
                 ", is_async=" + flag(is_async);
        },
    .entry_line = {.after_checks = true},
    .permission = Permission::FutoptTrading,
    .service = OrderService::FutoptPlaceOrder,
    .command = [](SdkCore& core, const Account& a, mfo::FutOptOrder& order,
                  bool& is_async) -> Result<Command<FutOptOrderRequest>> {
      // The user_def is cleaned before validation, so validation sees the truncated value.
      apply_user_def_rules(core, order, "place_futopt_order");
      if (Status st = mfo::validate_futopt_order(order); !st) return std::move(st).error();
      auto request = order_to_wire(order);
      if (!request) return std::move(request).error();
      if (Status st = apply_symbol_maps(core, *request); !st) return std::move(st).error();
      // The placement passes no Oxtp here. The price and lot changes pass theirs to
      // account_command, and the cancel puts its own into the request.
      return account_command(core, a, std::move(request).value(), Market::FutOpt, std::nullopt, is_async);
    },
    .elapsed = "[place_futopt_order]: ",
    .read = read_order,
    .market = Market::FutOpt,
};

const OrderCall<FutOptCancelOrderRequest, mf::FutOptOrderResult, mf::FutOptOrderResult, bool> kCancelOrder{
    .entry =
        [](const Account&, const mf::FutOptOrderResult& order, const bool& is_async) {
          return "[cancel_order] order=" + rec::line_text(order) + ", is_async=" + flag(is_async);
        },
    .entry_line = {},
    .permission = Permission::FutoptTrading,
    .service = OrderService::FutoptCancelOrder,
    .command = [](SdkCore& core, const Account& a, mf::FutOptOrderResult& order,
                  bool& is_async) -> Result<Command<FutOptCancelOrderRequest>> {
      // A result without a symbol cannot be cancelled; a missing order number is sent as an empty
      // string.
      if (!order.symbol) return Error(cannot_modify());
      FutOptCancelOrderRequest request{order.seq_no, order.order_no.value_or(""), order.date, *order.symbol,
                                       Oxtp::CancelOrder};
      return account_command(core, a, std::move(request), Market::FutOpt, std::nullopt, is_async);
    },
    .elapsed = "[cancel_futopt_order]: ",
    .read = read_order,
    .market = Market::FutOpt,
};

const OrderCall<mfo::FutOptModifyPrice, mf::FutOptOrderResult, mfo::FutOptModifyPrice, bool> kModifyPrice{
    .entry =
        [](const Account&, const mfo::FutOptModifyPrice& request, const bool& is_async) {
          return "[modify_price] order=" + mfo::debug_text(request) + ",is_async=" + flag(is_async);
        },
    .entry_line = {},
    .permission = Permission::FutoptTrading,
    .service = OrderService::FutoptModifyPrice,
    .command = [](SdkCore& core, const Account& a, mfo::FutOptModifyPrice& request,
                  bool& is_async) -> Result<Command<mfo::FutOptModifyPrice>> {
      if (Status st = validate_modify_price(request); !st) return std::move(st).error();
      return account_command(core, a, std::move(request), Market::FutOpt, Oxtp::ModifyPrice, is_async);
    },
    .elapsed = "[modify_futopt_price]: ",
    .read = read_order,
    .market = Market::FutOpt,
};

const OrderCall<mfo::FutOptModifyLot, mf::FutOptOrderResult, mfo::FutOptModifyLot, bool> kModifyLot{
    .entry =
        [](const Account&, const mfo::FutOptModifyLot& request, const bool& is_async) {
          return "[modify_lot] order=" + mfo::debug_text(request) + ", is_async=" + flag(is_async);
        },
    .entry_line = {},
    .permission = Permission::FutoptTrading,
    .service = OrderService::FutoptModifyLot,
    .command = [](SdkCore& core, const Account& a, mfo::FutOptModifyLot& request,
                  bool& is_async) -> Result<Command<mfo::FutOptModifyLot>> {
      // The lot change runs no check of its own before it is sent.
      return account_command(core, a, std::move(request), Market::FutOpt, Oxtp::ModifyQuantity, is_async);
    },
    .elapsed = "[modify_futopt_lot]: ",
    .read = read_order,
    .market = Market::FutOpt,
};

}  // namespace

void apply_user_def_rules(SdkCore& core, mfo::FutOptOrder& order, std::string_view label) {
  // Both steps can fire on one order. An invalid character is logged as a warning and queued as an
  // event; then an overlong user_def is cut and the uncut text is queued.
  if (auto invalid = mfo::check_futopt_user_def(order)) {
    log::warn(log::kClient, "[" + std::string(label) + "] user_def contains invalid characters: '" + *invalid + "'");
    queue_event(core, SdkEvent::user_def_invalid(*invalid));
  }
  if (auto uncut = mfo::truncate_futopt_user_def(order)) queue_event(core, SdkEvent::user_def_too_long(*uncut));
}

Result<FutOptOrderRequest> order_to_wire(const mfo::FutOptOrder& order) {
  FutOptOrderRequest r;
  r.lot = order.lot;
  r.date = order.date;
  r.market = order.market;
  r.price = order.price;
  r.user_def = order.user_def;
  r.buy_sell = order.buy_sell;
  r.time_in_force = order.time_in_force;
  r.second_buy_sell = order.buy_sell2;
  r.market_type = order.market_type;
  r.price_type = order.price_type;
  r.order_type = order.order_type;
  r.oxtp = order.oxtp;
  r.symbol = order.symbol;
  // Option and future symbols are split into product and expiry, and option symbols also into
  // strike and call or put. For any other market type the symbol goes out as given, and a symbol
  // that does not parse fails the whole conversion.
  if (is_option(order.market_type)) {
    auto leg = mf::parse_option_symbol(order.symbol);
    if (!leg) return std::move(leg).error();
    r.symbol = leg->product;
    r.expired_date = leg->expiry;
    r.strike = leg->strike;
    r.call_put = leg->is_put ? CallPut::Put : CallPut::Call;
  } else if (is_future(order.market_type)) {
    auto leg = mf::parse_future_symbol(order.symbol);
    if (!leg) return std::move(leg).error();
    r.symbol = leg->product;
    r.expired_date = leg->expiry;
  }
  // The second leg is parsed with the first leg's market type; without symbol2 the request has no
  // second leg.
  if (order.symbol2) {
    r.second_symbol = order.symbol2;
    if (is_option(order.market_type)) {
      auto leg = mf::parse_option_symbol(*order.symbol2);
      if (!leg) return std::move(leg).error();
      r.second_symbol = leg->product;
      r.second_expired_date = leg->expiry;
      r.second_strike = leg->strike;
      r.second_call_put = leg->is_put ? CallPut::Put : CallPut::Call;
    } else if (is_future(order.market_type)) {
      auto leg = mf::parse_future_symbol(*order.symbol2);
      if (!leg) return std::move(leg).error();
      r.second_symbol = leg->product;
      r.second_expired_date = leg->expiry;
    }
  }
  return r;
}

std::string strike_text(std::int32_t strike, std::int32_t divisor) {
  // The gateway reads the strike the way a 32-bit float prints it.
  float value = static_cast<float>(strike) / static_cast<float>(divisor) * 10.0f;
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

Status apply_symbol_maps(const SdkCore& core, FutOptOrderRequest& r) {
  if (is_option(r.market_type)) {
    auto divisor = core.option_sptp_by_symb(r.symbol);
    // A missing or zero divisor is refused as a symbol name error, which also keeps the division
    // in strike_text away from zero.
    if (!divisor || *divisor == 0) return symbol_name_error();
    r.exercise_price = strike_text(r.strike, *divisor);
    if (r.second_symbol) {
      auto second = core.option_sptp_by_symb(*r.second_symbol);
      if (!second || *second == 0) return symbol_name_error();
      r.second_exercise_price = strike_text(r.second_strike, *second);
    }
  } else if (is_future(r.market_type)) {
    // For futures the parsed product is replaced by the code found in the map. The second leg is
    // mapped the same way, and a miss on either leg fails with a symbol name error.
    auto code = core.future_symb_by_txsy(r.symbol);
    if (!code) return symbol_name_error();
    r.symbol = *code;
    if (r.second_symbol) {
      auto second = core.future_symb_by_txsy(*r.second_symbol);
      if (!second) return symbol_name_error();
      r.second_symbol = *second;
    }
  }
  // Market types other than option and future pass through unchanged.
  return {};
}

Status validate_modify_price(const mfo::FutOptModifyPrice& request) {
  using K = OrderCheckError::Kind;
  // Without a new price, only a type other than Limit and Market may be sent. No type at all,
  // Limit and Market each fail with their own kind.
  if (!request.new_price) {
    if (!request.new_price_type) return fail(K::ModifyPriceParamError);
    if (*request.new_price_type == FutOptPriceType::Limit) return fail(K::NoPriceError);
    if (*request.new_price_type == FutOptPriceType::Market)
      return fail(K::ModifyPricePriceFlagOtherChangeToMarketError);
    return {};
  }
  // A price with no type passes without further checks here. to_modify_price fills in Limit in
  // that case, so requests it builds always reach the checks below.
  if (!request.new_price_type) return {};
  // With a price, the new type must be Limit, the order must not already be Market or RangeMarket,
  // and the price must read fully as a double. For example, "+12.5" passes and "12,5" fails.
  if (*request.new_price_type != FutOptPriceType::Limit) return fail(K::HavePriceError);
  if (request.price_type == FutOptPriceType::Market || request.price_type == FutOptPriceType::RangeMarket)
    return fail(K::ModifyPricePriceFlagMarketChangeToOtherError);
  if (!reads_as_double(*request.new_price))
    return Error(OrderCheckError::with_text(K::PriceFormatError, *request.new_price));
  return {};
}

Result<mfo::FutOptModifyPrice> to_modify_price(const mf::FutOptOrderResult& r, std::optional<std::string> price,
                                               std::optional<FutOptPriceType> price_type) {
  // The result must carry both a symbol and a price type; otherwise the change is refused with
  // CanNotModifyError.
  if (!r.symbol || !r.price_type) return Error(cannot_modify());
  mfo::FutOptModifyPrice m;
  m.txse = r.seq_no;
  m.order_no = r.order_no.value_or("");
  m.date = r.date;
  m.asty = "1";
  m.market_type = r.market_type;
  m.price_type = *r.price_type;
  m.stock_no = *r.symbol;
  // A new price without a type is taken as a Limit price; a type without a price is kept as given.
  if (!price_type && price) price_type = FutOptPriceType::Limit;
  m.new_price = std::move(price);
  m.new_price_type = price_type;
  return m;
}

Result<mfo::FutOptModifyLot> to_modify_lot(const mf::FutOptOrderResult& r, std::int64_t lot) {
  if (!r.symbol) return Error(cannot_modify());
  // The lot is passed through unchecked, and a missing order number is sent as an empty string.
  return mfo::futopt_modify_lot_new(r.seq_no, r.order_no.value_or(""), r.date, r.market_type, *r.symbol, lot);
}

// The wrappers move their arguments into the table entries; is_async is passed on to
// account_command by each entry's command.
Result<mf::FutOptOrderResult> place_order(SdkCore& core, Account account, mfo::FutOptOrder order, bool is_async) {
  return kPlaceOrder(core, std::move(account), std::move(order), is_async);
}

Result<mf::FutOptOrderResult> cancel_order(SdkCore& core, Account account, mf::FutOptOrderResult order, bool is_async) {
  return kCancelOrder(core, std::move(account), std::move(order), is_async);
}

Result<mf::FutOptOrderResult> modify_price(SdkCore& core, Account account, mfo::FutOptModifyPrice request,
                                           bool is_async) {
  return kModifyPrice(core, std::move(account), std::move(request), is_async);
}

Result<mf::FutOptOrderResult> modify_lot(SdkCore& core, Account account, mfo::FutOptModifyLot request, bool is_async) {
  return kModifyLot(core, std::move(account), std::move(request), is_async);
}

}  // namespace vorel::futopt
