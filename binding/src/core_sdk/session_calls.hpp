// The session operations behind CoreSDK's methods. Each takes the session lock itself and must be
// called without the interpreter lock (nothing here touches Python), except recover_list_into_py.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "py_runtime/ref.hpp"
#include "util/error.hpp"
#include "vorel/account.hpp"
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

// A new list of new Recover objects; the interpreter lock is held.
Ref recover_list_into_py(std::vector<models::Recover>&& rows);

}  // namespace vorel::py
