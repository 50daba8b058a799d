#include "vorel/models/stock/settlement.hpp"

#include <utility>

#include "vorel/models/stock/reply.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::models::stock {
namespace {

// Two's-complement sums, as the gateway's own figures are: no overflow is reported.
std::int64_t wrap_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t wrap_sub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

SdkError empty_target() { return SdkError::of(SdkError::Kind::EmptyTargetResponseError); }

std::string account_text(const AccountRes& a) {
  text::MultiLine t("AccountRes");
  t.text("branch_no", a.branch_no).text("account", a.account);
  return std::move(t).finish();
}

}  // namespace

Status read_settlement_values(const nlohmann::json& v, std::optional<std::vector<SettlementValue>>& out) {
  out.reset();
  if (v.is_null()) return {};
  auto wrapper = wire::read_record<SettlementValueWrapper>(v);
  if (!wrapper) return std::move(wrapper).error();
  out = std::move(wrapper->xbbopldrs);
  return {};
}

Settlement settlement_from_hidden(SettlementHidden row) {
  Settlement s;
  s.date = std::move(row.date);
  if (!row.values || row.values->empty()) return s;
  SettlementValue& v = row.values->front();
  s.settlement_date = std::move(v.setd);
  s.currency = std::move(v.curr);
  s.buy_value = v.cror1;
  s.buy_fee = v.crtx10;
  s.buy_tax = v.crtx20;
  s.sell_value = v.dbor1;
  s.sell_fee = v.crmx10;
  s.sell_settlement = v.dbor1000;
  s.sell_tax = v.crmx20;
  if (v.cror1000) s.buy_settlement = wrap_sub(0, *v.cror1000);
  s.total_bs_value = wrap_add(v.cror1.value_or(0), v.dbor1.value_or(0));
  s.total_fee = wrap_add(v.crtx10.value_or(0), v.crmx10.value_or(0));
  s.total_tax = wrap_add(v.crtx20.value_or(0), v.crmx20.value_or(0));
  s.total_settlement_amount = wrap_sub(v.dbor1000.value_or(0), v.cror1000.value_or(0));
  return s;
}

Result<Settlement> settlement_from_value(const nlohmann::json& value) {
  auto hidden = wire::read_record<SettlementHidden>(value);
  if (!hidden) return std::move(hidden).error();
  return settlement_from_hidden(std::move(hidden.value()));
}

Result<SettlementData> parse_settlement_response(const SettlementResponse& response) {
  if (!response.xbbopaccs) return empty_target();
  const nlohmann::json& block = *response.xbbopaccs;
  const nlohmann::json* ptid = value_at(block, "/ptid");
  if (!ptid || !ptid->is_string()) return empty_target();
  const nlohmann::json* comp = value_at(block, "/comp");
  std::int64_t branch = 0;
  if (!comp || !wire::read_i64(*comp, branch)) return empty_target();
  const nlohmann::json* days = value_at(block, "/XBBOPACCS");
  if (!days || !days->is_array()) return empty_target();

  std::vector<Settlement> details;
  details.reserve(days->size());
  for (const auto& day : *days) {
    auto s = settlement_from_value(day);
    if (!s) return json_error_to_parse_error(s.error());
    details.push_back(std::move(s.value()));
  }
  SettlementData data;
  data.account.branch_no = std::to_string(branch);
  data.account.account = ptid->get<std::string>();
  data.details = std::move(details);
  return data;
}

std::string text_form(const Settlement& s) {
  text::MultiLine t("Settlement");
  t.text("date", s.date)
      .opt_text("settlement_date", s.settlement_date)
      .opt_integer("buy_value", s.buy_value)
      .opt_integer("buy_fee", s.buy_fee)
      .opt_integer("buy_settlement", s.buy_settlement)
      .opt_integer("buy_tax", s.buy_tax)
      .opt_integer("sell_value", s.sell_value)
      .opt_integer("sell_fee", s.sell_fee)
      .opt_integer("sell_settlement", s.sell_settlement)
      .opt_integer("sell_tax", s.sell_tax)
      .opt_integer("total_bs_value", s.total_bs_value)
      .opt_integer("total_fee", s.total_fee)
      .opt_integer("total_tax", s.total_tax)
      .opt_integer("total_settlement_amount", s.total_settlement_amount)
      .opt_text("currency", s.currency);
  return std::move(t).finish();
}

std::string text_form(const SettlementData& d) {
  text::MultiLine t("SettlementData");
  t.raw("account", account_text(d.account));
  if (d.details) {
    std::vector<std::string> rows;
    rows.reserve(d.details->size());
    for (const auto& s : *d.details) rows.push_back(text_form(s));
    t.raw("details", text::list_text(rows));
  } else {
    t.raw("details", "None");
  }
  return std::move(t).finish();
}

}  // namespace vorel::models::stock
