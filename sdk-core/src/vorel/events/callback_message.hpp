// What the callback thread of a CoreSDK receives: an order report, an order change or a fill of a
// stock or futures/options order, or a session event; and the channel end the engine threads send it on.
#pragma once

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "transport/websocket_connection.hpp"
#include "vorel/events/push_kind.hpp"
#include "vorel/events/sdk_event.hpp"

namespace vorel {

// One order report, change or fill. The record is still the push body as the gateway sent it; its
// route (push_routes.hpp) turns it into its trading record and the report's message text.
struct PushMessage {
  PushKind kind = PushKind::OnOrder;
  nlohmann::json body;
};

// Slot index: a push's route's place in the route table, the place after the last for an event.
using CallbackMessage = std::variant<PushMessage, SdkEvent>;

std::size_t callback_slot(const CallbackMessage& message);

// The callback channel of the CoreSDK: the event listener forwards events to it, and the receive
// side hands it order reports, changes and fills from the thread that read them. Both sends are called
// from engine threads while no Python lock is held, and must never wait for it.
class CallbackSink {
 public:
  virtual ~CallbackSink() = default;
  // False once the callback thread is gone; the event is dropped then.
  virtual bool send_event(SdkEvent event) = 0;
  // False once the callback thread is gone; the push is dropped then.
  virtual bool send_push(PushMessage push) = 0;
  // A new connection is open: the callback thread may read it while it has nothing to do.
  virtual void line_opened(std::shared_ptr<transport::IdleReader> /*line*/) {}
};

}  // namespace vorel
