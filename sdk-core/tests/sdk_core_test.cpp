/*
 * Drives SdkCore against a local TestGateway whose handler echoes each request's symb back. A
 * RecordingSink collects listener events as code strings, and tests wait on those codes because
 * events arrive from another thread. Login state is set directly through begin_login,
 * complete_login, fill_accounts, set_logged_in and fail_login, with no login exchange over the
 * wire. The tests cover creation failures, the connection made on creation, account and permission
 * checks, logout closing the connection, and ensure_connected opening a new one. They also check
 * that an order reply can be awaited with both the core lock and the connector lock released.
 */
#include "vorel/vorel_sdk/sdk_core.hpp"

#include <gtest/gtest.h>

#include "connector_fixture.hpp"
#include "gateway_test_server.hpp"

namespace vorel {
namespace {

using testing::Peer;
using testing::RecordingSink;
using testing::TestGateway;

// Answers each method call under the _requestID it arrived with and copies the body's symb (empty
// when absent). Tests can then check which request a reply belongs to.
void echo(Peer& peer, const std::string& text) {
  auto [header, body] = testing::split_method_call(text);
  peer.send(testing::reply_text(header["_requestID"], {{"symb", body.value("symb", "")}}));
}

// Fixed serial and signature; it exists so that a login holds a signer.
class FakeSigner : public RequestSigner {
 public:
  std::string serial_text() const override { return "1"; }
  std::string sign_text(std::string_view) const override { return "s"; }
};

// Every account built here carries the same name, so the cases differ only in branch, number and
// type.
Account account(std::string branch, std::string number, std::string type) {
  return Account{
      .branch_no = std::move(branch), .account = std::move(number), .account_type = std::move(type), .name = "name"};
}

// The members are declared in the order sink, gateway, core, so the sink and the listening gateway
// exist before create connects in the constructor body.
struct Session {
  Session() : gateway(echo) {
    auto made = SdkCore::create("2.2.8", gateway.url(), sink, std::nullopt, std::nullopt);
    EXPECT_TRUE(made.ok()) << made.error().text();
    // On failure core stays null, and each test checks ASSERT_TRUE(s.core) before using it.
    if (made.ok()) core = std::move(made).value();
  }
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  TestGateway gateway;
  std::shared_ptr<SdkCore> core;

  // Counts every occurrence of the code rather than looking for any one. This is how a second
  // "100" after a reconnect is told apart from the first.
  bool saw(const std::string& code, std::size_t n = 1) {
    return sink->events.wait(
        [&](const auto& v) { return static_cast<std::size_t>(std::count(v.begin(), v.end(), code)) >= n; });
  }
};

TEST(SdkCore, ConstructionFailures) {
  auto sink = std::make_shared<RecordingSink>();
  // A URL without a scheme is rejected at creation as ConfigUrlError.
  auto no_scheme = SdkCore::create("2.2.8", "gateway.example/TASP/XCPXWS", sink, std::nullopt, std::nullopt);
  ASSERT_FALSE(no_scheme.ok());
  ASSERT_NE(no_scheme.error().sdk_error(), nullptr);
  EXPECT_EQ(no_scheme.error().sdk_error()->kind, SdkError::Kind::ConfigUrlError);
  // An absolute URL of another scheme is not a configuration fault: the connection attempt refuses it.
  auto other_scheme = SdkCore::create("2.2.8", "https://127.0.0.1:1/TASP/XCPXWS", sink, std::nullopt, std::nullopt);
  ASSERT_FALSE(other_scheme.ok());
  EXPECT_EQ(other_scheme.error().sdk_error(), nullptr) << other_scheme.error().text();
  // Nothing listens on loopback port 1, so the connection attempt fails with an error that is not
  // an SdkError.
  auto unreachable = SdkCore::create("2.2.8", "ws://127.0.0.1:1/TASP/XCPXWS", sink, std::nullopt, std::nullopt);
  ASSERT_FALSE(unreachable.ok());
  EXPECT_EQ(unreachable.error().sdk_error(), nullptr);
  // Failed creations send no event to the listener.
  EXPECT_TRUE(sink->events.items().empty());
}

TEST(SdkCore, ConnectsAtOnceAndReportsIt) {
  Session s;
  ASSERT_TRUE(s.core);
  // "100" is the Connected code, reported by creation alone with no call made.
  EXPECT_TRUE(s.saw("100"));
  EXPECT_FALSE(s.core->logged_in());
  // The core is connected but not logged in, so the login check fails with NotLoginError.
  EXPECT_EQ(s.core->check_logged_in().error().sdk_error()->kind, SdkError::Kind::NotLoginError);
  // The core lock is held across the call and released when the test ends.
  auto lock = s.core->lock();
  auto reply = s.core->call(WaitingService::OrderResults,
                            Command<testing::TestBody>{std::nullopt, s.core->stock_common(), {"X"}, 1});
  ASSERT_TRUE(reply.ok()) << reply.error().text();
  auto sent = s.gateway.peer(0)->received();
  ASSERT_EQ(sent.size(), 1u);
  // The session's stock header goes with the request.
  EXPECT_EQ(testing::split_method_call(sent[0]).second.dump(), R"({"_json":1,"domn":"1","sbdm":"0","symb":"X"})");
}

TEST(SdkCore, AccountChecks) {
  Session s;
  ASSERT_TRUE(s.core);
  auto& core = *s.core;
  core.begin_login(std::make_shared<FakeSigner>());
  // The same stock account appears twice, which the checks below accept. No permission set is
  // given.
  core.complete_login(
      LoginOutcome{{account("6460", "1", "stock"), account("6460", "1", "stock"), account("F001", "9", "futopt")},
                   LoginKind::Certificate,
                   {{"aupt", nullptr}},
                   std::nullopt,
                   std::nullopt});
  // "200" is LoggedIn, which complete_login reports.
  EXPECT_TRUE(s.saw("200"));

  using K = SdkError::Kind;
  // The rows show that the market must fit the account type, the number must match a known
  // account, and the type is compared with case: "Stock" is not "stock". Every mismatch is
  // AccountTypeError.
  struct Case {
    Account account;
    Market market;
    std::optional<K> fails;
  } cases[] = {
      {account("6460", "1", "stock"), Market::Stock, std::nullopt},
      {account("F001", "9", "futopt"), Market::FutOpt, std::nullopt},
      {account("6460", "1", "stock"), Market::FutOpt, K::AccountTypeError},
      {account("6460", "2", "stock"), Market::Stock, K::AccountTypeError},
      {account("6460", "1", "Stock"), Market::Stock, K::AccountTypeError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(text_form(c.account));
    Status st = core.check_account(c.account, c.market);
    ASSERT_EQ(st.ok(), !c.fails);
    if (c.fails) {
      EXPECT_EQ(st.error().sdk_error()->kind, *c.fails);
    }
  }
  // Every permission without a permission set.
  EXPECT_TRUE(core.check_trading_account(account("6460", "1", "stock"), Market::Stock, Permission::StockTrading).ok());

  // A lost connection clears the flag only: known accounts now fail with NotLoginError.
  s.gateway.peer(0)->close();
  EXPECT_TRUE(s.saw("300"));
  auto lost = core.check_account(account("6460", "1", "stock"), Market::Stock);
  ASSERT_FALSE(lost.ok());
  EXPECT_EQ(lost.error().sdk_error()->kind, SdkError::Kind::NotLoginError);
}

TEST(SdkCore, LoginKindsAndPermissions) {
  Session s;
  ASSERT_TRUE(s.core);
  auto& core = *s.core;
  // An API-key login with a certificate and a reduced permission set.
  core.begin_login(std::make_shared<FakeSigner>());
  // API-key login whose permission set holds only StockAccounting; the key id is kept for the
  // session.
  core.complete_login(LoginOutcome{{account("6460", "1", "stock")},
                                   LoginKind::ApiKey,
                                   {},
                                   "key-1",
                                   std::set<Permission>{Permission::StockAccounting}});
  EXPECT_EQ(core.session_api_key_id(), "key-1");
  EXPECT_TRUE(core.check_account(account("6460", "1", "stock"), Market::Stock).ok());
  // StockTrading is outside the set, so the check fails as PermissionDenied and reports which
  // permission was needed.
  auto denied = core.check_trading_account(account("6460", "1", "stock"), Market::Stock, Permission::StockTrading);
  ASSERT_FALSE(denied.ok());
  EXPECT_EQ(denied.error().sdk_error()->kind, SdkError::Kind::PermissionDenied);
  EXPECT_EQ(denied.error().sdk_error()->required, Permission::StockTrading);
  EXPECT_TRUE(core.check_permission(Permission::StockAccounting).ok());

  // A DMA login next: the earlier person's signer, permissions and identity are gone.
  core.begin_login(nullptr);
  EXPECT_FALSE(core.logged_in());
  EXPECT_EQ(core.certificate(), nullptr);
  EXPECT_EQ(core.lock_connector()->signer(), nullptr);
  EXPECT_FALSE(core.session_api_key_id().has_value());
  // After begin_login the account is no longer known, so this is AccountTypeError. After the
  // earlier disconnect, by contrast, known accounts gave NotLoginError.
  EXPECT_EQ(core.check_account(account("6460", "1", "stock"), Market::Stock).error().sdk_error()->kind,
            SdkError::Kind::AccountTypeError);
  core.complete_login(LoginOutcome{{account("6460", "1", "stock")}, LoginKind::Dma, {}, std::nullopt, std::nullopt});
  // A DMA login with no permission set allows trading.
  EXPECT_TRUE(core.check_trading_account(account("6460", "1", "stock"), Market::Stock, Permission::StockTrading).ok());
  // DMA accounts fail while a certificate is held.
  core.begin_login(std::make_shared<FakeSigner>());
  // The two steps here are taken separately, filling DMA accounts while a certificate signer from
  // begin_login is in place.
  core.fill_accounts({account("6460", "1", "stock")}, LoginKind::Dma);
  core.set_logged_in({}, std::nullopt);
  EXPECT_EQ(core.check_account(account("6460", "1", "stock"), Market::Stock).error().sdk_error()->kind,
            SdkError::Kind::AccountTypeError);

  // A failed login leaves the session logged out and without a signer.
  core.fail_login();
  EXPECT_FALSE(core.logged_in());
  EXPECT_EQ(core.certificate(), nullptr);
  EXPECT_FALSE(core.check_logged_in().ok());
}

TEST(SdkCore, LogoutDisconnectsAtOnceAndLoginReconnects) {
  Session s;
  ASSERT_TRUE(s.core);
  auto& core = *s.core;
  core.begin_login(std::make_shared<FakeSigner>());
  core.complete_login(
      LoginOutcome{{account("6460", "1", "stock")}, LoginKind::Certificate, {}, std::nullopt, std::nullopt});
  {
    // logout runs under the core lock, which the block releases before the checks below.
    auto lock = core.lock();
    EXPECT_TRUE(core.logout());
  }
  EXPECT_FALSE(core.logged_in());
  // The logout closes the connection itself rather than waiting for the gateway.
  EXPECT_FALSE(core.lock_connector()->connected());
  EXPECT_EQ(core.certificate(), nullptr);
  // Logout also forgets the accounts, hence AccountTypeError rather than NotLoginError.
  EXPECT_EQ(core.check_account(account("6460", "1", "stock"), Market::Stock).error().sdk_error()->kind,
            SdkError::Kind::AccountTypeError);
  // The listener reports the logout's disconnect as a manual one.
  EXPECT_TRUE(s.saw("302"));

  // ensure_connected opens a new connection, which the second "100" confirms.
  ASSERT_TRUE(core.ensure_connected().ok());
  EXPECT_TRUE(core.lock_connector()->connected());
  EXPECT_TRUE(s.saw("100", 2));
  auto reply =
      core.call(WaitingService::OrderResults, Command<testing::TestBody>{std::nullopt, std::nullopt, {"Y"}, 1});
  ASSERT_TRUE(reply.ok()) << reply.error().text();
}

// A login right after a logout must survive the listener handling the logout's disconnect later.
TEST(SdkCore, LoginRightAfterLogoutOutlivesTheLogoutsDisconnect) {
  Session s;
  ASSERT_TRUE(s.core);
  auto& core = *s.core;
  const LoginOutcome outcome{{account("6460", "1", "stock")}, LoginKind::Certificate, {}, std::nullopt, std::nullopt};
  core.begin_login(std::make_shared<FakeSigner>());
  core.complete_login(outcome);
  {
    // The logout, the reconnect and the new login all run under one core lock. The checks after
    // the block show that the later "302" did not undo the second login.
    auto lock = core.lock();
    EXPECT_TRUE(core.logout());
    ASSERT_TRUE(core.ensure_connected().ok());
    core.begin_login(std::make_shared<FakeSigner>());
    core.complete_login(outcome);
  }
  // "302" is ManualDisconnect; two "200" events mean both logins were reported.
  EXPECT_TRUE(s.saw("302"));
  EXPECT_TRUE(s.saw("200", 2));
  EXPECT_TRUE(core.logged_in());
}

TEST(SdkCore, PendingOrderReplyIsWaitedOnWithoutTheLocks) {
  Session s;
  ASSERT_TRUE(s.core);
  auto& core = *s.core;
  // send runs under the core lock, which the lambda drops on return, leaving only the
  // PendingReply.
  Result<PendingReply> pending = [&] {
    auto lock = core.lock();
    return core.send(OrderService::PlaceOrder, Command<testing::TestBody>{std::nullopt, core.stock_common(), {"Z"}, 1});
  }();
  ASSERT_TRUE(pending.ok());
  // Both locks are free while the order waits.
  {
    auto lock = core.lock();
    auto connector = core.lock_connector();
  }
  // Waiting needs neither lock, and the echo handler returns the order's symb "Z".
  auto reply = wait_order_reply(std::move(pending).value());
  ASSERT_TRUE(reply.ok()) << reply.error().text();
  EXPECT_EQ((*reply)["symb"], "Z");
}

}  // namespace
}  // namespace vorel
