#include "vorel/models/stock/maintenance.hpp"

#include <ctime>
#include <utility>

#include "vorel/models/stock/reply.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::models::stock {
namespace {

SdkError format_error() { return SdkError::of(SdkError::Kind::MaintenanceDataFormatError); }

bool has_summary(const nlohmann::json& body) {
  if (body.is_object()) {
    for (const char* key : {"dbor", "cror", "dbpr", "dbba", "crpr", "scrn"})
      if (body.contains(key)) return true;
    return false;
  }
  // An array is read by position; a text, number or boolean body was sent but is no summary: an error.
  return !body.empty();
}

std::string local_today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[16];
  const std::size_t n = std::strftime(buf, sizeof buf, "%Y%m%d", &local);
  return std::string(buf, n);
}

std::string summary_text(const MaintenanceSummary& s) {
  text::MultiLine t("MaintenanceSummary");
  t.integer("margin_value", s.margin_value)
      .integer("shortsell_value", s.shortsell_value)
      .opt_integer("shortsell_margin", s.shortsell_margin)
      .opt_integer("collateral", s.collateral)
      .integer("margin_loan_amt", s.margin_loan_amt)
      .real("maintenance_ratio", s.maintenance_ratio);
  return std::move(t).finish();
}

std::string detail_text(const MaintenanceDetail& d) {
  text::MultiLine t("MaintenanceDetail");
  t.text("stock_no", d.stock_no)
      .text("order_no", d.order_no)
      .opt_member("order_type", d.order_type)
      .opt_integer("quantity", d.quantity)
      .opt_real("price", d.price)
      .opt_real("cost_price", d.cost_price)
      .opt_integer("shortsell_margin", d.shortsell_margin)
      .opt_real("collateral", d.collateral)
      .opt_integer("margin_loan_amt", d.margin_loan_amt)
      .opt_real("maintenance_ratio", d.maintenance_ratio)
      .opt_real("collateral_interest", d.collateral_interest)
      .opt_real("margin_interest", d.margin_interest)
      .opt_real("shortsell_interest", d.shortsell_interest);
  return std::move(t).finish();
}

}  // namespace

Result<MaintenanceData> parse_maintenance_response(const std::optional<nlohmann::json>& body,
                                                   std::string default_account, std::string default_branch) {
  if (!body) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  MaintenanceData data;

  if (const nlohmann::json* scvd = value_at(*body, "/scvd")) {
    if (!scvd->is_string()) return format_error();
    data.date = scvd->get<std::string>();
  } else {
    data.date = local_today();
  }
  if (const nlohmann::json* ptid = value_at(*body, "/ptid")) {
    if (!ptid->is_string()) return format_error();
    data.account = ptid->get<std::string>();
  } else {
    data.account = std::move(default_account);
  }
  if (const nlohmann::json* comp = value_at(*body, "/comp")) {
    std::int64_t branch = 0;
    if (!wire::read_i64(*comp, branch)) return format_error();
    data.branch_no = std::to_string(branch);
  } else {
    data.branch_no = std::move(default_branch);
  }
  if (const nlohmann::json* rows = value_at(*body, "/XPXFSINSS/XPXFSINSS")) {
    auto details = wire::read_rows<MaintenanceDetail>(*rows);
    if (!details) return std::move(details).error();
    data.maintenance_detail = std::move(details.value());
  }
  // The summary's keys stand at the top of the body. Zeros stand only for a summary that was not sent;
  // one that was sent but cannot be read is an error, never reported as zeros.
  if (has_summary(*body)) {
    auto summary = wire::read_record<MaintenanceSummary>(*body);
    if (!summary) return json_error_to_parse_error(summary.error());
    data.maintenance_summary = std::move(summary.value());
  }
  return data;
}

std::string text_form(const MaintenanceData& d) {
  text::MultiLine t("MaintenanceData");
  t.text("date", d.date).text("branch_no", d.branch_no).text("account", d.account);
  t.raw("maintenance_summary", summary_text(d.maintenance_summary));
  std::vector<std::string> rows;
  rows.reserve(d.maintenance_detail.size());
  for (const auto& row : d.maintenance_detail) rows.push_back(detail_text(row));
  t.raw("maintenance_detail", text::list_text(rows));
  return std::move(t).finish();
}

}  // namespace vorel::models::stock
