// Classification of every text that arrives from the gateway, by its header alone (and, for order
// pushes, two fields of the body). The trading records in a body are read elsewhere.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "vorel/errors/domain_errors.hpp"
#include "vorel/events/push_kind.hpp"

namespace vorel {

struct IncomingMessage {
  enum class Kind {
    Response,        // request_id, body
    System,          // body
    Push,            // push, body: an order report, change or fill
    CalendarNotify,  // body: a readable calendar push, still as JSON
    ApiKeyNotify,    // body
    OtherNotify,     // body
    OtherHeader,     // body
    Error,           // error
  };

  Kind kind = Kind::Error;
  PushKind push = PushKind::OnOrder;
  std::string request_id;
  nlohmann::json body;
  std::optional<SdkError> error;
  // The text nests its arrays and objects deeper than kMaxNesting: refused unread, logged cut short.
  bool too_deep = false;
};

// Deepest nesting of arrays and objects accepted in a header or a body.
inline constexpr std::size_t kMaxNesting = 256;

// The kind's name; a push's is its push kind's.
std::string_view kind_name(const IncomingMessage& message);

// Never fails otherwise: every failure is the kind Error. An Error carries a call_id exactly when it
// belongs to a reply, so that the waiting call ends with it.
IncomingMessage parse_incoming_message(std::string_view text);

}  // namespace vorel
