#include "core_sdk/session_calls.hpp"

#include "core_sdk/recover_class.hpp"
#include "py_runtime/convert.hpp"
#include "vorel/vorel_sdk/auth/auth.hpp"
#include "vorel/vorel_sdk/auth/realtime_token.hpp"
#include "vorel/vorel_sdk/recover_event.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"

namespace vorel::py {

Result<std::vector<Account>> session_login(SdkCore& core, const std::string& personal_id, const std::string& pass,
                                           const std::string& cert_path, const std::optional<std::string>& cert_pass) {
  auto lock = core.lock();
  return auth::login(core, personal_id, pass, cert_path, cert_pass);
}

Result<std::vector<Account>> session_apikey_login(SdkCore& core, const std::string& personal_id,
                                                  const std::string& api_key, const std::string& cert_path,
                                                  const std::optional<std::string>& cert_pass) {
  auto lock = core.lock();
  return auth::apikey_login(core, personal_id, api_key, cert_path, cert_pass);
}

Result<std::vector<Account>> session_apikey_dma_login(SdkCore& core, const std::string& personal_id,
                                                      const std::string& api_key) {
  auto lock = core.lock();
  return auth::apikey_dma_login(core, personal_id, api_key);
}

Result<std::vector<Account>> session_dma_login(SdkCore& core, const std::string& personal_id, const std::string& pass) {
  auto lock = core.lock();
  return auth::dma_login(core, personal_id, pass);
}

bool session_logout(SdkCore& core) {
  auto lock = core.lock();
  return core.logout();
}

Result<std::string> session_exchange_realtime_token(SdkCore& core) {
  auto lock = core.lock();
  return auth::exchange_realtime_token(core);
}

Result<std::vector<models::Recover>> session_recover_event_data(SdkCore& core) {
  auto lock = core.lock();
  return recover_event_data(core);
}

Ref recover_list_into_py(std::vector<models::Recover>&& rows) { return into_py(std::move(rows)); }

}  // namespace vorel::py
