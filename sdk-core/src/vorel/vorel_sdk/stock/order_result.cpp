#include "vorel/vorel_sdk/stock/order_result.hpp"

#include <chrono>

#include "util/date.hpp"
#include "util/log.hpp"
#include "vorel/methods/stock_query_bodies.hpp"
#include "vorel/models/stock/reply.hpp"
#include "vorel/vorel_sdk/stock/order.hpp"
#include "vorel/vorel_sdk/stock/order_requests.hpp"

namespace vorel::stock {

namespace {

using Clock = std::chrono::steady_clock;

std::string opt_debug(const std::optional<std::string>& v) {
  return v ? "Some(" + text::quoted(*v) + ")" : "None";
}

Status check_stock_trading(const SdkCore& core, const Account& account) {
  return core.check_trading_account(account, Market::Stock, Permission::StockTrading);
}

Result<std::vector<models::stock::OrderResult>> order_results(SdkCore& core, Account account, bool with_detail) {
  log::info(kClientTarget, "[get_order_results] account=" + text_form(account));
  if (Status st = check_stock_trading(core, account); !st) return std::move(st).error();
  auto start = Clock::now();
  Command<methods::OrderResultRequest> command{
      std::move(account), core.stock_common(),
      methods::new_order_result_request(compact_date(today_local()), with_detail), 1};
  auto reply = core.call(WaitingService::OrderResults, command);
  log::info(kClientTarget, "[order_result]: " + duration_text(Clock::now() - start));
  if (!reply) return std::move(reply).error();
  return read_order_list(*reply);
}

}  // namespace

Result<std::vector<models::stock::OrderResult>> read_order_list(const nlohmann::json& reply) {
  const nlohmann::json* rows = models::stock::value_at(reply, "/XBFTXORDS/XBFTXORDS");
  if (!rows) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  auto list = models::stock::order_results_from_value(*rows);
  if (!list) return SdkError::parse_error(list.error().text(), std::nullopt);
  return list;
}

Result<std::vector<models::stock::OrderResult>> get_order_results(SdkCore& core, Account account) {
  return order_results(core, std::move(account), false);
}

Result<std::vector<models::stock::OrderResult>> get_order_results_detail(SdkCore& core, Account account) {
  return order_results(core, std::move(account), true);
}

Result<std::vector<models::stock::OrderResult>> order_history(SdkCore& core, Account account, std::string start_date,
                                                              std::optional<std::string> end_date) {
  log::info(kClientTarget, "[order_history] account=" + text_form(account) + ", date=" + start_date +
                               ", date1=" + opt_debug(end_date));
  if (Status st = check_stock_trading(core, account); !st) return std::move(st).error();
  auto range = normalize_date_range(start_date, end_date);
  if (!range) return std::move(range).error();
  Command<methods::OrderHistoryRequest> command{std::move(account), core.stock_common(),
                                                {*range->start, range->end, 1, 0}, 1};
  auto reply = core.call(WaitingService::OrderHistory, command);
  if (!reply) return std::move(reply).error();
  return read_order_list(*reply);
}

Result<std::vector<models::stock::FilledData>> filled_history(SdkCore& core, Account account,
                                                              std::optional<std::string> start_date,
                                                              std::optional<std::string> end_date) {
  log::info(kClientTarget, "[filled] account=" + text_form(account) + ", date=" + opt_debug(start_date) +
                               ", date1=" + opt_debug(end_date));
  if (Status st = check_stock_trading(core, account); !st) return std::move(st).error();
  auto range = normalize_date_range(start_date, end_date);
  if (!range) return std::move(range).error();
  std::string date = range->start.value_or(compact_date(today_local()));
  log::info("sdk_core::vorel::vorel_sdk::stock::order_result", "[dealt history] date=" + date);
  Command<methods::DealtHistoryRequest> command{std::move(account), core.stock_common(),
                                                {std::move(date), range->end, 0}, 1};
  auto reply = core.call(WaitingService::FilledHistory, command);
  if (!reply) return std::move(reply).error();
  return models::stock::parse_filled_response(*reply);
}

}  // namespace vorel::stock
