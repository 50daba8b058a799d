#include "vorel/models/stock/unrealized.hpp"

#include <utility>

#include "vorel/models/stock/reply.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::models::stock {

Result<std::vector<UnrealizedData>> parse_unrealized_response(const nlohmann::json& body) {
  auto envelope = wire::read_record<UnrealizedResponse>(body);
  if (!envelope) return std::move(envelope).error();
  if (!envelope->xbbasldrs) return std::vector<UnrealizedData>{};
  const nlohmann::json* rows = value_at(*envelope->xbbasldrs, "/XBBASLDRS/0/XBBASSETS/XBBASSETS");
  if (!rows) return std::vector<UnrealizedData>{};
  return wire::read_rows<UnrealizedData>(*rows);
}

std::string text_form(const UnrealizedData& u) {
  text::MultiLine t("UnrealizedData");
  t.text("date", u.date)
      .text("branch_no", u.branch_no)
      .text("account", u.account)
      .text("stock_no", u.stock_no)
      .member("buy_sell", u.buy_sell)
      .member("order_type", u.order_type)
      .real("cost_price", u.cost_price)
      .integer("tradable_qty", u.tradable_qty)
      .integer("today_qty", u.today_qty)
      .integer("unrealized_profit", u.unrealized_profit)
      .integer("unrealized_loss", u.unrealized_loss);
  return std::move(t).finish();
}

}  // namespace vorel::models::stock
