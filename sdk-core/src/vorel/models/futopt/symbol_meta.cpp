/*
 * Reads product-list rows through the shared account-row reader, using kFutOptMappingReply's
 * pointer and fault rules.
 */
#include "vorel/models/futopt/symbol_meta.hpp"

namespace vorel::models::futopt {

Result<std::vector<FutOptSymbolMeta>> parse_future_option_mapping_response(const nlohmann::json& reply) {
  return read_account_rows<FutOptSymbolMeta>(reply, kFutOptMappingReply, wire::read_record<FutOptSymbolMeta>);
}

}  // namespace vorel::models::futopt
