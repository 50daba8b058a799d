// Secrets never reach a log line in the clear: these helpers write their values as "***" and leave
// every key and every other value as it was.
#pragma once

#include <string>
#include <string_view>

namespace vorel {

inline constexpr std::string_view kMasked = "***";

// For JSON texts, including a method-call text (header object followed by body object) and texts that
// are not valid JSON. Masks the values of the keys that carry secrets in requests and replies:
// "auin" (login password, API key), "auth" (login signature, market-data authorisation text), "_sign",
// "token", "payload", and "pass", "password", "cert_pass", "api_key". A string value becomes "***";
// any other non-null value becomes "***" as well.
std::string mask_secrets(std::string_view json_text);
// mask_secrets(json_text) appended to `out`.
void mask_secrets_append(std::string& out, std::string_view json_text);

// For record text forms (`Name { field: "value", other: Some("value") }`): masks the fields
// password, cert_pass, pass, api_key, auin, signature, token and payload.
std::string mask_record_text(std::string_view text);

}  // namespace vorel
