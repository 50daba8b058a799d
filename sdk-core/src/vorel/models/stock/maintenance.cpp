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

std::string text_form(const MaintenanceData& data) { return rec::block_text(data); }

}  // namespace vorel::models::stock
