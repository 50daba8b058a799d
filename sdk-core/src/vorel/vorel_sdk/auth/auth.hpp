// The login flows. Logins run one at a time (their caller holds SdkCore::lock_login()); each takes the
// session lock for its own steps and around its sends, never while it waits for the gateway, so a
// logout from another thread ends a login that waits. Logout is SdkCore::logout.
//
// Every login first forgets the previous person (signer, certificate, accounts, permissions, logged-in
// flag), so no request is ever signed with an earlier person's key; a login that fails at any step
// leaves the session logged out. "logged in" (200) is queued only when the login succeeds.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "cert/signing_cert.hpp"
#include "util/error.hpp"
#include "vorel/methods/login_requests.hpp"
#include "vorel/models/account.hpp"
#include "vorel/models/auth/accounts.hpp"
#include "vorel/models/auth/login_reply.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"

namespace vorel::auth {

inline constexpr std::string_view kAuthTarget = "sdk_core::vorel::vorel_sdk::auth::auth";
inline constexpr std::string_view kApiKeyAuthTarget = "sdk_core::vorel::vorel_sdk::auth::apikey_auth::apikey_auth";
inline constexpr std::string_view kDmaAuthTarget = "sdk_core::vorel::vorel_sdk::auth::dma_auth";
inline constexpr std::string_view kDmaSettingsPath = "./dma_setting.json";

Result<std::vector<Account>> login(SdkCore& core, const std::string& personal_id, const std::string& pass,
                                   const std::string& cert_path, const std::optional<std::string>& cert_pass);

Result<std::vector<Account>> apikey_login(SdkCore& core, const std::string& personal_id, const std::string& api_key,
                                          const std::string& cert_path, const std::optional<std::string>& cert_pass);

Result<std::vector<Account>> apikey_dma_login(SdkCore& core, const std::string& personal_id,
                                              const std::string& api_key);

Result<std::vector<Account>> dma_login(SdkCore& core, const std::string& personal_id, const std::string& pass);

// The end of validity must be later than `now`, and the subject must name the person after "CN=".
Status check_cert_validity(const SigningCert& cert, std::string_view personal_id,
                           std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The DMA settings file must exist, be UTF-8 and hold exactly one JSON value.
Status check_dma_settings(const std::string& path);

// "auec" + "，" + "auea", or nothing when the reply carries no notice.
std::optional<std::string> reply_notice(const models::PersonalInfo& person);

}  // namespace vorel::auth
