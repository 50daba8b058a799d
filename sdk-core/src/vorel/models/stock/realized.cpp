#include "vorel/models/stock/realized.hpp"

#include <utility>

#include "vorel/models/stock/reply.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::models::stock {

Realized realized_from_inner(RealizedInner row) {
  Realized r;
  r.date = std::move(row.date);
  r.branch_no = std::move(row.comp);
  r.account = std::move(row.sett);
  r.stock_no = std::move(row.symb);
  r.buy_sell = row.losh;
  r.filled_qty = row.opsh;
  r.filled_price = row.oppr;
  r.order_type = row.astr;
  if (!row.xbbopast.empty()) {
    r.realized_profit = row.xbbopast.front().jodo10060.value_or(0);
    r.realized_loss = row.xbbopast.front().joco10060.value_or(0);
  }
  return r;
}

Result<std::vector<Realized>> read_realized_rows(const std::optional<nlohmann::json>& xbbopaccs) {
  if (!xbbopaccs) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  const nlohmann::json* rows = value_at(*xbbopaccs, "/XBBOPACCS/0/XBBOPRNSS/XBBOPRNSS");
  if (!rows) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  auto inner = wire::read_rows<RealizedInner>(*rows);
  if (!inner) return std::move(inner).error();
  std::vector<Realized> out;
  out.reserve(inner->size());
  for (auto& row : inner.value()) out.push_back(realized_from_inner(std::move(row)));
  return out;
}

Result<std::vector<Realized>> parse_realized_response(const nlohmann::json& body) {
  auto envelope = wire::read_record<RealizedResponse>(body);
  if (!envelope) return std::move(envelope).error();
  auto rows = read_realized_rows(envelope->xbbopaccs);
  if (!rows) {
    const SdkError* e = rows.error().sdk_error();
    if (e && e->kind == SdkError::Kind::EmptyTargetResponseError) return std::vector<Realized>{};
  }
  return rows;
}

Result<std::vector<RealizedSummary>> build_realized_summary(const std::optional<nlohmann::json>& xbbopaccs,
                                                            const std::string& start_date,
                                                            const std::string& end_date) {
  auto rows = read_realized_rows(xbbopaccs);
  if (!rows) return std::move(rows).error();
  std::vector<RealizedSummary> groups;
  std::vector<double> amounts;
  for (const auto& row : rows.value()) {
    std::size_t g = 0;
    while (g < groups.size() && !(groups[g].stock_no == row.stock_no && groups[g].buy_sell == row.buy_sell &&
                                  groups[g].order_type == row.order_type))
      ++g;
    if (g == groups.size()) {
      RealizedSummary s;
      s.start_date = start_date;
      s.end_date = end_date;
      s.branch_no = row.branch_no;
      s.account = row.account;
      s.stock_no = row.stock_no;
      s.buy_sell = row.buy_sell;
      s.order_type = row.order_type;
      groups.push_back(std::move(s));
      amounts.push_back(0.0);
    }
    groups[g].filled_qty += row.filled_qty;
    amounts[g] += static_cast<double>(row.filled_qty) * row.filled_price;
    groups[g].realized_profit_and_loss +=
        static_cast<std::int64_t>(row.realized_profit) - static_cast<std::int64_t>(row.realized_loss);
  }
  for (std::size_t g = 0; g < groups.size(); ++g)
    groups[g].filled_avg_price = amounts[g] / static_cast<double>(groups[g].filled_qty);
  return groups;
}

std::string text_form(const Realized& r) {
  text::MultiLine t("Realized");
  t.text("date", r.date)
      .text("branch_no", r.branch_no)
      .text("account", r.account)
      .text("stock_no", r.stock_no)
      .member("buy_sell", r.buy_sell)
      .integer("filled_qty", r.filled_qty)
      .real("filled_price", r.filled_price)
      .member("order_type", r.order_type)
      .integer("realized_profit", r.realized_profit)
      .integer("realized_loss", r.realized_loss);
  return std::move(t).finish();
}

std::string text_form(const RealizedSummary& s) {
  text::MultiLine t("RealizedSummary");
  t.text("start_date", s.start_date)
      .text("end_date", s.end_date)
      .text("branch_no", s.branch_no)
      .text("account", s.account)
      .text("stock_no", s.stock_no)
      .member("buy_sell", s.buy_sell)
      .member("order_type", s.order_type)
      .integer("filled_qty", s.filled_qty)
      .real("filled_avg_price", s.filled_avg_price)
      .integer("realized_profit_and_loss", s.realized_profit_and_loss);
  return std::move(t).finish();
}

}  // namespace vorel::models::stock
