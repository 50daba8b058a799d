/*
 * Maps a callback message to its name and its slot. A push's slot is the value of its PushKind (0
 * to 5), and every event takes slot 6.
 */
#include "vorel/vorel_sdk/callback_message.hpp"

namespace vorel {

std::string_view push_kind_name(PushKind kind) {
  switch (kind) {
    case PushKind::OnOrder: return "OnOrder";
    case PushKind::OnOrderChanged: return "OnOrderChanged";
    case PushKind::OnFilled: return "OnFilled";
    case PushKind::OnFutoptOrder: return "OnFutoptOrder";
    case PushKind::OnOrderFutoptChanged: return "OnOrderFutoptChanged";
    case PushKind::OnFutoptFilled: return "OnFutoptFilled";
  }
  // Reached only for a value outside the enumerators, which falls back to the first name.
  return "OnOrder";
}

std::size_t callback_slot(const CallbackMessage& message) {
  if (const auto* push = std::get_if<PushMessage>(&message)) return static_cast<std::size_t>(push->kind);
  return 6;
}

}  // namespace vorel
