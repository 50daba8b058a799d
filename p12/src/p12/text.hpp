// UTF-8 and UTF-16 conversions needed by passwords and BMPString attributes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "p12/bytes.hpp"

namespace vorel::p12::text {

void append_utf8(std::string& out, char32_t cp);
// The length of the well-formed UTF-8 character at s[i], with its code point in `cp`; 0 for none (a
// stray or missing continuation byte, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& cp);
bool is_valid_utf8(std::string_view s);
// Big-endian UTF-16 to UTF-8. With `lenient`, an unpaired surrogate becomes U+FFFD; otherwise it makes
// the conversion fail. An odd byte count always fails.
std::optional<std::string> utf16be_to_utf8(ByteView bytes, bool lenient);

}  // namespace vorel::p12::text
