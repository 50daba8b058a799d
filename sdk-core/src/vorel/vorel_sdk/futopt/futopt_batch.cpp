/*
 * Sends futures/options batch operations (placing, changing lots or prices, cancelling) and reads
 * today's batch list and the rows of one batch. Each operation is a constant OrderCall or Query
 * descriptor that gives its log text, permission, service, command builder, elapsed-time label,
 * reply reader and market, all of them futures/options. The exported functions at the end only
 * move their arguments into the descriptor's call. The command builders take their items by
 * non-const reference, which lets them move the items into the request body or, for placement,
 * edit each order in place. The four order batches pass stock::check_batch_length and share
 * read_batch, while the list and the detail parse their own replies.
 */
#include "vorel/vorel_sdk/futopt/futopt_batch.hpp"

#include "util/date.hpp"
#include "util/log.hpp"
#include "vorel/methods/body_writer.hpp"
#include "vorel/methods/futopt_batch_change_bodies.hpp"
#include "vorel/methods/futopt_order_bodies.hpp"
#include "vorel/methods/stock_query_bodies.hpp"
#include "vorel/models/utils/reply_reader.hpp"
#include "vorel/vorel_sdk/futopt/order.hpp"
#include "vorel/vorel_sdk/operation.hpp"
#include "vorel/vorel_sdk/stock/order_requests.hpp"

namespace vorel::futopt {

namespace {

namespace mf = models::futopt;
namespace ms = models::stock;
namespace mfo = methods::futopt;

// Log target of the condition lines written by condition_line.
constexpr std::string_view kBatchTarget = "sdk_core::vorel::vorel_sdk::futopt::futopt_batch";

using Orders = std::vector<mfo::FutOptOrder>;
using Lots = std::vector<mfo::FutOptModifyLot>;
using Prices = std::vector<mfo::FutOptModifyPrice>;
using Cancels = std::vector<mf::FutOptOrderResult>;

std::string orders_text(const Orders& orders) {
  return methods::items_text(orders, [](const mfo::FutOptOrder& o) { return mfo::debug_text(o); });
}

// Logged at info level under kBatchTarget with the same "[batch order]" prefix, whichever batch
// writes it.
void condition_line(const std::string& list_text) { log::info(kBatchTarget, "[batch order] condition=" + list_text); }

using operation::queue_event;

// The account is unused; the parameter only matches the reader signature the descriptors take.
BatchOutcome read_batch(const nlohmann::json& reply, const Account&) {
  return mf::parse_futopt_batch_order_results(reply);
}

// One order of a placement. Unlike the single placement, the order is checked before its user_def is
// cut, so an order that fails its check queues no "400" event.
Result<mfo::FutOptOrderRequest> batch_item(SdkCore& core, mfo::FutOptOrder& order) {
  // An invalid user_def is only logged and reported as an event, and the order still goes on to
  // validation.
  if (auto invalid = mfo::check_futopt_user_def(order)) {
    log::warn(log::kClient, "[batch_place_futopt_order] user_def contains invalid characters: '" + *invalid + "'");
    queue_event(core, SdkEvent::user_def_invalid(*invalid));
  }
  if (Status st = mfo::validate_futopt_order(order); !st) return std::move(st).error();
  // Truncation edits the order in place through the reference, and an event is queued only when
  // the truncate call returns a value.
  if (auto uncut = mfo::truncate_futopt_user_def(order)) queue_event(core, SdkEvent::user_def_too_long(*uncut));
  auto request = order_to_wire(order);
  // Wire-form and symbol-map failures are both rewrapped as OtherError, keeping only their text.
  if (!request) return Error(SdkError::with_err(SdkError::Kind::OtherError, request.error().text()));
  if (Status st = apply_symbol_maps(core, *request); !st)
    return Error(SdkError::with_err(SdkError::Kind::OtherError, st.error().text()));
  return request;
}

const OrderCall<mfo::FutOptBatchPlaceOrders, std::vector<mf::FutOptOrderResult>, Orders> kBatchPlace{
    .entry =
        [](const Account& a, const Orders& orders) {
          return "[batch futopt_place order] account=" + text_form(a) + ", order_array=" + orders_text(orders);
        },
    .entry_line = {.after_checks = true},
    .permission = Permission::FutoptTrading,
    .service = OrderService::FutoptBatchPlaceOrder,
    .command = [](SdkCore& core, const Account& a, Orders& orders) -> Result<Command<mfo::FutOptBatchPlaceOrders>> {
      // This is logged before the loop, so the condition line shows each order's user_def before
      // any cut.
      condition_line(orders_text(orders));
      mfo::FutOptBatchPlaceOrders body;
      // The first failing order aborts the whole batch, and nothing is sent, but events already
      // queued for earlier orders stay queued. Example: with orders 0 to 2 and order 1 failing
      // validation, the events of order 0 remain, order 1's error is returned, and order 2 is
      // never looked at.
      for (auto& order : orders) {
        auto item = batch_item(core, order);
        if (!item) return std::move(item).error();
        body.orders.push_back(std::move(item).value());
      }
      // The length is checked only after every order has been built, so an over-long batch still
      // has each order validated and its events queued before the batch is refused.
      if (Status st = stock::check_batch_length(body.orders.size()); !st) return std::move(st).error();
      return account_command(core, a, std::move(body), Market::FutOpt);
    },
    .elapsed = "[batch_place_futopt_order]: ",
    .read = read_batch,
    .market = Market::FutOpt,
};

// Lots are sent as given: the gateway judges them.
const OrderCall<mfo::FutOptBatchModifyLot, std::vector<mf::FutOptOrderResult>, Lots> kBatchLot{
    .entry =
        [](const Account& a, const Lots& items) {
          return "[batch modify volume] account=" + text_form(a) +
                 ", order_array=" + mfo::text_form(mfo::FutOptBatchModifyLot{items});
        },
    .entry_line = {},
    .permission = Permission::FutoptTrading,
    .service = OrderService::FutoptBatchModifyLot,
    .command = [](SdkCore& core, const Account& a, Lots& items) -> Result<Command<mfo::FutOptBatchModifyLot>> {
      // The items are moved into the body first, so the log and the length check both read from
      // the body.
      mfo::FutOptBatchModifyLot body{std::move(items)};
      condition_line(mfo::text_form(body));
      if (Status st = stock::check_batch_length(body.orders.size()); !st) return std::move(st).error();
      return account_command(core, a, std::move(body), Market::FutOpt);
    },
    .elapsed = "[batch_modify_futopt_lot]: ",
    .read = read_batch,
    .market = Market::FutOpt,
};

const OrderCall<mfo::FutOptBatchModifyPrice, std::vector<mf::FutOptOrderResult>, Prices> kBatchPrice{
    .entry =
        [](const Account& a, const Prices& items) {
          return "[batch modify price] account=" + text_form(a) + ", order_array=" +
                 methods::items_text(items, [](const mfo::FutOptModifyPrice& p) { return mfo::debug_text(p); });
        },
    .entry_line = {},
    .permission = Permission::FutoptTrading,
    .service = OrderService::FutoptBatchModifyPrice,
    .command = [](SdkCore& core, const Account& a, Prices& items) -> Result<Command<mfo::FutOptBatchModifyPrice>> {
      // Here the length is checked before any item, and each price item must pass
      // validate_modify_price; the first failure is returned before the body is made.
      if (Status st = stock::check_batch_length(items.size()); !st) return std::move(st).error();
      for (const auto& item : items)
        if (Status st = validate_modify_price(item); !st) return std::move(st).error();
      // Building the body can fail on its own, and that error is returned unchanged.
      auto body = mfo::make_futopt_batch_modify_price(std::move(items));
      if (!body) return std::move(body).error();
      return account_command(core, a, std::move(body).value(), Market::FutOpt);
    },
    .elapsed = "[batch_modify_futopt_price]: ",
    .read = read_batch,
    .market = Market::FutOpt,
};

// Items are not checked: an order result without symbol is accepted, one without order number is sent
// with a null number.
const OrderCall<mfo::FutOptBatchCancel, std::vector<mf::FutOptOrderResult>, Cancels> kBatchCancel{
    .entry =
        [](const Account& a, const Cancels& items) {
          return "[batch cancel order] account=" + text_form(a) +
                 ", order_array=" + mfo::text_form(mfo::FutOptBatchCancel{items});
        },
    .entry_line = {},
    .permission = Permission::FutoptTrading,
    .service = OrderService::FutoptBatchCancelOrder,
    .command = [](SdkCore& core, const Account& a, Cancels& items) -> Result<Command<mfo::FutOptBatchCancel>> {
      // The length check is the only one made before the body is built.
      if (Status st = stock::check_batch_length(items.size()); !st) return std::move(st).error();
      return account_command(core, a, mfo::FutOptBatchCancel{std::move(items)}, Market::FutOpt);
    },
    .elapsed = "[batch_cancel_order]: ",
    .read = read_batch,
    .market = Market::FutOpt,
};

const Query<methods::BatchOrderListRequest, std::vector<ms::BatchResult>> kBatchList{
    .entry = [](const Account& a) { return "[batch order list] account=" + text_form(a); },
    .entry_line = {},
    .permission = Permission::FutoptTrading,
    .service = WaitingService::FutoptBatchOrderList,
    .command = [](SdkCore& core, const Account& a) -> Result<Command<methods::BatchOrderListRequest>> {
      // Only batches of today's local date, in compact form, are asked for; the caller cannot pass
      // a date.
      return account_command(core, a, methods::BatchOrderListRequest{compact_date(today_local())}, Market::FutOpt);
    },
    .elapsed = "[batch_order_list]: ",
    .read = [](const nlohmann::json& reply, const Account&) { return ms::parse_batch_list_response(reply); },
    .market = Market::FutOpt,
};

// A batch without rows reads as an empty list; the batch's own branch and account are not sent.
const Query<methods::BatchOrderDetailRequest, std::vector<mf::FutOptOrderResult>, ms::BatchResult> kBatchDetail{
    .entry = [](const Account& a, const ms::BatchResult&) { return "[batch order detail] account=" + text_form(a); },
    .entry_line = {},
    .permission = Permission::FutoptTrading,
    .service = WaitingService::FutoptBatchOrderDetail,
    .command = [](SdkCore& core, const Account& a,
                  ms::BatchResult& batch) -> Result<Command<methods::BatchOrderDetailRequest>> {
      return account_command(core, a,
                             methods::BatchOrderDetailRequest{std::move(batch.date), std::move(batch.batch_seq_no)},
                             Market::FutOpt);
    },
    .elapsed = "[batch_order_result]: ",
    .read = [](const nlohmann::json& reply, const Account&) -> BatchOutcome {
      const nlohmann::json* rows = rec::value_at(reply, "/XBFTXORDS/XBFTXORDS");
      if (!rows) return std::vector<mf::FutOptOrderResult>{};
      auto list = mf::deserialize_futopt_order_result_list(*rows);
      // A deserialization failure becomes a parse error that carries the failure's text and no
      // further payload.
      if (!list) return SdkError::parse_error(list.error().text(), std::nullopt);
      return list;
    },
    .market = Market::FutOpt,
};

}  // namespace

// Each exported call moves the account and the items into its descriptor, which holds the
// permission, service and command for that operation.
BatchOutcome batch_place_order(SdkCore& core, Account account, Orders orders) {
  return kBatchPlace(core, std::move(account), std::move(orders));
}

BatchOutcome batch_modify_lot(SdkCore& core, Account account, Lots orders) {
  return kBatchLot(core, std::move(account), std::move(orders));
}

BatchOutcome batch_modify_price(SdkCore& core, Account account, Prices orders) {
  return kBatchPrice(core, std::move(account), std::move(orders));
}

BatchOutcome batch_cancel_order(SdkCore& core, Account account, Cancels orders) {
  return kBatchCancel(core, std::move(account), std::move(orders));
}

Result<std::vector<ms::BatchResult>> batch_order_lists(SdkCore& core, Account account) {
  return kBatchList(core, std::move(account));
}

BatchOutcome batch_order_detail(SdkCore& core, Account account, ms::BatchResult batch) {
  return kBatchDetail(core, std::move(account), std::move(batch));
}

}  // namespace vorel::futopt
