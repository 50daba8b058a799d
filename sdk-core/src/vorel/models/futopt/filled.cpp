#include "vorel/models/futopt/filled.hpp"

#include "vorel/models/stock/reply.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::models::futopt {
namespace {

std::string opt_strike(const std::optional<double>& v) { return v ? text::float_short(*v) : "None"; }

template <class E>
std::string opt_member(const std::optional<E>& v) {
  return v ? std::string(member_name(*v)) : std::string("None");
}

}  // namespace

Result<FutOptFilledData> futopt_filled_from_value(const nlohmann::json& value) {
  return wire::read_record<FutOptFilledData>(value);
}

Result<std::vector<FutOptFilledData>> parse_futopt_filled_list(const nlohmann::json& reply) {
  auto envelope = wire::read_record<FilledDataResponse>(reply);
  // A body that cannot be read is a failure, not an empty history.
  if (!envelope) return SdkError::parse_error(envelope.error().text(), std::nullopt);
  if (!envelope->xbftxfils) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  const nlohmann::json* rows = stock::value_at(*envelope->xbftxfils, "/XBFTXFILS");
  if (!rows) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  // A list that is there but is no array fails like a bad fill.
  return wire::read_rows<FutOptFilledData>(*rows);
}

std::string futopt_filled_text(const FutOptFilledData& f) {
  text::OneLine t("FutOptFilledData");
  t.text("date", f.date)
      .text("branch_no", f.branch_no)
      .text("account", f.account)
      .text("order_no", f.order_no)
      .text("symbol", f.symbol)
      .member("buy_sell", f.buy_sell)
      .member("order_type", f.order_type)
      .bare_opt_text("seq_no", f.seq_no)
      .bare_opt_text("user_def", f.user_def)
      .text("filled_no", f.filled_no)
      .real("filled_avg_price", f.filled_avg_price)
      .integer("filled_lot", f.filled_lot)
      .real("filled_price", f.filled_price)
      .text("filled_time", f.filled_time)
      .bare_opt_text("expiry_date", f.expiry_date)
      .raw("strike_price", opt_strike(f.strike_price))
      .raw("call_put", opt_member(f.call_put))
      .bare_opt_text("symbol_leg2", f.symbol_leg2)
      .bare_opt_text("expiry_date_leg2", f.expiry_date_leg2)
      .raw("strike_price_leg2", opt_strike(f.strike_price_leg2))
      .raw("call_put_leg2", opt_member(f.call_put_leg2))
      .raw("buy_sell_leg2", opt_member(f.buy_sell_leg2));
  return t.finish();
}

}  // namespace vorel::models::futopt
