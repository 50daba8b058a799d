/*
 * Reads realized-gain rows and folds them into per-group summaries. Each row is decoded as
 * RealizedInner, whose finish step copies profit and loss from its first "XBBOPAST" entry.
 * read_realized_rows starts from an already extracted "XBBOPACCS" value, while
 * parse_realized_response starts from the whole reply body. build_realized_summary reads rows
 * through read_realized_rows and groups them by symbol, side and order type.
 */
#include "vorel/models/stock/realized.hpp"

#include <utility>

#include "vorel/models/stock/reply.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::models::stock {

void RealizedInner::finish() {
  if (xbbopast.empty()) return;
  // Entries after the first are ignored, and a key missing from the first entry gives 0.
  realized_profit = xbbopast.front().jodo10060.value_or(0);
  realized_loss = xbbopast.front().joco10060.value_or(0);
}

Result<std::vector<Realized>> read_realized_rows(const std::optional<nlohmann::json>& xbbopaccs) {
  // An absent value fails here, while parse_realized_response treats missing rows as an empty
  // list.
  if (!xbbopaccs) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  return rec::read_reply_rows<Realized>(*xbbopaccs, kRealizedRows, wire::read_finished<RealizedInner>);
}

Result<std::vector<Realized>> parse_realized_response(const nlohmann::json& body) {
  return rec::read_reply_rows<Realized>(body, kRealizedReply, wire::read_finished<RealizedInner>);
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
    // Linear search over the groups built so far, which keeps them in first-appearance order.
    while (g < groups.size() && !(groups[g].stock_no == row.stock_no && groups[g].buy_sell == row.buy_sell &&
                                  groups[g].order_type == row.order_type))
      ++g;
    // branch_no and account come from a group's first row; differing values in its later rows are
    // not kept.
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
    // The money sum sits in a parallel vector; rows of 100 at 10.0 and 300 at 12.0 give 4600 over
    // 400, an average of 11.5.
    amounts[g] += static_cast<double>(row.filled_qty) * row.filled_price;
    // Both are widened to 64 bits before subtracting, so the difference cannot overflow 32 bits;
    // profit 500 and loss 200 add 300.
    groups[g].realized_profit_and_loss +=
        static_cast<std::int64_t>(row.realized_profit) - static_cast<std::int64_t>(row.realized_loss);
  }
  // Divided only after every row is summed, so each average covers the group's full quantity.
  for (std::size_t g = 0; g < groups.size(); ++g)
    groups[g].filled_avg_price = amounts[g] / static_cast<double>(groups[g].filled_qty);
  return groups;
}

std::string text_form(const Realized& r) { return rec::block_text(r); }

std::string text_form(const RealizedSummary& s) { return rec::block_text(s); }

}  // namespace vorel::models::stock
