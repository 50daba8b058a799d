#include "vorel/models/stock/batch.hpp"

#include <utility>

#include "vorel/models/stock/reply.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::models::stock {

Result<std::vector<BatchResult>> parse_batch_list_response(const nlohmann::json& reply) {
  const nlohmann::json* rows = value_at(reply, "/XBFTXORDS/XBFTXORDS");
  if (!rows) return std::vector<BatchResult>{};
  return wire::read_rows<BatchResult>(*rows);
}

std::string debug_text(const BatchResult& row) {
  text::OneLine line("BatchResult");
  line.integer("function_type", row.function_type)
      .text("date", row.date)
      .text("branch_no", row.branch_no)
      .text("account", row.account)
      .text("batch_seq_no", row.batch_seq_no);
  return std::move(line).finish();
}

std::string text_form(const BatchResult& row) {
  text::MultiLine t("BatchResult");
  t.integer("function_type", row.function_type)
      .text("date", row.date)
      .text("branch_no", row.branch_no)
      .text("account", row.account)
      .text("batch_seq_no", row.batch_seq_no);
  return std::move(t).finish();
}

}  // namespace vorel::models::stock
