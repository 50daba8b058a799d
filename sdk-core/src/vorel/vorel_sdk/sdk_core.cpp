/*
 * Implements the SdkCore session: construction, the account and permission checks, and the login
 * and logout state changes. Construction checks the URL, connects, and starts the event listener
 * before the core exists. check_trading_account runs check_account and then check_permission;
 * check_account looks the account up among the login kinds recorded by the last login.
 * begin_login, fail_login and logout go through clear_session, while complete_login fills the
 * accounts, permissions and person and sets the flag; each piece of state has its own mutex.
 */
#include "vorel/vorel_sdk/sdk_core.hpp"

#include "transport/ws_url.hpp"
#include "util/log.hpp"

namespace vorel {

namespace {

// Accounts are keyed by branch and account number, e.g. branch "6460" and account "123" give
// "6460-123".
std::string account_key(const Account& a) { return a.branch_no + "-" + a.account; }

// Certificate and ApiKey logins sign their requests; Dma and ApiKeyDma logins do not.
bool is_certificate_login(LoginKind kind) { return kind == LoginKind::Certificate || kind == LoginKind::ApiKey; }

}  // namespace

// ---- construction ----

Result<std::shared_ptr<SdkCore>> SdkCore::create(std::string version, std::string url,
                                                 std::shared_ptr<CallbackSink> callbacks,
                                                 std::optional<std::uint64_t> pong_inteval,
                                                 std::optional<std::int64_t> missed_count) {
  ConnectorSettings settings;
  settings.url = std::move(url);
  settings.ping = ping_settings(pong_inteval, missed_count);
  return create(std::move(version), std::move(settings), std::move(callbacks));
}

Result<std::shared_ptr<SdkCore>> SdkCore::create(std::string version, ConnectorSettings settings,
                                                 std::shared_ptr<CallbackSink> callbacks) {
  auto [event_sender, event_receiver] = make_channel<SdkEvent>();
  // The URL is checked before any connector exists, so a bad URL returns ConfigUrlError without
  // connecting; both channel ends are dropped on that return.
  if (auto checked = transport::check_absolute_url(settings.url); !checked.ok())
    return SdkError::with_err(SdkError::Kind::ConfigUrlError, checked.error().text());

  auto connector = std::make_unique<WsConnector>(std::move(settings), callbacks, event_sender);
  SessionFlags flags;
  // A failed connect returns before the listener starts, and the connector is destroyed with it.
  if (Status st = connector->connect(); !st.ok()) return std::move(st).error();
  if (Status st = start_event_listener(std::move(event_receiver), callbacks, flags); !st.ok())
    return std::move(st).error();
  // The constructor is private, so make_shared cannot reach it and the core is built with new.
  return std::shared_ptr<SdkCore>(
      new SdkCore(std::move(version), std::move(event_sender), std::move(flags), std::move(connector)));
}

SdkCore::SdkCore(std::string version, EventSender events, SessionFlags flags, std::unique_ptr<WsConnector> connector)
    : version_(std::move(version)),
      event_sender_(std::move(events)),
      flags_(std::move(flags)),
      connector_(std::move(connector)) {}

SdkCore::~SdkCore() {
  // The listener is not stopped by its flag: it ends when the event channel closes, after the last
  // sender (this core, its connector, the receive side) is gone, so the final disconnect that the
  // receive side queues is still forwarded.
  std::lock_guard lock(connector_mutex_);
  // The connector is dropped under its mutex, so no other thread is mid-send on it.
  connector_.reset();
}

// ---- session checks ----

Status SdkCore::check_logged_in() const {
  if (!flags_.logged_in->load()) return SdkError::of(SdkError::Kind::NotLoginError);
  return {};
}

Status SdkCore::check_account(const Account& account, Market market) const {
  std::optional<LoginKind> kind;
  {
    // The lookup holds only the accounts lock, and it is released before the signer lock is taken.
    std::lock_guard lock(accounts_mutex_);
    auto it = accounts_.find(account_key(account));
    if (it != accounts_.end()) kind = it->second;
  }
  const auto type_error = SdkError::of(SdkError::Kind::AccountTypeError);
  // An account that the last login did not return fails as AccountTypeError, not as a separate
  // error.
  if (!kind) return type_error;
  // An account is usable only with the kind of credentials its login used.
  const bool has_certificate = certificate() != nullptr;
  // For example, an account from a Dma login fails while a signer is held, because false differs
  // from true.
  if (is_certificate_login(*kind) != has_certificate) return type_error;
  // The account's type must be "stock" for the stock market and "futopt" for the other, so account
  // errors come before NotLoginError.
  if (account.account_type != (market == Market::Stock ? "stock" : "futopt")) return type_error;
  return check_logged_in();
}

Status SdkCore::check_permission(Permission permission) const {
  std::lock_guard lock(permissions_mutex_);
  // Absent permissions allow everything; a present set must contain the permission, and an empty
  // set denies every permission.
  if (!permissions_ || permissions_->count(permission) > 0) return {};
  return SdkError::permission_denied(permission);
}

Status SdkCore::check_trading_account(const Account& account, Market market, Permission permission) const {
  if (Status st = check_account(account, market); !st.ok()) return st;
  return check_permission(permission);
}

// ---- login state ----

void SdkCore::clear_session() {
  // The flag goes first, so checks on other threads fail as not logged in while the rest is
  // cleared.
  flags_.logged_in->store(false);
  {
    std::lock_guard lock(person_mutex_);
    person_.reset();
  }
  clear_accounts();
  {
    std::lock_guard lock(permissions_mutex_);
    permissions_.reset();
  }
  flags_.api_key_id->set(std::nullopt);
  {
    std::lock_guard lock(certificate_mutex_);
    certificate_.reset();
  }
  // The connector loses the signer as well, so nothing more is signed with the old credentials.
  lock_connector()->set_signer(nullptr);
}

void SdkCore::begin_login(std::shared_ptr<const RequestSigner> signer) {
  // The old session is cleared before the new signer is installed; the signer is null for DMA
  // logins.
  clear_session();
  {
    std::lock_guard lock(certificate_mutex_);
    certificate_ = signer;
  }
  lock_connector()->set_signer(std::move(signer));
}

Status SdkCore::ensure_connected() {
  std::shared_ptr<detail::Opening> opening;
  {
    auto connector = lock_connector();
    if (connector->connected()) return {};
    // The connected check and begin_connect share one connector lock, so two callers cannot both
    // start a connect.
    opening = connector->begin_connect();
  }
  // The wait for the old line's end and the handshake run with no lock held: a logout meanwhile
  // ends them.
  WsConnector::open_line(*opening);
  return lock_connector()->finish_connect(*opening);
}

void SdkCore::complete_login(LoginOutcome outcome) {
  // Accounts from a previous login are cleared before the new ones are added.
  clear_accounts();
  fill_accounts(outcome.accounts, outcome.kind);
  {
    std::lock_guard lock(permissions_mutex_);
    permissions_ = std::move(outcome.permissions);
  }
  // The logged-in flag is tied to the connection number that the login went over.
  const std::uint64_t connection = lock_connector()->connection_number();
  set_logged_in(std::move(outcome.person), std::move(outcome.api_key_id), connection);
  if (!send_event(event_sender_, SdkEvent::of(SdkEvent::Kind::LoggedIn)))
    log::error(outcome.log_target, "send ws connected info error");
}

void SdkCore::fail_login() { clear_session(); }

bool SdkCore::logout() {
  // Logins compare this count to notice a logout that overtook them.
  ++logouts_;
  log::info(log::kClient, "[logout] user manually logout");
  // LogoutAttempt is queued before the session is cleared; a closed channel is only logged.
  if (!send_event(event_sender_, SdkEvent::of(SdkEvent::Kind::LogoutAttempt)))
    log::error("sdk_core::vorel::vorel_sdk::auth::auth", "send logout info error");
  clear_session();
  // Disconnecting closes the line under any waiting call, which ends that call at once.
  lock_connector()->disconnect();
  return true;
}

void SdkCore::clear_accounts() {
  std::lock_guard lock(accounts_mutex_);
  accounts_.clear();
}

void SdkCore::fill_accounts(const std::vector<Account>& accounts, LoginKind kind) {
  std::lock_guard lock(accounts_mutex_);
  // An account listed twice keeps a single entry with this login's kind.
  for (const auto& a : accounts) accounts_[account_key(a)] = kind;
}

void SdkCore::set_logged_in(nlohmann::json person, std::optional<std::string> api_key_id, std::uint64_t connection) {
  flags_.logged_in->set_for(connection);
  flags_.api_key_id->set(std::move(api_key_id));
  std::lock_guard lock(person_mutex_);
  person_ = std::move(person);
}

// ---- accessors ----

void SdkCore::set_clerk(const std::string& clerk) {
  // Both headers get the same clerk; this takes no lock itself.
  stock_common_.clerk = clerk;
  futopt_common_.clerk = clerk;
}

std::shared_ptr<const RequestSigner> SdkCore::certificate() const {
  std::lock_guard lock(certificate_mutex_);
  // The signer pointer is copied under its mutex, so the caller keeps the signer even if a logout
  // clears it meanwhile.
  return certificate_;
}

std::optional<nlohmann::json> SdkCore::person() const {
  std::lock_guard lock(person_mutex_);
  return person_;
}

}  // namespace vorel
