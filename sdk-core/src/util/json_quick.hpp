// A quick reader for the JSON every reply and push carries. The library's parser reads a byte at a time
// and keeps each token's text for its error messages, which made reading a reply the larger part of a
// call's work; this one reads well-formed text into the very value the library would make. Anything it is
// not sure of (a fault, a number out of range, nesting past its bound) it leaves to the library, which
// then also words the fault.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace vorel {

// The value `text` holds (white space around it allowed), exactly as nlohmann::json::parse reads it;
// nullopt when the text is to be read by the library instead.
std::optional<nlohmann::json> quick_json(std::string_view text);

}  // namespace vorel
