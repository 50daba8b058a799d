/*
 * Defines the four single-order stock operations as constant call tables, plus the
 * user-defined-text rules that single and batch placement share. Each table renders an entry text
 * with the order and the async flag. It builds an account-bound stock-market command after its
 * checks and reads the reply into one order result. The price and quantity changes also pass an
 * Oxtp value to the command builder, while placement and cancellation pass none. Placement runs
 * the text rules on the order before validating it.
 */
#include "vorel/vorel_sdk/stock/order.hpp"

#include "util/log.hpp"
#include "vorel/methods/stock_order_bodies.hpp"
#include "vorel/vorel_sdk/operation.hpp"
#include "vorel/vorel_sdk/stock/order_requests.hpp"
#include "vorel/vorel_sdk/user_def.hpp"

namespace vorel::stock {

namespace {

namespace ms = models::stock;
namespace mso = methods::stock;

using operation::flag;
using operation::queue_event;

// Shared reader of all four calls; the account plays no part in parsing.
Result<ms::OrderResult> read_order(const nlohmann::json& reply, const Account&) {
  return ms::parse_order_result(reply);
}

const OrderCall<mso::Order, ms::OrderResult, mso::Order, bool> kPlaceOrder{
    .entry =
        [](const Account& a, const mso::Order& order, const bool& is_async) {
          return "[place_order] account=" + text_form(a) + ",order=" + mso::debug_text(order) +
                 ", is_async=" + flag(is_async);
        },
    .entry_line = {},
    .permission = Permission::StockTrading,
    .service = OrderService::PlaceOrder,
    .command = [](SdkCore& core, const Account& a, mso::Order& order, bool& is_async) -> Result<Command<mso::Order>> {
      // The text rules run before the order check, so their events are queued even when the check
      // then rejects the order.
      apply_user_def_rules(core, order, "place_order");
      if (Status st = mso::check_order(order); !st) return std::move(st).error();
      // The async flag goes into the command unchanged. Placement passes no Oxtp value here, while
      // the two modify calls pass theirs.
      return account_command(core, a, std::move(order), Market::Stock, std::nullopt, is_async);
    },
    .elapsed = "[place_order]: ",
    .read = read_order,
};

const OrderCall<mso::CancelOrderRequest, ms::OrderResult, ms::OrderResult, bool> kCancelOrder{
    .entry =
        [](const Account&, const ms::OrderResult& order, const bool& is_async) {
          return "[cancel_order] order=" + debug_text(order) + ", is_async=" + flag(is_async);
        },
    .entry_line = {},
    .permission = Permission::StockTrading,
    .service = OrderService::CancelOrder,
    .command = [](SdkCore& core, const Account& a, ms::OrderResult& order,
                  bool& is_async) -> Result<Command<mso::CancelOrderRequest>> {
      // The given order result is turned into a cancel request, and a conversion error is returned
      // in place of a command.
      auto request = to_cancel_order(order);
      if (!request) return std::move(request).error();
      return account_command(core, a, std::move(request).value(), Market::Stock, std::nullopt, is_async);
    },
    .elapsed = "[cancel_order]: ",
    .read = read_order,
};

const OrderCall<mso::ModifyPrice, ms::OrderResult, mso::ModifyPrice, bool> kModifyPrice{
    .entry =
        [](const Account&, const mso::ModifyPrice& request, const bool& is_async) {
          return "[modify_price] order=" + mso::debug_text(request) + ",is_async=" + flag(is_async);
        },
    .entry_line = {},
    .permission = Permission::StockTrading,
    .service = OrderService::ModifyPrice,
    .command = [](SdkCore& core, const Account& a, mso::ModifyPrice& request,
                  bool& is_async) -> Result<Command<mso::ModifyPrice>> {
      // The price change is validated as a whole request.
      if (Status st = mso::check_modify_price(request); !st) return std::move(st).error();
      return account_command(core, a, std::move(request), Market::Stock, Oxtp::ModifyPrice, is_async);
    },
    .elapsed = "[modify_price]: ",
    .read = read_order,
};

const OrderCall<mso::ModifyQuantity, ms::OrderResult, mso::ModifyQuantity, bool> kModifyQuantity{
    .entry =
        [](const Account&, const mso::ModifyQuantity& request, const bool& is_async) {
          return "[modify_quantity] order=" + mso::debug_text(request) + ", is_async=" + flag(is_async);
        },
    .entry_line = {},
    .permission = Permission::StockTrading,
    .service = OrderService::ModifyQuantity,
    .command = [](SdkCore& core, const Account& a, mso::ModifyQuantity& request,
                  bool& is_async) -> Result<Command<mso::ModifyQuantity>> {
      // The quantity change is checked only by its market type and new quantity.
      if (Status st = check_modify_quantity(request.market_type, request.new_quantity); !st)
        return std::move(st).error();
      return account_command(core, a, std::move(request), Market::Stock, Oxtp::ModifyQuantity, is_async);
    },
    .elapsed = "[modify_quantity]: ",
    .read = read_order,
};

}  // namespace

void apply_user_def_rules(SdkCore& core, methods::stock::Order& order, std::string_view label) {
  // A value comes back only when invalid characters were found; it is then both logged at warn
  // level and queued as an event.
  if (auto invalid = sanitize_user_def_text(order.user_def)) {
    log::warn(kClientTarget, "[" + std::string(label) + "] user_def contains invalid characters: '" + *invalid + "'");
    queue_event(core, SdkEvent::user_def_invalid(*invalid));
  }
  // A value comes back only when the text was too long, which queues an event but writes no log
  // line. This step runs after the character rule, on the same field.
  if (auto uncut = truncate_user_def_text(order.user_def)) queue_event(core, SdkEvent::user_def_too_long(*uncut));
}

// The async flag is passed by value, and the other arguments are moved into the table's call.
Result<ms::OrderResult> place_order(SdkCore& core, Account account, mso::Order order, bool is_async) {
  return kPlaceOrder(core, std::move(account), std::move(order), is_async);
}

Result<ms::OrderResult> cancel_order(SdkCore& core, Account account, ms::OrderResult order, bool is_async) {
  return kCancelOrder(core, std::move(account), std::move(order), is_async);
}

Result<ms::OrderResult> modify_price(SdkCore& core, Account account, mso::ModifyPrice request, bool is_async) {
  return kModifyPrice(core, std::move(account), std::move(request), is_async);
}

Result<ms::OrderResult> modify_quantity(SdkCore& core, Account account, mso::ModifyQuantity request, bool is_async) {
  return kModifyQuantity(core, std::move(account), std::move(request), is_async);
}

}  // namespace vorel::stock
