// What the callback thread of a CoreSDK receives: an order report, an order change or a fill of a
// stock or futures/options order, or a session event.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "vorel/vorel_sdk/sdk_event.hpp"

namespace vorel {

// The push kinds, in the order of the callback slots they select (slot 0 to 5).
enum class PushKind {
  OnOrder,
  OnOrderChanged,
  OnFilled,
  OnFutoptOrder,
  OnOrderFutoptChanged,
  OnFutoptFilled,
};

std::string_view push_kind_name(PushKind kind);

// One order report, change or fill. The record is still the push body as the gateway sent it; the
// push parsers turn it into its trading record and the report's message text.
struct PushMessage {
  PushKind kind = PushKind::OnOrder;
  std::optional<std::string> message;
  nlohmann::json body;
};

// Slot index: 0 to 5 for a push (its PushKind), 6 for an event.
using CallbackMessage = std::variant<PushMessage, SdkEvent>;

std::size_t callback_slot(const CallbackMessage& message);

}  // namespace vorel
