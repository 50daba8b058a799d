// Text rules of the stock requests: the user-defined text and the price text the user typed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorel::models::stock {

// Longest prefix of whole UTF-8 characters that fits in 10 bytes.
std::string cut_to_10_bytes(std::string_view text);

// Nothing when every character is an ASCII letter or digit; otherwise the offending characters, in
// order and with repetitions.
std::optional<std::string> check_alphanumeric(std::string_view text);

// A price as the user may write it: ASCII digits and one point, at most two digits after the point.
bool is_valid_price_text(std::string_view text);

}  // namespace vorel::models::stock
