/*
 * Decodes single fills and fill-history rows through FilledData's description. text_form gives the
 * multi-line block form.
 */
#include "vorel/models/stock/filled.hpp"

namespace vorel::models::stock {

Result<FilledData> filled_from_value(const nlohmann::json& value) { return wire::read_record<FilledData>(value); }

Result<std::vector<FilledData>> parse_filled_response(const nlohmann::json& reply) {
  return rec::read_reply_rows<FilledData>(reply, kFilledReply);
}

std::string text_form(const FilledData& fill) { return rec::block_text(fill); }

}  // namespace vorel::models::stock
