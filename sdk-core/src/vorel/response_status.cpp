/*
 * Decides whether an awaited reply passes. A batch-order reply that carries its result list goes
 * through, and so does a reply without a TAStatus block; otherwise the block is read and judged.
 */
#include "vorel/response_status.hpp"

#include "vorel/models/ta_status.hpp"

namespace vorel {

namespace {

// Present means the pointer resolves, whatever the value there (null included).
const nlohmann::json* member(const nlohmann::json& v, const char* key) {
  if (!v.is_object()) return nullptr;
  auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
}

bool is_batch_order_reply(const nlohmann::json& reply) {
  const nlohmann::json* system = member(reply, "TASystem");
  const nlohmann::json* oprn = system ? member(*system, "oprn") : nullptr;
  return oprn && oprn->is_string() && oprn->get_ref<const std::string&>() == "BatXBFTXOrd" &&
         member(reply, "XBFTXORDS") != nullptr;
}

}  // namespace

Result<nlohmann::json> check_response_status(nlohmann::json reply) {
  // This is checked first, so a batch whose status block reports an error still returns its
  // per-order results.
  if (is_batch_order_reply(reply)) return reply;
  const nlohmann::json* block = member(reply, "TAStatus");
  if (!block) return reply;
  auto status = read_ta_status(*block);
  // An unreadable block becomes a parse error carrying the reader's text.
  if (!status.ok()) return SdkError::parse_error(status.error().text(), std::nullopt);
  if (status_is_error(*status)) return SdkError::with_err(SdkError::Kind::ResponseError, status->cause.value_or(""));
  return reply;
}

}  // namespace vorel
