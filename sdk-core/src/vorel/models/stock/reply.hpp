// The step that every stock reply parser shares: find its part of the reply by JSON pointer.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace vorel::models::stock {

// RFC 6901 lookup that never throws: a missing member, an index that is out of range or not a plain
// decimal index, or a step into a scalar finds nothing (nullptr). The result points into `root`.
const nlohmann::json* value_at(const nlohmann::json& root, std::string_view pointer);

}  // namespace vorel::models::stock
