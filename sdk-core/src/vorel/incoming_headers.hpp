// The header that opens every text from the gateway, and the fixed order in which it is read as one
// of four records: a reply, a push notification, a system message, or any other header.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vorel {

// The header of a reply to a method call.
struct ResponseHeader {
  std::optional<std::string> oprn;          // "_oprn"
  std::string request_id;                   // "_requestID"
  std::int64_t z = 0;                       // "Z"
  std::int64_t code = 0;                    // "_code"
  std::optional<std::string> mesg;          // "_mesg"
  std::optional<std::string> time;          // "_time"
  std::optional<std::string> content_type;  // "Content-Type"
  std::optional<nlohmann::json> value;      // "value"
};

// The header of a push notification.
struct NotifyHeader {
  std::string c;  // "_c"
  std::string t;  // "_t": prefix "." topic code
  std::string u;  // "U"
};

// The header of a system message.
struct SystemHeader {
  std::string c;                    // "_c"
  std::string t;                    // "_t"
  std::int64_t z = 0;               // "Z"
  std::int64_t code = 0;            // "_code"
  std::optional<std::string> mesg;  // "_mesg"
  std::string time;                 // "_time"
};

// Any other header; every key optional.
struct Header {
  std::optional<std::string> intf, oprn, atom, c, t;
  std::optional<std::int64_t> z, code;
  std::optional<std::string> mesg, time;
};

using PushHeaders = std::variant<NotifyHeader, SystemHeader>;
using Headers = std::variant<ResponseHeader, PushHeaders, Header>;

inline constexpr std::string_view kNoHeaderMatches = "data did not match any variant of untagged enum Headers";

// Tries ResponseHeader, NotifyHeader, SystemHeader, Header in this order; nothing when none reads
// (the failure text is kNoHeaderMatches). Only JSON objects are headers.
std::optional<Headers> deserialize_headers(const nlohmann::json& value);

}  // namespace vorel
