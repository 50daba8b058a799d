// The market-data token: the gateway issues an authorisation text for the market-data provider, and the
// market-data service turns it into its own token over one HTTPS POST (certificates verified).
#pragma once

#include <chrono>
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

// The whole HTTPS exchange (resolve, connect, TLS, request and reply) ends within this limit.
inline constexpr std::chrono::seconds kTokenTimeLimit{30};

// POST {"payload": payload} to base_url + "/v1.0/vorel/auth/sdk-token" and return the reply's "token".
// RealtimeError when the request fails, is refused (status 400 or more) or outlasts `time_limit`.
Result<std::string> post_sdk_token(const std::string& base_url, const std::string& payload,
                                   std::chrono::nanoseconds time_limit = kTokenTimeLimit);

}  // namespace vorel::auth
