/*
 * Decodes push bodies: push_message builds the report text, and push_slot finds a kind's row in
 * kPushRoutes, which push_route and push_kind_name then read.
 */
#include "vorel/events/push_routes.hpp"

#include "util/mask.hpp"
#include "vorel/models/price_stabilisation.hpp"

namespace vorel {

namespace {

// Null when the body is not an object, or the member is missing or not a string.
const std::string* string_member(const nlohmann::json& body, const char* key) {
  if (!body.is_object()) return nullptr;
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

}  // namespace

std::optional<std::string> push_message(const nlohmann::json& body) {
  std::optional<std::string> message;
  const std::string* code = string_member(body, "txen");
  if (!code) code = string_member(body, "tten");
  if (code) {
    const std::string* text = string_member(body, "txec");
    if (!text) text = string_member(body, "ttec");
    message = "[" + *code + "]" + (text ? *text : std::string());
  }
  const std::string* check = string_member(body, "ttck");
  // The stabilisation notice replaces any code-and-text message.
  if (check && models::is_price_stabilisation(*check)) message = std::string(models::kStabilisationText);
  return message;
}

std::size_t push_slot(PushKind kind) {
  // Linear search; the header's static_assert ensures each listed kind has a row.
  for (std::size_t i = 0; i < kPushKindCount; ++i)
    if (kPushRoutes[i].kind == kind) return i;
  return 0;
}

const PushRoute& push_route(PushKind kind) { return kPushRoutes[push_slot(kind)]; }

std::string_view push_kind_name(PushKind kind) { return push_route(kind).name; }

std::string undecodable_push_text(const Error& error, const nlohmann::json& body) {
  // Dumps on one line, replacing invalid UTF-8 instead of throwing, then masks secrets.
  return "push body cannot be decoded: " + error.text() +
         ", body=" + mask_secrets(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace vorel
