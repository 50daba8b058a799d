// Every reply and push reader over any JSON value: each answers with records or an error, and the
// records it hands out print their text forms, never a crash. The input is a whole gateway text (its
// body is read) or a bare JSON value (read as it is).
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "vorel/events/push_routes.hpp"
#include "vorel/incoming_message.hpp"
#include "vorel/models/auth/accounts.hpp"
#include "vorel/models/auth/login_reply.hpp"
#include "vorel/models/calendar.hpp"
#include "vorel/models/condition/detail.hpp"
#include "vorel/models/condition/detail_result.hpp"
#include "vorel/models/condition/response.hpp"
#include "vorel/models/futopt/account/close_record.hpp"
#include "vorel/models/futopt/account/equity.hpp"
#include "vorel/models/futopt/account/hybrid_position.hpp"
#include "vorel/models/futopt/account/position.hpp"
#include "vorel/models/futopt/estimate_margin.hpp"
#include "vorel/models/futopt/filled.hpp"
#include "vorel/models/futopt/order_result.hpp"
#include "vorel/models/futopt/symbol_meta.hpp"
#include "vorel/models/recover.hpp"
#include "vorel/models/stock/bank_remain.hpp"
#include "vorel/models/stock/batch.hpp"
#include "vorel/models/stock/filled.hpp"
#include "vorel/models/stock/inventory.hpp"
#include "vorel/models/stock/maintenance.hpp"
#include "vorel/models/stock/margin_loan_quota.hpp"
#include "vorel/models/stock/order_result.hpp"
#include "vorel/models/stock/realized.hpp"
#include "vorel/models/stock/settlement.hpp"
#include "vorel/models/stock/stock_quote.hpp"
#include "vorel/models/stock/unrealized.hpp"
#include "vorel/models/ta_status.hpp"
#include "vorel/models/utils/json_reader.hpp"
#include "vorel/vorel_sdk/stock/order_result.hpp"

namespace {

using nlohmann::json;

// A record's text form where it has one, as the binding and the log lines print it.
template <class T>
void touch(const T& value) {
  // The requires-expression is checked at compile time, so record types without a text_form
  // compile to nothing and their readers are still exercised; the text is discarded, and only the
  // formatting path runs.
  if constexpr (requires { text_form(value); }) (void)text_form(value);
}
// Each element is touched in turn, so vectors of vectors of records reach the element overload
// too.
template <class T>
void touch(const std::vector<T>& values) {
  for (const auto& v : values) touch(v);
}
template <class A, class B>
void touch(const std::pair<A, B>& value) {
  touch(value.second);
}
// An error result is skipped; only a held value goes on to be formatted.
template <class T>
void touch(const vorel::Result<T>& result) {
  if (result) touch(result.value());
}

// Every reader is given the same value whatever the others returned, so one input reaches readers
// built for quite different replies.
void read_all(const json& v) {
  namespace stock = vorel::models::stock;
  namespace futopt = vorel::models::futopt;
  namespace models = vorel::models;

  touch(vorel::read_calendar(v));
  touch(vorel::read_ta_status(v));
  // Two-step readers: the parse step runs only when the typed read succeeded, and it takes the
  // read record by move.
  if (auto r = models::read_recover_response(v)) touch(models::parse_recover_response(std::move(*r)));
  // Both account views are built from the one reply that was read.
  if (auto r = models::read_account_response(v)) {
    touch(models::accounts_from_reply(*r));
    touch(models::dma_accounts_from_reply(*r));
  }

  touch(futopt::parse_futopt_order_result(v));
  touch(futopt::parse_futopt_batch_order_results(v));
  touch(futopt::parse_estimate_margin_response(v));
  touch(futopt::parse_single_position_response(v));
  touch(futopt::parse_equity_response(v));
  touch(futopt::parse_hybrid_position_response(v));
  touch(futopt::parse_close_record_response(v));
  touch(futopt::parse_future_option_mapping_response(v));
  touch(futopt::futopt_filled_from_value(v));
  touch(futopt::parse_futopt_filled_list(v));

  touch(stock::order_result_from_value(v));
  touch(stock::order_results_from_value(v));
  touch(stock::parse_order_result(v));
  touch(stock::parse_batch_order_results(v));
  touch(vorel::stock::read_order_list(v));
  touch(stock::parse_margin_quota_response(v));
  touch(stock::parse_daytrade_stock_info_response(v));
  touch(stock::parse_unrealized_response(v));
  touch(stock::parse_symbol_quote_response(v));
  touch(stock::parse_symbol_snapshot_response(v));
  touch(stock::parse_inventory_response(v));
  touch(stock::parse_batch_list_response(v));
  touch(stock::parse_realized_response(v));
  touch(stock::filled_from_value(v));
  touch(stock::parse_filled_response(v));
  touch(stock::settlement_from_value(v));
  // The settlement parser takes a typed record, so it is reached only when read_record accepts the
  // value as a SettlementResponse.
  if (auto r = vorel::wire::read_record<stock::SettlementResponse>(v)) touch(stock::parse_settlement_response(*r));
  // Only the xpxfiast member is passed on, with two fixed string arguments that stay the same on
  // every run.
  if (auto r = vorel::wire::read_record<stock::MaintenanceNewResponse>(v))
    touch(stock::parse_maintenance_response(r->xpxfiast, "9809999", "6460"));
  touch(stock::parse_bank_remain_response(v));

  namespace condition = vorel::models::condition;
  // The unwrap step runs only on a result that read_condition_result accepted.
  if (auto r = condition::read_condition_result(v)) touch(condition::unwrap_condition_result(*r));
  touch(condition::read_cancel_result(v));
  touch(condition::read_reply(v));
  touch(condition::read_condition_details(v));
  if (auto r = condition::read_condition_detail_result(v)) touch(condition::unwrap_condition_detail_result(*r));

  // Each push route is tried in turn; a route that decodes the value yields a variant, and the
  // generic lambda formats whichever alternative it holds, instantiating touch for every record
  // type the variant can carry.
  for (const vorel::PushRoute& route : vorel::kPushRoutes)
    if (auto pushed = route.decode(v)) std::visit([](const auto& record) { touch(record); }, pushed->record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The bytes are only viewed as text, not copied; the view carries the size, so no terminator is
  // needed.
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vorel::IncomingMessage message = vorel::parse_incoming_message(text);
  // The body is read only when parsing the gateway text reports no error.
  if (!message.error) read_all(message.body);
  // With no callback and exceptions disabled, malformed JSON yields a discarded value instead of
  // throwing.
  json bare = json::parse(text, nullptr, false);
  // Both passes run on every input, so bytes that are both a valid gateway text and valid JSON
  // feed the readers twice, once with the body and once with the whole value.
  if (!bare.is_discarded()) read_all(bare);
  return 0;
}
