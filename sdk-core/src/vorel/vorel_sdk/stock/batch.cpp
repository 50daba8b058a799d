/*
 * Defines six batch stock operations as constant call tables and exposes each one through a thin
 * public function that moves its arguments in. Each table supplies an entry text for the log, the
 * permission, the target service, a command builder that validates input and turns it into an
 * account-bound request, an elapsed-time label and a reader for the JSON reply. The four change
 * operations share one reader that parses the reply into a list of order results. The two look-ups
 * read the list of today's batches and the order rows of one batch. Command builders return the
 * first validation error they meet instead of a command.
 */
#include "vorel/vorel_sdk/stock/batch.hpp"

#include "util/date.hpp"
#include "util/log.hpp"
#include "vorel/methods/batch_bodies.hpp"
#include "vorel/methods/stock_query_bodies.hpp"
#include "vorel/models/stock/reply.hpp"
#include "vorel/vorel_sdk/operation.hpp"
#include "vorel/vorel_sdk/stock/order.hpp"
#include "vorel/vorel_sdk/stock/order_requests.hpp"

namespace vorel::stock {

namespace {

namespace ms = models::stock;
namespace mso = methods::stock;

// Log target of the condition lines written by this file.
constexpr std::string_view kBatchTarget = "sdk_core::vorel::vorel_sdk::stock::batch";

using Orders = std::vector<mso::Order>;
using Quantities = std::vector<mso::ModifyQuantity>;
using Prices = std::vector<mso::ModifyPrice>;
using Cancels = std::vector<ms::OrderResult>;

// Renders the entry text of a batch change: the label, the account's text form, then the items as
// their request body would print them. The body is built from a const reference, so it is a
// temporary made only for the text, and the caller's items stay where they are.
template <class Body, class Items>
std::string entry(const char* label, const Account& account, const Items& items) {
  return std::string(label) + text_form(account) + ", order_array=" + methods::text_form(Body{items});
}

// Logs the body text at info level. In placement it runs before the user-defined-text rules, so
// the line shows each order's text as the caller passed it.
void condition_line(const std::string& body_text) { log::info(kBatchTarget, "[batch order] condition=" + body_text); }

// Shared reader of the four change operations; the account plays no part in parsing the per-order
// results.
BatchOutcome read_batch(const nlohmann::json& reply, const Account&) { return ms::parse_batch_order_results(reply); }

// Placement is the only batch call here with after_checks set on its entry line.
const OrderCall<methods::BatchPlaceOrders, std::vector<ms::OrderResult>, Orders> kBatchPlace{
    .entry =
        [](const Account& a, const Orders& orders) {
          return entry<methods::BatchPlaceOrders>("[batch place order] account=", a, orders);
        },
    .entry_line = {.after_checks = true},
    .permission = Permission::StockTrading,
    .service = OrderService::BatchPlaceOrder,
    .command = [](SdkCore& core, const Account& a, Orders& orders) -> Result<Command<methods::BatchPlaceOrders>> {
      // The orders are moved into the body, so from here on only body.orders holds them.
      methods::BatchPlaceOrders body{std::move(orders)};
      condition_line(methods::text_form(body));
      // The text rules run on every order before any check, so their events are queued even when
      // the batch is then rejected for its length or for one order.
      for (auto& order : body.orders) apply_user_def_rules(core, order, "batch_place_order");
      if (Status st = check_batch_length(body.orders.size()); !st) return std::move(st).error();
      // Orders are checked in turn and the first failure is returned. With three orders where the
      // second fails, the third is never checked.
      for (const auto& order : body.orders)
        if (Status st = mso::check_order(order); !st) return std::move(st).error();
      return account_command(core, a, std::move(body));
    },
    .elapsed = "[batch_place_order]: ",
    .read = read_batch,
};

const OrderCall<methods::BatchModifyQuantity, std::vector<ms::OrderResult>, Quantities> kBatchQuantity{
    .entry =
        [](const Account& a, const Quantities& items) {
          return entry<methods::BatchModifyQuantity>("[batch modify volume] account=", a, items);
        },
    .entry_line = {},
    .permission = Permission::StockTrading,
    .service = OrderService::BatchModifyQuantity,
    .command = [](SdkCore& core, const Account& a, Quantities& items) -> Result<Command<methods::BatchModifyQuantity>> {
      // Unlike placement, nothing in the body is rewritten before the checks.
      methods::BatchModifyQuantity body{std::move(items)};
      condition_line(methods::text_form(body));
      if (Status st = check_batch_length(body.orders.size()); !st) return std::move(st).error();
      // Each item's new quantity is checked against that item's own market type, and the first
      // failing item ends the call.
      for (const auto& item : body.orders)
        if (Status st = check_modify_quantity(item.market_type, item.new_quantity); !st) return std::move(st).error();
      return account_command(core, a, std::move(body));
    },
    .elapsed = "[batch_modify_quantity]: ",
    .read = read_batch,
};

const OrderCall<methods::BatchModifyPrice, std::vector<ms::OrderResult>, Prices> kBatchPrice{
    .entry =
        [](const Account& a, const Prices& items) {
          return entry<methods::BatchModifyPrice>("[batch modify price] account=", a, items);
        },
    .entry_line = {},
    .permission = Permission::StockTrading,
    .service = OrderService::BatchModifyPrice,
    .command = [](SdkCore& core, const Account& a, Prices& items) -> Result<Command<methods::BatchModifyPrice>> {
      // The checks run on the raw items before any body exists, because building the body can
      // itself fail.
      if (Status st = check_batch_length(items.size()); !st) return std::move(st).error();
      for (const auto& item : items)
        if (Status st = mso::check_modify_price(item); !st) return std::move(st).error();
      auto body = methods::make_batch_modify_price(std::move(items));
      // A body that cannot be built ends the call with the builder's error.
      if (!body) return std::move(body).error();
      return account_command(core, a, std::move(body).value());
    },
    .elapsed = "[batch_modify_price]: ",
    .read = read_batch,
};

const OrderCall<methods::BatchCancelOrders, std::vector<ms::OrderResult>, Cancels> kBatchCancel{
    .entry =
        [](const Account& a, const Cancels& items) {
          return entry<methods::BatchCancelOrders>("[batch cancel order] account=", a, items);
        },
    .entry_line = {},
    .permission = Permission::StockTrading,
    .service = OrderService::BatchCancelOrder,
    .command = [](SdkCore& core, const Account& a, Cancels& items) -> Result<Command<methods::BatchCancelOrders>> {
      // Cancellation checks only the batch length; the order results go into the body unchanged.
      if (Status st = check_batch_length(items.size()); !st) return std::move(st).error();
      return account_command(core, a, methods::BatchCancelOrders{std::move(items)});
    },
    .elapsed = "[batch_cancel_order]: ",
    .read = read_batch,
};

const Query<methods::BatchOrderListRequest, std::vector<ms::BatchResult>> kBatchList{
    .entry = [](const Account& a) { return "[batch order list] account=" + text_form(a); },
    .entry_line = {},
    .permission = Permission::StockTrading,
    .service = WaitingService::BatchOrderList,
    .command = [](SdkCore& core, const Account& a) -> Result<Command<methods::BatchOrderListRequest>> {
      // The list always asks for the current local date in compact form, so batches of other days
      // cannot be listed through this call.
      return account_command(core, a, methods::BatchOrderListRequest{compact_date(today_local())});
    },
    .elapsed = "[batch_order_list]: ",
    .read = [](const nlohmann::json& reply, const Account&) { return ms::parse_batch_list_response(reply); },
};

// A batch without rows reads as an empty list.
const Query<methods::BatchOrderDetailRequest, std::vector<ms::OrderResult>, ms::BatchResult> kBatchDetail{
    .entry = [](const Account& a, const ms::BatchResult&) { return "[batch order detail] account=" + text_form(a); },
    .entry_line = {},
    .permission = Permission::StockTrading,
    .service = WaitingService::BatchOrderDetail,
    .command = [](SdkCore& core, const Account& a,
                  ms::BatchResult& batch) -> Result<Command<methods::BatchOrderDetailRequest>> {
      // The date and sequence number are moved out of the caller's batch, which the public
      // function received by value.
      return account_command(core, a,
                             methods::BatchOrderDetailRequest{std::move(batch.date), std::move(batch.batch_seq_no)});
    },
    .elapsed = "[batch_order_result]: ",
    .read = [](const nlohmann::json& reply, const Account&) -> Result<std::vector<ms::OrderResult>> {
      // The rows sit under a nested member of the same name; a null pointer means nothing was
      // found at that path.
      const nlohmann::json* rows = ms::value_at(reply, "/XBFTXORDS/XBFTXORDS");
      if (!rows) return std::vector<ms::OrderResult>{};
      auto list = ms::order_results_from_value(*rows);
      // A failure to parse rows that are present becomes a parse error carrying the reader's
      // message and an empty second argument.
      if (!list) return SdkError::parse_error(list.error().text(), std::nullopt);
      return list;
    },
};

}  // namespace

// Each public function moves its arguments into the matching table's call and returns that call's
// result as is.
BatchOutcome place_batch_order(SdkCore& core, Account account, Orders orders) {
  return kBatchPlace(core, std::move(account), std::move(orders));
}

BatchOutcome modify_batch_quantity(SdkCore& core, Account account, Quantities orders) {
  return kBatchQuantity(core, std::move(account), std::move(orders));
}

BatchOutcome modify_batch_price(SdkCore& core, Account account, Prices orders) {
  return kBatchPrice(core, std::move(account), std::move(orders));
}

BatchOutcome cancel_batch_order(SdkCore& core, Account account, Cancels orders) {
  return kBatchCancel(core, std::move(account), std::move(orders));
}

Result<std::vector<ms::BatchResult>> query_batch_order_list(SdkCore& core, Account account) {
  return kBatchList(core, std::move(account));
}

Result<std::vector<ms::OrderResult>> query_batch_order_detail(SdkCore& core, Account account, ms::BatchResult batch) {
  return kBatchDetail(core, std::move(account), std::move(batch));
}

}  // namespace vorel::stock
