// Stock push bodies (order reports, order changes, fills) turned into the message text and the record
// that the user's callable receives. A body that does not decode gives its decoding error; the caller
// logs it and drops the push.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "util/error.hpp"
#include "vorel/models/stock/filled.hpp"
#include "vorel/models/stock/order_result.hpp"

namespace vorel {

// "[code]text" from "txen"/"tten" and "txec"/"ttec" (JSON strings only); the exchange's price
// stabilisation notice when "ttck" is "9090"; nothing otherwise.
std::optional<std::string> push_message(const nlohmann::json& body);

template <class Record>
using ParsedPush = std::pair<std::optional<std::string>, Record>;

Result<ParsedPush<models::stock::OrderResult>> parse_order_push(const nlohmann::json& body);
Result<ParsedPush<models::stock::FilledData>> parse_filled_push(const nlohmann::json& body);

}  // namespace vorel
