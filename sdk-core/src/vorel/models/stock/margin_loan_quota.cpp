/*
 * Turns a quota reply into one margin and short-sale record or one day-trade record. Both parsers
 * call rows_of_kind on the same row list, which reads each row's integer kind from "ggno" and
 * decodes only the rows its predicate accepts: kind 3 for margin, any other kind for day trade.
 * The margin parser keeps the first accepted row; the day-trade parser keeps the first and fills
 * its still-empty figures from the second.
 */
#include "vorel/models/stock/margin_loan_quota.hpp"

#include <functional>
#include <utility>
#include <vector>

#include "vorel/models/stock/reply.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::models::stock {
namespace {

// Both predicates test this one constant, so the two parsers split the rows between them with no
// row taken by both.
constexpr std::int64_t kMarginKind = 3;

// Decodes every row whose kind `wanted` accepts, in reply order; rows of the other kind are skipped
// once their kind has been read.
template <class R>
Result<std::vector<R>> rows_of_kind(const nlohmann::json& reply, bool (*wanted)(std::int64_t)) {
  // Only the first entry of "XBIFSINSS" is searched; rows under any later entry are never seen.
  const nlohmann::json* rows = value_at(reply, "/XBIFSINSS/XBIFSINSS/0/XPIGAUGES/XPIGAUGES");
  // A missing or non-array list is EmptyTargetResponseError, kept apart from EmptyDataError, which
  // the callers return for a list with no row of the wanted kind.
  if (!rows || !rows->is_array()) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  std::vector<R> out;
  for (const auto& row : *rows) {
    const nlohmann::json* ggno = row.is_object() ? value_at(row, "/ggno") : nullptr;
    std::int64_t kind = 0;
    // Every row, even one of the kind being skipped, needs an object with an integer "ggno"; a
    // single bad row fails both queries.
    if (!ggno || !wire::read_i64(*ggno, kind))
      return SdkError::with_err(SdkError::Kind::OtherError, "quota row has no integer kind");
    if (!wanted(kind)) continue;
    auto record = wire::read_record<R>(row);
    // A row that fails to decode is OtherError carrying the decoding text, not ResponseParseError.
    if (!record) return SdkError::with_err(SdkError::Kind::OtherError, record.error().text());
    out.push_back(std::move(record.value()));
  }
  return out;
}

template <class T>
void fill_from(std::optional<T>& mine, const std::optional<T>& other) {
  // Fills only an empty member: a first-row 0 stays 0, while an empty first-row value with 5 in
  // the second becomes 5.
  if (!mine) mine = other;
}

}  // namespace

Status value_to_json_text(const nlohmann::json& v, std::optional<std::string>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  // The replace handler turns invalid UTF-8 in a string into replacement characters instead of
  // throwing during dump.
  out = v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return {};
}

Result<MarginShortQuota> parse_margin_quota_response(const nlohmann::json& reply) {
  auto rows = rows_of_kind<MarginShortQuota>(reply, [](std::int64_t k) { return k == kMarginKind; });
  if (!rows) return std::move(rows).error();
  if (rows->empty()) return SdkError::of(SdkError::Kind::EmptyDataError);
  return std::move(rows->front());
}

Result<DayTradeStockInfo> parse_daytrade_stock_info_response(const nlohmann::json& reply) {
  auto rows = rows_of_kind<DayTradeStockInfo>(reply, [](std::int64_t k) { return k != kMarginKind; });
  if (!rows) return std::move(rows).error();
  if (rows->empty()) return SdkError::of(SdkError::Kind::EmptyDataError);
  DayTradeStockInfo a = std::move(rows->front());
  // A third or later day-trade row is never consulted.
  if (rows->size() >= 2) {
    // The symbol and date stay the first row's; the figures fill in from the second.
    const DayTradeStockInfo& b = (*rows)[1];
    fill_from(a.daytrade_orig_quota, b.daytrade_orig_quota);
    fill_from(a.daytrade_tradable_quota, b.daytrade_tradable_quota);
    fill_from(a.precollect_single, b.precollect_single);
    fill_from(a.precollect_accumulate, b.precollect_accumulate);
    fill_from(a.status, b.status);
    fill_from(a.disposition_status, b.disposition_status);
  }
  return a;
}

std::string text_form(const MarginShortQuota& q) { return rec::block_text(q); }

std::string text_form(const DayTradeStockInfo& d) { return rec::block_text(d); }

}  // namespace vorel::models::stock
