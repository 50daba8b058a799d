// Compact JSON text, byte for byte as nlohmann::json::dump() writes it with no indent and invalid UTF-8
// replaced, for a fraction of its work. Request texts, the values a request signs and the logged bodies
// are written by it; json_quick.hpp is the reader beside it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vorel {

// Compact JSON, keys in byte order at every level.
std::string compact_json_text(const nlohmann::json& value);
// compact_json_text(value) appended to `out`.
void append_compact_json_text(std::string& out, const nlohmann::json& value);
// The JSON string of `text` appended to `out`.
void append_json_string(std::string& out, std::string_view text);

}  // namespace vorel
