// The session operations behind CoreSDK's methods. Each takes the session lock itself where it needs
// it and must be called without the interpreter lock (nothing here touches Python).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/error.hpp"
#include "vorel/models/account.hpp"
#include "vorel/models/recover.hpp"

namespace vorel {
class SdkCore;
}

namespace vorel::py {

Result<std::vector<Account>> session_login(SdkCore& core, const std::string& personal_id, const std::string& pass,
                                           const std::string& cert_path, const std::optional<std::string>& cert_pass);
Result<std::vector<Account>> session_apikey_login(SdkCore& core, const std::string& personal_id,
                                                  const std::string& api_key, const std::string& cert_path,
                                                  const std::optional<std::string>& cert_pass);
Result<std::vector<Account>> session_apikey_dma_login(SdkCore& core, const std::string& personal_id,
                                                      const std::string& api_key);
Result<std::vector<Account>> session_dma_login(SdkCore& core, const std::string& personal_id, const std::string& pass);
bool session_logout(SdkCore& core);
Result<std::string> session_exchange_realtime_token(SdkCore& core);
Result<std::vector<models::Recover>> session_recover_event_data(SdkCore& core);

}  // namespace vorel::py
