#include "vorel/vorel_sdk/stock/order.hpp"

#include "vorel/vorel_sdk/user_def.hpp"

#include "util/log.hpp"
#include "vorel/methods/stock_order_bodies.hpp"
#include "vorel/vorel_sdk/stock/order_requests.hpp"

namespace vorel::stock {

namespace {

const char* flag(bool b) { return b ? "true" : "false"; }

void queue_event(SdkCore& core, SdkEvent event) {
  if (!send_event(core.event_sender(), std::move(event))) log::error("sdk_core::vorel::vorel_sdk", "send event error");
}

Status check_stock_trading(const SdkCore& core, const Account& account) {
  return core.check_trading_account(account, Market::Stock, Permission::StockTrading);
}

template <class Body>
Result<PendingReply> send(SdkCore& core, OrderService service, Account account, StockCommon header, Body body) {
  Command<Body> command{std::move(account), std::move(header), std::move(body), 1};
  return core.send(service, command);
}

}  // namespace

StockCommon order_header(const SdkCore& core, std::optional<Oxtp> oxtp, bool is_async) {
  StockCommon header = core.stock_common();
  if (oxtp) header.oxtp = oxtp;
  if (is_async) header.async_flag = 2;
  return header;
}

void apply_user_def_rules(SdkCore& core, models::stock::Order& order, std::string_view label) {
  if (auto invalid = sanitize_user_def_text(order.user_def)) {
    log::warn(kClientTarget, "[" + std::string(label) + "] user_def contains invalid characters: '" + *invalid + "'");
    queue_event(core, SdkEvent::user_def_invalid(*invalid));
  }
  if (auto uncut = truncate_user_def_text(order.user_def)) queue_event(core, SdkEvent::user_def_too_long(*uncut));
}

Result<PendingReply> place_order(SdkCore& core, Account account, models::stock::Order order, bool is_async) {
  log::info(kClientTarget, "[place_order] account=" + text_form(account) + ",order=" + models::stock::debug_text(order) +
                               ", is_async=" + flag(is_async));
  if (Status st = check_stock_trading(core, account); !st) return std::move(st).error();
  apply_user_def_rules(core, order, "place_order");
  if (Status st = models::stock::check_order(order); !st) return std::move(st).error();
  return send(core, OrderService::PlaceOrder, std::move(account), order_header(core, std::nullopt, is_async),
              std::move(order));
}

Result<PendingReply> cancel_order(SdkCore& core, Account account, const models::stock::OrderResult& order,
                                  bool is_async) {
  log::info(kClientTarget, "[cancel_order] order=" + debug_text(order) + ", is_async=" + flag(is_async));
  if (Status st = check_stock_trading(core, account); !st) return std::move(st).error();
  StockCommon header = order_header(core, std::nullopt, is_async);
  auto request = to_cancel_order(order);
  if (!request) return std::move(request).error();
  return send(core, OrderService::CancelOrder, std::move(account), std::move(header), std::move(request).value());
}

Result<PendingReply> modify_price(SdkCore& core, Account account, const models::stock::ModifyPrice& request,
                                  bool is_async) {
  log::info(kClientTarget, "[modify_price] order=" + models::stock::debug_text(request) + ",is_async=" + flag(is_async));
  if (Status st = check_stock_trading(core, account); !st) return std::move(st).error();
  if (Status st = models::stock::check_modify_price(request); !st) return std::move(st).error();
  return send(core, OrderService::ModifyPrice, std::move(account), order_header(core, Oxtp::ModifyPrice, is_async),
              request);
}

Result<PendingReply> modify_quantity(SdkCore& core, Account account, const models::stock::ModifyQuantity& request,
                                     bool is_async) {
  log::info(kClientTarget,
            "[modify_quantity] order=" + models::stock::debug_text(request) + ", is_async=" + flag(is_async));
  if (Status st = check_stock_trading(core, account); !st) return std::move(st).error();
  if (Status st = check_modify_quantity(request.market_type, request.new_quantity); !st) return std::move(st).error();
  return send(core, OrderService::ModifyQuantity, std::move(account),
              order_header(core, Oxtp::ModifyQuantity, is_async), request);
}

Result<nlohmann::json> wait_stock_order_reply(PendingReply pending) { return wait_order_reply(std::move(pending)); }

}  // namespace vorel::stock
