// Tolerant field readers: reply values that arrive as JSON numbers but are kept as texts (branch
// numbers, expiry dates) or in another unit (strike prices in tenths). Each is a field reader of the
// JSON reader layer, usable as `field<&R::member, number_to_text>("comp")`.
#pragma once

#include <optional>
#include <string>

#include "vorel/models/utils/json_reader.hpp"

namespace vorel::models {

// Any JSON number, as the shortest plain decimal text of its double value (42, 12.5, -3; never an
// exponent). Anything else, null included, fails naming f64.
Status number_to_text(const nlohmann::json& v, std::string& out);

// As number_to_text, except that null gives the empty text.
Status number_or_null_to_text(const nlohmann::json& v, std::string& out);

// Null gives no value; a JSON integer within i64 is written like number_to_text (through a double,
// so digits past 2^53 are rounded); floats and other types fail naming i64.
Status opt_integer_to_text(const nlohmann::json& v, std::optional<std::string>& out);

// Null gives no value; any JSON number divided by 10.0 (125 gives 12.5); anything else fails naming f64.
Status parse_opt_tenths(const nlohmann::json& v, std::optional<double>& out);

}  // namespace vorel::models
