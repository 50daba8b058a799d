/*
 * Reads batch-list rows under kBatchListReply's settings. debug_text gives the one-line form for
 * logs and text_form the block form.
 */
#include "vorel/models/stock/batch.hpp"

#include <utility>

namespace vorel::models::stock {

Result<std::vector<BatchResult>> parse_batch_list_response(const nlohmann::json& reply) {
  return rec::read_reply_rows<BatchResult>(reply, kBatchListReply);
}

std::string debug_text(const BatchResult& row) { return rec::line_text(row); }

std::string text_form(const BatchResult& row) { return rec::block_text(row); }

}  // namespace vorel::models::stock
