#include "vorel/events/push_routes.hpp"

#include <array>

#include "util/mask.hpp"
#include "vorel/models/price_stabilisation.hpp"

namespace vorel {

namespace {

const std::string* string_member(const nlohmann::json& body, const char* key) {
  if (!body.is_object()) return nullptr;
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

template <class Record, Result<Record> (*read)(const nlohmann::json&)>
Result<DecodedPush> decode_as(const nlohmann::json& body) {
  auto record = read(body);
  if (!record.ok()) return std::move(record).error();
  return DecodedPush{push_message(body), std::move(record).value()};
}

constexpr PushDecoder kOrderReport = decode_as<models::stock::OrderResult, models::stock::order_result_from_value>;
constexpr PushDecoder kFill = decode_as<models::stock::FilledData, models::stock::filled_from_value>;
constexpr PushDecoder kFutoptOrderReport =
    decode_as<models::futopt::FutOptOrderResult, models::futopt::deserialize_futopt_order_result>;
constexpr PushDecoder kFutoptFill =
    decode_as<models::futopt::FutOptFilledData, models::futopt::futopt_filled_from_value>;

// Indexed by PushKind.
constexpr std::array<PushRoute, kPushKindCount> kRoutes = {{
    {PushKind::OnOrder, "OnOrder", "[notify] body=", "send order response error", kOrderReport},
    {PushKind::OnOrderChanged, "OnOrderChanged", "[notify order_change] body=", "send order response error",
     kOrderReport},
    {PushKind::OnFilled, "OnFilled", "[notify filled] body=", "send filled response error", kFill},
    {PushKind::OnFutoptOrder, "OnFutoptOrder", "[notify] body=", "send order response error", kFutoptOrderReport},
    {PushKind::OnOrderFutoptChanged, "OnOrderFutoptChanged", "[notify order_change] body=", "send order response error",
     kFutoptOrderReport},
    {PushKind::OnFutoptFilled, "OnFutoptFilled", "[notify filled] body=", "send filled response error", kFutoptFill},
}};

constexpr bool routes_in_kind_order() {
  for (std::size_t i = 0; i < kRoutes.size(); ++i)
    if (static_cast<std::size_t>(kRoutes[i].kind) != i) return false;
  return true;
}
static_assert(routes_in_kind_order());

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
  if (check && models::is_price_stabilisation(*check)) message = std::string(models::kStabilisationText);
  return message;
}

const PushRoute& push_route(PushKind kind) {
  auto i = static_cast<std::size_t>(kind);
  return kRoutes[i < kRoutes.size() ? i : 0];
}

std::string undecodable_push_text(const Error& error, const nlohmann::json& body) {
  return "push body cannot be decoded: " + error.text() +
         ", body=" + mask_secrets(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace vorel
