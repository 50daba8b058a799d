/*
 * Runs the stock order queries through constant Query descriptors. Each descriptor names its entry
 * log text, the permission it needs, the waiting service, how the command is built from the
 * account and arguments, and how the reply is read. The public functions only move their arguments
 * into the matching descriptor's call. Today's results and the order history both read their
 * replies with read_order_list. The fill history has its own parser.
 */
#include "vorel/vorel_sdk/stock/order_result.hpp"

#include "util/date.hpp"
#include "util/log.hpp"
#include "vorel/methods/date_checks.hpp"
#include "vorel/methods/stock_query_bodies.hpp"
#include "vorel/models/stock/reply.hpp"
#include "vorel/vorel_sdk/operation.hpp"
#include "vorel/vorel_sdk/stock/order.hpp"

namespace vorel::stock {

namespace {

namespace ms = models::stock;
using OrderList = std::vector<ms::OrderResult>;
using Date = std::optional<std::string>;

// Renders an optional in the Some(...)/None form the entry lines use, with the value quoted.
std::string opt_debug(const Date& v) { return v ? "Some(" + text::quoted(*v) + ")" : "None"; }

// Adapts read_order_list to the two-argument read signature a Query expects; the account is
// ignored.
Result<OrderList> read_orders(const nlohmann::json& reply, const Account&) { return read_order_list(reply); }

// WithDetail is fixed into the request at compile time. The false instance serves
// get_order_results and the true instance serves get_order_results_detail.
template <bool WithDetail>
const Query<methods::OrderResultRequest, OrderList> kOrderResults{
    .entry = [](const Account& a) { return "[get_order_results] account=" + text_form(a); },
    .entry_line = {},
    .permission = Permission::StockTrading,
    .service = WaitingService::OrderResults,
    .command = [](SdkCore& core, const Account& a) -> Result<Command<methods::OrderResultRequest>> {
      // Today's date comes from the local clock in compact form. The quote and snapshot look-ups
      // use the UTC clock instead.
      return account_command(core, a, methods::new_order_result_request(compact_date(today_local()), WithDetail));
    },
    .elapsed = "[order_result]: ",
    .read = read_orders,
};

const Query<methods::OrderHistoryRequest, OrderList, std::string, Date> kOrderHistory{
    .entry =
        [](const Account& a, const std::string& start, const Date& end) {
          return "[order_history] account=" + text_form(a) + ", date=" + start + ", date1=" + opt_debug(end);
        },
    .entry_line = {},
    .permission = Permission::StockTrading,
    .service = WaitingService::OrderHistory,
    .command = [](SdkCore& core, const Account& a, std::string& start,
                  Date& end) -> Result<Command<methods::OrderHistoryRequest>> {
      // normalize_date_range may refuse the range. Its error is returned before any command is
      // built.
      auto range = normalize_date_range(start, end);
      if (!range) return std::move(range).error();
      return account_command(core, a, methods::OrderHistoryRequest{*range->start, range->end});
    },
    .elapsed = {},
    .read = read_orders,
};

const Query<methods::DealtHistoryRequest, std::vector<ms::FilledData>, Date, Date> kFilledHistory{
    .entry =
        [](const Account& a, const Date& start, const Date& end) {
          return "[filled] account=" + text_form(a) + ", date=" + opt_debug(start) + ", date1=" + opt_debug(end);
        },
    .entry_line = {},
    .permission = Permission::StockTrading,
    .service = WaitingService::FilledHistory,
    .command = [](SdkCore& core, const Account& a, Date& start,
                  Date& end) -> Result<Command<methods::DealtHistoryRequest>> {
      auto range = normalize_date_range(start, end);
      if (!range) return std::move(range).error();
      // When normalizing leaves no start, the fill query defaults to today's local date. The end
      // may stay empty.
      std::string date = range->start.value_or(compact_date(today_local()));
      // Logs the date actually sent, after any default was applied.
      log::info("sdk_core::vorel::vorel_sdk::stock::order_result", "[dealt history] date=" + date);
      return account_command(core, a, methods::DealtHistoryRequest{std::move(date), range->end});
    },
    .elapsed = {},
    .read = [](const nlohmann::json& reply, const Account&) { return ms::parse_filled_response(reply); },
};

}  // namespace

Result<OrderList> read_order_list(const nlohmann::json& reply) {
  // The rows are nested under the same key twice.
  const nlohmann::json* rows = ms::value_at(reply, "/XBFTXORDS/XBFTXORDS");
  // A reply without that path is kept apart from one whose rows fail to decode. The latter becomes
  // a parse error carrying the decoder's text.
  if (!rows) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  auto list = ms::order_results_from_value(*rows);
  if (!list) return SdkError::parse_error(list.error().text(), std::nullopt);
  return list;
}

Result<OrderList> get_order_results(SdkCore& core, Account account) {
  // The plain instance, sending WithDetail false.
  return kOrderResults<false>(core, std::move(account));
}

Result<OrderList> get_order_results_detail(SdkCore& core, Account account) {
  return kOrderResults<true>(core, std::move(account));
}

Result<OrderList> order_history(SdkCore& core, Account account, std::string start_date, Date end_date) {
  return kOrderHistory(core, std::move(account), std::move(start_date), std::move(end_date));
}

Result<std::vector<ms::FilledData>> filled_history(SdkCore& core, Account account, Date start_date, Date end_date) {
  return kFilledHistory(core, std::move(account), std::move(start_date), std::move(end_date));
}

}  // namespace vorel::stock
