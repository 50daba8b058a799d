/*
 * Turns the settlement reply into SettlementData. parse_settlement_response checks the account
 * block for ptid, comp and the day-row array. It then decodes each day through
 * settlement_from_value and fails the whole reply on the first bad day. Each day is read as
 * SettlementHidden, whose XBBOPLDRS member goes through read_settlement_values.
 * SettlementHidden::finish copies the first value row into the public fields and derives the
 * totals.
 */
#include "vorel/models/stock/settlement.hpp"

#include <utility>

#include "vorel/models/stock/reply.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::models::stock {
namespace {

// Two's-complement sums, as the gateway's own figures are: no overflow is reported.
std::int64_t wrap_add(std::int64_t a, std::int64_t b) {
  // Unsigned addition wraps modulo 2^64 instead of overflowing a signed value: INT64_MAX + 1 gives
  // INT64_MIN.
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t wrap_sub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

SdkError empty_target() { return SdkError::of(SdkError::Kind::EmptyTargetResponseError); }

}  // namespace

Status read_settlement_values(const nlohmann::json& v, std::optional<std::vector<SettlementValue>>& out) {
  // Cleared first so a null member leaves no rows behind.
  out.reset();
  if (v.is_null()) return {};
  auto wrapper = wire::read_record<SettlementValueWrapper>(v);
  if (!wrapper) return std::move(wrapper).error();
  out = std::move(wrapper->xbbopldrs);
  return {};
}

void SettlementHidden::finish() {
  // Without a first value row every amount and total stays absent; later rows are ignored.
  if (!values || values->empty()) return;
  SettlementValue& v = values->front();
  settlement_date = std::move(v.setd);
  currency = std::move(v.curr);
  buy_value = v.cror1;
  buy_fee = v.crtx10;
  buy_tax = v.crtx20;
  sell_value = v.dbor1;
  sell_fee = v.crmx10;
  sell_settlement = v.dbor1000;
  sell_tax = v.crmx20;
  // The sent buy settlement is negated, so 1500 becomes -1500.
  if (v.cror1000) buy_settlement = wrap_sub(0, *v.cror1000);
  // Once a value row exists the totals are always set, a missing part counting as 0: cror1 100
  // with no dbor1 gives 100.
  total_bs_value = wrap_add(v.cror1.value_or(0), v.dbor1.value_or(0));
  total_fee = wrap_add(v.crtx10.value_or(0), v.crmx10.value_or(0));
  total_tax = wrap_add(v.crtx20.value_or(0), v.crmx20.value_or(0));
  // Uses the sent cror1000, not the negated field: dbor1000 300 and cror1000 1000 give -700.
  total_settlement_amount = wrap_sub(v.dbor1000.value_or(0), v.cror1000.value_or(0));
}

Result<Settlement> settlement_from_value(const nlohmann::json& value) {
  return wire::read_finished<SettlementHidden>(value);
}

Result<SettlementData> parse_settlement_response(const SettlementResponse& response) {
  if (!response.xbbopaccs) return empty_target();
  const nlohmann::json& block = *response.xbbopaccs;
  const nlohmann::json* ptid = value_at(block, "/ptid");
  if (!ptid || !ptid->is_string()) return empty_target();
  const nlohmann::json* comp = value_at(block, "/comp");
  std::int64_t branch = 0;
  // comp must be an integer; it is kept as its decimal text in branch_no.
  if (!comp || !wire::read_i64(*comp, branch)) return empty_target();
  const nlohmann::json* days = value_at(block, "/XBBOPACCS");
  if (!days || !days->is_array()) return empty_target();

  std::vector<Settlement> details;
  details.reserve(days->size());
  for (const auto& day : *days) {
    auto s = settlement_from_value(day);
    // A day that fails to decode turns the whole reply into a parse error; no partial list is
    // returned.
    if (!s) return json_error_to_parse_error(s.error());
    details.push_back(std::move(s.value()));
  }
  SettlementData data;
  data.account.branch_no = std::to_string(branch);
  data.account.account = ptid->get<std::string>();
  data.details = std::move(details);
  return data;
}

std::string text_form(const Settlement& settlement) { return rec::block_text(settlement); }
std::string text_form(const SettlementData& data) { return rec::block_text(data); }

}  // namespace vorel::models::stock
