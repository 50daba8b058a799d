#include "core_sdk/session_calls.hpp"

#include "vorel/vorel_sdk/auth/auth.hpp"
#include "vorel/vorel_sdk/auth/realtime_token.hpp"
#include "vorel/vorel_sdk/futopt/symbol_mapping.hpp"
#include "vorel/vorel_sdk/recover_event.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"

namespace vorel::py {

namespace {

// Runs one login (logins one at a time; the login takes the session lock for its own steps); a
// successful one then loads the futures/options symbol maps (taking the session lock for each refresh)
// before it answers, so conversions work from the first order.
template <class Login>
Result<std::vector<Account>> login_then_load_maps(SdkCore& core, Login login) {
  auto logins = core.lock_login();
  auto result = login();
  if (result) futopt::reload_symbol_maps(core);
  return result;
}

}  // namespace

Result<std::vector<Account>> session_login(SdkCore& core, const std::string& personal_id, const std::string& pass,
                                           const std::string& cert_path, const std::optional<std::string>& cert_pass) {
  return login_then_load_maps(core, [&] { return auth::login(core, personal_id, pass, cert_path, cert_pass); });
}

Result<std::vector<Account>> session_apikey_login(SdkCore& core, const std::string& personal_id,
                                                  const std::string& api_key, const std::string& cert_path,
                                                  const std::optional<std::string>& cert_pass) {
  return login_then_load_maps(core,
                              [&] { return auth::apikey_login(core, personal_id, api_key, cert_path, cert_pass); });
}

Result<std::vector<Account>> session_apikey_dma_login(SdkCore& core, const std::string& personal_id,
                                                      const std::string& api_key) {
  return login_then_load_maps(core, [&] { return auth::apikey_dma_login(core, personal_id, api_key); });
}

Result<std::vector<Account>> session_dma_login(SdkCore& core, const std::string& personal_id, const std::string& pass) {
  return login_then_load_maps(core, [&] { return auth::dma_login(core, personal_id, pass); });
}

// No call waits for the gateway with the session lock held, so logout gets it at once and ends every
// waiting call, a login's included, by closing their connection.
bool session_logout(SdkCore& core) {
  auto lock = core.lock();
  return core.logout();
}

// Both take the session lock themselves, only to check and send.
Result<std::string> session_exchange_realtime_token(SdkCore& core) { return auth::exchange_realtime_token(core); }

Result<std::vector<models::Recover>> session_recover_event_data(SdkCore& core) { return recover_event_data(core); }

}  // namespace vorel::py
