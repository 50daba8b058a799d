/*
 * Gives a callback message its slot: a push its route's index, an event kPushKindCount.
 */
#include "vorel/events/callback_message.hpp"

#include "vorel/events/push_routes.hpp"

namespace vorel {

std::size_t callback_slot(const CallbackMessage& message) {
  if (const auto* push = std::get_if<PushMessage>(&message)) return push_slot(push->kind);
  return kPushKindCount;
}

}  // namespace vorel
