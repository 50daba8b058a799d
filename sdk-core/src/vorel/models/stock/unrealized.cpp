/*
 * Parses unrealized-gain rows through the shared row reader, driven by kUnrealizedReply and
 * UnrealizedData's description, and formats each row with block_text.
 */
#include "vorel/models/stock/unrealized.hpp"

#include <utility>

#include "vorel/models/stock/reply.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::models::stock {

Result<std::vector<UnrealizedData>> parse_unrealized_response(const nlohmann::json& body) {
  return rec::read_reply_rows<UnrealizedData>(body, kUnrealizedReply);
}

std::string text_form(const UnrealizedData& u) { return rec::block_text(u); }

}  // namespace vorel::models::stock
