// What the login flows need of a session, so that the flows are plain functions over it: the session
// core provides it over its own fields and connector, the tests over a scripted gateway.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cert/signing_cert.hpp"
#include "util/error.hpp"
#include "vorel/account.hpp"
#include "vorel/models/auth/accounts.hpp"
#include "vorel/models/auth/login_reply.hpp"
#include "vorel/models/auth/login_request.hpp"
#include "vorel/vorel_sdk/sdk_event.hpp"

namespace vorel::auth {

// Stored with every account of the session's account map.
enum class LoginKind : std::uint8_t { Certificate = 0, Dma = 1, ApiKey = 2, ApiKeyDma = 3 };

// The connector while its lock is held: each call sends one login record and waits for its reply.
class LoginConnector {
 public:
  virtual ~LoginConnector() = default;
  virtual bool connected() const = 0;
  // Opens a new connection (queues "connected" and starts the receive thread).
  virtual Status connect() = 0;
  // Shuts the connection down; the connector reads as disconnected afterwards.
  virtual void disconnect() = 0;
  // The signer of order requests; nullptr removes it.
  virtual void set_signer(std::shared_ptr<const SigningCert> cert) = 0;

  virtual Result<nlohmann::json> call(const models::AuthenticatePhase1& body) = 0;
  virtual Result<nlohmann::json> call(const models::AuthenticatePhase2& body) = 0;
  virtual Result<nlohmann::json> call(const models::AuthenticateApiKey& body) = 0;
  virtual Result<nlohmann::json> call(const models::AuthenticateApiKeyDMA& body) = 0;
  virtual Result<nlohmann::json> call(const models::DMAAuthenticate& body) = 0;
  virtual Result<nlohmann::json> call(const models::AuthEncrypt& body) = 0;
  // The recovery query: its Command with the session's stock header, status already checked.
  virtual Result<nlohmann::json> call_recover_event() = 0;
};

class LoginSession {
 public:
  virtual ~LoginSession() = default;

  virtual std::string version() const = 0;
  virtual EventSender event_sender() const = 0;

  // Runs `f` with the connector's lock held; the lock is released when `f` returns.
  virtual void with_connector(const std::function<void(LoginConnector&)>& f) = 0;

  virtual void set_certificate(std::shared_ptr<const SigningCert> cert) = 0;
  virtual std::shared_ptr<const SigningCert> certificate() const = 0;

  // Logged-in flag, API-key identity (aupt) and person record.
  virtual void set_logged_in(const models::PersonalInfo& person) = 0;
  virtual bool logged_in() const = 0;
  // Logged-in flag cleared, person record, API-key identity, accounts and permissions gone.
  virtual void clear_login_state() = 0;
  // The clerk of both common request headers.
  virtual void set_clerk(std::string_view clerk) = 0;

  virtual void clear_accounts() = 0;
  virtual void fill_accounts(const std::vector<Account>& accounts, LoginKind kind) = 0;

  // nullopt: every permission.
  virtual void set_permissions(std::optional<models::PermissionSet> permissions) = 0;
  virtual Status check_permission(Permission p) const = 0;
};

}  // namespace vorel::auth
