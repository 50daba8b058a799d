#pragma once

#include <string>
#include <string_view>

namespace vorel {

// Standard alphabet with "=" padding.
std::string base64_encode(std::string_view bytes);

// base64_encode(bytes) appended to `out`, with no text of its own in between.
void base64_append(std::string& out, std::string_view bytes);

}  // namespace vorel
