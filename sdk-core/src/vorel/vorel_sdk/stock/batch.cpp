#include "vorel/vorel_sdk/stock/batch.hpp"

#include <chrono>

#include "util/date.hpp"
#include "util/log.hpp"
#include "vorel/methods/batch_bodies.hpp"
#include "vorel/methods/stock_query_bodies.hpp"
#include "vorel/models/stock/reply.hpp"
#include "vorel/vorel_sdk/stock/order.hpp"
#include "vorel/vorel_sdk/stock/order_requests.hpp"

namespace vorel::stock {

namespace {

constexpr std::string_view kBatchTarget = "sdk_core::vorel::vorel_sdk::stock::batch";

template <class Body>
std::string entry(const char* label, const Account& account, const Body& body) {
  return std::string(label) + text_form(account) + ", order_array=" + methods::text_form(body);
}

Status check_stock_trading(const SdkCore& core, const Account& account) {
  return core.check_trading_account(account, Market::Stock, Permission::StockTrading);
}

template <class Body>
Result<PendingReply> send_batch(SdkCore& core, OrderService service, Account account, Body body) {
  Command<Body> command{std::move(account), core.stock_common(), std::move(body), 1};
  return core.send(service, command);
}

using Clock = std::chrono::steady_clock;

}  // namespace

Result<PendingReply> place_batch_order(SdkCore& core, Account account, std::vector<models::stock::Order> orders) {
  if (Status st = check_stock_trading(core, account); !st) return std::move(st).error();
  methods::BatchPlaceOrders body{std::move(orders)};
  log::info(kClientTarget, entry("[batch place order] account=", account, body));
  log::info(kBatchTarget, "[batch order] condition=" + methods::text_form(body));
  for (auto& order : body.orders) apply_user_def_rules(core, order, "batch_place_order");
  if (Status st = check_batch_length(body.orders.size()); !st) return std::move(st).error();
  for (const auto& order : body.orders)
    if (Status st = models::stock::check_order(order); !st) return std::move(st).error();
  return send_batch(core, OrderService::BatchPlaceOrder, std::move(account), std::move(body));
}

Result<PendingReply> modify_batch_quantity(SdkCore& core, Account account,
                                           std::vector<models::stock::ModifyQuantity> orders) {
  methods::BatchModifyQuantity body{std::move(orders)};
  log::info(kClientTarget, entry("[batch modify volume] account=", account, body));
  if (Status st = check_stock_trading(core, account); !st) return std::move(st).error();
  log::info(kBatchTarget, "[batch order] condition=" + methods::text_form(body));
  if (Status st = check_batch_length(body.orders.size()); !st) return std::move(st).error();
  for (const auto& item : body.orders)
    if (Status st = check_modify_quantity(item.market_type, item.new_quantity); !st) return std::move(st).error();
  return send_batch(core, OrderService::BatchModifyQuantity, std::move(account), std::move(body));
}

Result<PendingReply> modify_batch_price(SdkCore& core, Account account, std::vector<models::stock::ModifyPrice> orders) {
  log::info(kClientTarget, entry("[batch modify price] account=", account, methods::BatchModifyPrice{orders}));
  if (Status st = check_stock_trading(core, account); !st) return std::move(st).error();
  if (Status st = check_batch_length(orders.size()); !st) return std::move(st).error();
  for (const auto& item : orders)
    if (Status st = models::stock::check_modify_price(item); !st) return std::move(st).error();
  auto body = methods::make_batch_modify_price(std::move(orders));
  if (!body) return std::move(body).error();
  return send_batch(core, OrderService::BatchModifyPrice, std::move(account), std::move(body).value());
}

Result<PendingReply> cancel_batch_order(SdkCore& core, Account account, std::vector<models::stock::OrderResult> orders) {
  methods::BatchCancelOrders body{std::move(orders)};
  log::info(kClientTarget, entry("[batch cancel order] account=", account, body));
  if (Status st = check_stock_trading(core, account); !st) return std::move(st).error();
  if (Status st = check_batch_length(body.orders.size()); !st) return std::move(st).error();
  return send_batch(core, OrderService::BatchCancelOrder, std::move(account), std::move(body));
}

Result<std::vector<models::stock::BatchResult>> query_batch_order_list(SdkCore& core, Account account) {
  log::info(kClientTarget, "[batch order list] account=" + text_form(account));
  if (Status st = check_stock_trading(core, account); !st) return std::move(st).error();
  auto start = Clock::now();
  Command<methods::BatchOrderListRequest> command{std::move(account), core.stock_common(),
                                                  {compact_date(today_local())}, 1};
  auto reply = core.call(WaitingService::BatchOrderList, command);
  log::info(kClientTarget, "[batch_order_list]: " + duration_text(Clock::now() - start));
  if (!reply) return std::move(reply).error();
  return models::stock::parse_batch_list_response(*reply);
}

Result<std::vector<models::stock::OrderResult>> query_batch_order_detail(SdkCore& core, Account account,
                                                                         models::stock::BatchResult batch) {
  log::info(kClientTarget, "[batch order detail] account=" + text_form(account));
  if (Status st = check_stock_trading(core, account); !st) return std::move(st).error();
  auto start = Clock::now();
  Command<methods::BatchOrderDetailRequest> command{
      std::move(account), core.stock_common(), {std::move(batch.date), std::move(batch.batch_seq_no)}, 1};
  auto reply = core.call(WaitingService::BatchOrderDetail, command);
  log::info(kClientTarget, "[batch_order_result]: " + duration_text(Clock::now() - start));
  if (!reply) return std::move(reply).error();
  const nlohmann::json* rows = models::stock::value_at(*reply, "/XBFTXORDS/XBFTXORDS");
  if (!rows) return std::vector<models::stock::OrderResult>{};
  auto list = models::stock::order_results_from_value(*rows);
  if (!list) return SdkError::parse_error(list.error().text(), std::nullopt);
  return list;
}

}  // namespace vorel::stock
