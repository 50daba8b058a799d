// One route per push kind: the label of its notify log line, the text logged when the callback thread
// is gone, and the decoder that turns the body into the message text and the record the user's
// callable receives. The binding converts a decoded record by its type, so a kind whose record class
// exists needs nothing beyond its entry here (and its record type in PushRecord).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "util/error.hpp"
#include "vorel/events/callback_message.hpp"
#include "vorel/models/futopt/filled.hpp"
#include "vorel/models/futopt/order_result.hpp"
#include "vorel/models/stock/filled.hpp"
#include "vorel/models/stock/order_result.hpp"

namespace vorel {

// "[code]text" from "txen"/"tten" and "txec"/"ttec" (JSON strings only); the exchange's price
// stabilisation notice when "ttck" is "9090"; nothing otherwise.
std::optional<std::string> push_message(const nlohmann::json& body);

using PushRecord = std::variant<models::stock::OrderResult, models::stock::FilledData,
                                models::futopt::FutOptOrderResult, models::futopt::FutOptFilledData>;

struct DecodedPush {
  std::optional<std::string> message;
  PushRecord record;
};

// The decoding error of a body that does not decode; the push is dropped then.
using PushDecoder = Result<DecodedPush> (*)(const nlohmann::json& body);

struct PushRoute {
  PushKind kind;
  std::string_view name;          // "OnOrder"
  std::string_view notify_label;  // what the notify log line holds before the masked body
  std::string_view failure;       // logged when the callback channel no longer takes the push
  PushDecoder decode;             // nullptr: no record class yet, the callable receives (None, None)
};

const PushRoute& push_route(PushKind kind);

// The Error line of a body that does not decode: the decoding error and the masked body.
std::string undecodable_push_text(const Error& error, const nlohmann::json& body);

}  // namespace vorel
