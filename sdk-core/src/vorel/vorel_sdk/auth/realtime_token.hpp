// The market-data token: the gateway issues an authorisation text for the market-data provider, and the
// market-data service turns it into its own token over one HTTPS POST (certificates verified).
#pragma once

#include <string>

#include "util/error.hpp"

namespace vorel {
class SdkCore;
}

namespace vorel::auth {

// The market-data service's REST base address; the token path is appended to it.
inline constexpr std::string_view kRealtimeRestUrl = "https://api.tindo-realtime.com/marketdata";
inline constexpr std::string_view kSdkTokenPath = "/v1.0/vorel/auth/sdk-token";

// Takes the session lock only to check and send; nothing is awaited with it held.
Result<std::string> exchange_realtime_token(SdkCore& core);

// POST {"payload": payload} to base_url + "/v1.0/vorel/auth/sdk-token" and return the reply's "token".
// RealtimeError when the request fails or is refused (status 400 or more).
Result<std::string> post_sdk_token(const std::string& base_url, const std::string& payload);

}  // namespace vorel::auth
