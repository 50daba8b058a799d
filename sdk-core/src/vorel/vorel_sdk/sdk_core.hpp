// The state of one trading session: the gateway connector, the logged-in flag, the person of the
// last login, the trading accounts, the API-key permissions, the signer, the request headers, the
// futures/options symbol maps and the event channel. Construction connects at once and starts the
// event listener; there is no unconnected SdkCore.
//
// Lock order: the session mutex (lock()), then the connector mutex (lock_connector()). Both cover
// checking, building, registering and sending a call, never the wait for its reply: each caller waits
// for its own reply with no lock held. The account map, the permissions, the API-key identity and each
// symbol map are locked alone. Nothing here ever waits for the Python interpreter lock: callers release
// it before they call in.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vorel/command.hpp"
#include "vorel/errors/domain_errors.hpp"
#include "vorel/events/event_listener.hpp"
#include "vorel/events/sdk_event.hpp"
#include "vorel/methods/services.hpp"
#include "vorel/models/account.hpp"
#include "vorel/models/futopt/symbol_maps.hpp"
#include "vorel/request_signing.hpp"
#include "vorel/ws_connector.hpp"

namespace vorel {

// The kind of login that produced an account.
enum class LoginKind : std::uint8_t { Certificate = 0, Dma = 1, ApiKey = 2, ApiKeyDma = 3 };

enum class Market { Stock, FutOpt };

// What a successful login hands to the session.
struct LoginOutcome {
  std::vector<Account> accounts;
  LoginKind kind = LoginKind::Certificate;
  nlohmann::json person;                                                   // the person record of the login reply
  std::optional<std::string> api_key_id;                                   // its "aupt"
  std::optional<std::set<Permission>> permissions;                         // API-key logins; absent: every permission
  std::string_view log_target = "sdk_core::vorel::vorel_sdk::auth::auth";  // of the login that queues LoggedIn
};

class SdkCore {
 public:
  // CoreSDK's construction: `pong_inteval` in seconds (default 30), `missed_count` (default 2).
  static Result<std::shared_ptr<SdkCore>> create(std::string version, std::string url,
                                                 std::shared_ptr<CallbackSink> callbacks,
                                                 std::optional<std::uint64_t> pong_inteval,
                                                 std::optional<std::int64_t> missed_count);
  // The same with every connection setting given (short ping intervals in tests).
  static Result<std::shared_ptr<SdkCore>> create(std::string version, ConnectorSettings settings,
                                                 std::shared_ptr<CallbackSink> callbacks);

  SdkCore(const SdkCore&) = delete;
  SdkCore& operator=(const SdkCore&) = delete;
  // Disconnects; the event listener forwards the final disconnect and then ends with its channel.
  ~SdkCore();

  // The session mutex, held by every operation (and each step of a login) while it checks and sends.
  std::unique_lock<std::mutex> lock() { return std::unique_lock(session_mutex_); }
  // Logins run one at a time: the caller of a login holds this for its whole run (taken before the
  // session mutex, never while holding it).
  std::unique_lock<std::mutex> lock_login() { return std::unique_lock(login_mutex_); }

  // Exclusive use of the connector while a call is registered and sent.
  class ConnectorLock {
   public:
    WsConnector& operator*() const { return *connector_; }
    WsConnector* operator->() const { return connector_; }

   private:
    friend class SdkCore;
    ConnectorLock(std::mutex& m, WsConnector* c) : lock_(m), connector_(c) {}
    std::unique_lock<std::mutex> lock_;
    WsConnector* connector_;
  };
  ConnectorLock lock_connector() { return ConnectorLock(connector_mutex_, connector_.get()); }

  // ---- session checks ----
  Status check_logged_in() const;
  Status check_account(const Account& account, Market market) const;
  Status check_permission(Permission permission) const;
  // Every operation that takes an account: the account of this login, its market, its domain's permission.
  Status check_trading_account(const Account& account, Market market, Permission permission) const;

  // ---- login state ----
  // Before any login request: the previous person's signer, accounts, permissions, identity and flag go.
  // Then installs the new signer (none for the DMA logins) in the session and the connector.
  void begin_login(std::shared_ptr<const RequestSigner> signer);
  // Reconnects when the connection has ended (after a logout or a lost connection); the wait for the
  // old line's end and the handshake run with no lock held, and a logout meanwhile ends them
  // (ConnectionClosed).
  Status ensure_connected();
  // A login that passed: accounts, permissions and person in place, logged in, LoggedIn queued.
  void complete_login(LoginOutcome outcome);
  // A login that failed: the session stays logged out, with no signer.
  void fail_login();
  // Logout: LogoutAttempt queued, the session cleared, the connector disconnected at once.
  bool logout();
  // The number of logouts so far (read under the session lock): a login that a logout overtook stops.
  std::uint64_t logouts() const { return logouts_; }

  void clear_accounts();
  void fill_accounts(const std::vector<Account>& accounts, LoginKind kind);
  // `connection`: the number of the connection the login went over (0: unknown).
  void set_logged_in(nlohmann::json person, std::optional<std::string> api_key_id, std::uint64_t connection = 0);
  bool logged_in() const { return flags_.logged_in->load(); }

  // ---- accessors ----
  const EventSender& event_sender() const { return event_sender_; }
  const std::string& version() const { return version_; }
  StockCommon stock_common() const { return stock_common_; }
  StockCommon common(Market market) const { return market == Market::Stock ? stock_common_ : futopt_common_; }
  // The logins set the clerk of both headers to their client code.
  void set_clerk(const std::string& clerk);
  std::shared_ptr<const RequestSigner> certificate() const;
  std::optional<nlohmann::json> person() const;
  std::optional<std::string> session_api_key_id() const { return flags_.api_key_id->get(); }
  const std::shared_ptr<SymbolMaps>& symbol_maps() const { return symbol_maps_; }

  // ---- futures/options symbol maps (empty until a login loads them; the caller holds the session lock) ----
  std::optional<std::string> future_txsy_by_symb(const std::string& symb) const {
    return symbol_maps_->future_txsy_by_symb.find(symb);
  }
  std::optional<std::string> future_symb_by_txsy(const std::string& txsy) const {
    return symbol_maps_->future_symb_by_txsy.find(txsy);
  }
  std::optional<OptionProduct> option_txsy_by_symb(const std::string& symb) const {
    return symbol_maps_->option_txsy_by_symb.find(symb);
  }
  std::optional<std::int32_t> option_sptp_by_symb(const std::string& symb) const {
    return symbol_maps_->option_sptp_by_symb.find(symb);
  }

  // ---- gateway calls ----
  // A waiting call registered and sent under the connector lock; await it with await_reply after
  // letting go of every lock.
  template <class Body>
  Result<SentCall> send_query(const WaitingService& service, const Body& body) {
    auto connector = lock_connector();
    return vorel::send_query(*connector, service, body);
  }
  // send_query, then the wait with no connector lock held (the caller's own locks stay as they are).
  template <class Body>
  Result<nlohmann::json> call(const WaitingService& service, const Body& body) {
    auto sent = send_query(service, body);
    if (!sent) return std::move(sent).error();
    return await_reply(std::move(sent).value());
  }
  // An order call: the connector lock is held only until the request is on the wire. The caller then
  // releases the session lock and waits with wait_order_reply.
  template <class Body>
  Result<PendingReply> send(const OrderService& service, const Command<Body>& command) {
    auto connector = lock_connector();
    return send_order(*connector, service, command);
  }

 private:
  SdkCore(std::string version, EventSender events, SessionFlags flags, std::unique_ptr<WsConnector> connector);
  void clear_session();

  std::mutex login_mutex_;
  std::mutex session_mutex_;
  std::uint64_t logouts_ = 0;  // under the session mutex
  std::string version_;
  EventSender event_sender_;
  SessionFlags flags_;
  StockCommon stock_common_ = stock_domain_common();
  StockCommon futopt_common_ = futopt_domain_common();

  mutable std::mutex person_mutex_;
  std::optional<nlohmann::json> person_;

  mutable std::mutex accounts_mutex_;
  std::map<std::string, LoginKind> accounts_;

  mutable std::mutex permissions_mutex_;
  std::optional<std::set<Permission>> permissions_;

  mutable std::mutex certificate_mutex_;
  std::shared_ptr<const RequestSigner> certificate_;

  std::shared_ptr<SymbolMaps> symbol_maps_ = std::make_shared<SymbolMaps>();

  std::mutex connector_mutex_;
  std::unique_ptr<WsConnector> connector_;
};

}  // namespace vorel
