#include "vorel/models/futopt/symbol_meta.hpp"

namespace vorel::models::futopt {

Result<std::vector<FutOptSymbolMeta>> parse_future_option_mapping_response(const nlohmann::json& reply) {
  const auto empty = [] { return SdkError::of(SdkError::Kind::EmptyTargetResponseError); };
  if (!reply.is_object()) return empty();
  auto outer = reply.find("NFOMACOMS");
  if (outer == reply.end() || !outer->is_object()) return empty();
  auto inner = outer->find("NFOMACOMS");
  if (inner == outer->end() || inner->is_null()) return empty();
  // Anything else that is not a list fails with the reader's own text.
  auto rows = wire::read_value<std::vector<FutOptSymbolMeta>>(*inner);
  if (!rows) return SdkError::with_err(SdkError::Kind::OtherError, rows.error().text());
  return rows;
}

}  // namespace vorel::models::futopt
