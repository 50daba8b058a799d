#include "vorel/models/stock/filled.hpp"

#include <utility>

#include "vorel/models/stock/reply.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::models::stock {

Result<FilledData> filled_from_value(const nlohmann::json& value) { return wire::read_record<FilledData>(value); }

Result<std::vector<FilledData>> parse_filled_response(const nlohmann::json& reply) {
  auto envelope = wire::read_record<FilledResponse>(reply);
  // A body that cannot be read is a failure, not an empty history.
  if (!envelope) return json_error_to_parse_error(envelope.error());
  if (!envelope->xbftxfils) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  const nlohmann::json* rows = value_at(*envelope->xbftxfils, "/XBFTXFILS");
  if (!rows || !rows->is_array()) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  return wire::read_rows<FilledData>(*rows);
}

std::string text_form(const FilledData& f) {
  text::MultiLine t("FilledData");
  t.text("date", f.date)
      .text("branch_no", f.branch_no)
      .text("account", f.account)
      .text("order_no", f.order_no)
      .text("stock_no", f.stock_no)
      .member("buy_sell", f.buy_sell)
      .member("order_type", f.order_type)
      .opt_text("seq_no", f.seq_no)
      .text("filled_no", f.filled_no)
      .real("filled_avg_price", f.filled_avg_price)
      .integer("filled_qty", f.filled_qty)
      .real("filled_price", f.filled_price)
      .text("filled_time", f.filled_time)
      .opt_text("user_def", f.user_def);
  return std::move(t).finish();
}

}  // namespace vorel::models::stock
