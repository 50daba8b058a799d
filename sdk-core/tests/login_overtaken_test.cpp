// A logout from another thread that overtakes a certificate login once a gateway reply has reached it:
// the login ends as closed, sends nothing more and leaves the session logged out.
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "connector_fixture.hpp"
#include "gateway_test_server.hpp"
#include "vorel/vorel_sdk/auth/auth.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"

namespace vorel {
namespace {

using nlohmann::json;
using testing::Peer;
using testing::RecordingSink;
using testing::TestGateway;

constexpr const char* kPersonalId = "A123456789";

// A PKCS#12 file holding a fresh key and a certificate of the person, valid now.
std::string write_person_p12(const std::string& password) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(2048), EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 7);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(kPersonalId), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  X509_set_pubkey(cert.get(), key.get());
  X509_sign(cert.get(), key.get(), EVP_sha256());
  std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(
      PKCS12_create(password.c_str(), "person", key.get(), cert.get(), nullptr, 0, 0, 0, 0, 0), PKCS12_free);
  const auto path =
      std::filesystem::temp_directory_path() / ("vorel-login-overtaken-" + std::to_string(::getpid()) + ".p12");
  FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_TRUE(f && p12 && i2d_PKCS12_fp(f, p12.get()) == 1);
  if (f) std::fclose(f);
  return path.string();
}

json login_reply(bool with_accounts) {
  json reply = {{"TAStatus", {{"date", "20240105"}, {"time", "093000"}, {"code", 0}, {"count", 0}}},
                {"XPSAUTHN", {{"ptid", kPersonalId}, {"lmor", "tcp//127.0.0.1"}}}};
  if (with_accounts)
    reply["XPPPARTYS"] = {
        {"XPPPARTYS",
         json::array(
             {{{"comp", 6460}, {"ptid", "1234567"}, {"domn", 1}, {"mode", 0}, {"chst_25", 0}, {"name", "name"}}})}};
  return reply;
}

// Plays the two login steps: answers each at once, except the step `held`, whose request is kept until
// the test answers it on the first connection.
class LoginGateway {
 public:
  explicit LoginGateway(int held)
      : gateway_([this, held](Peer& peer, const std::string& text) {
          auto [header, body] = testing::split_method_call(text);
          const int step = body.value("auca", 0) == 100 ? 2 : 1;
          std::lock_guard lock(mutex_);
          steps_.push_back(step);
          if (step == held) {
            held_id_ = header["_requestID"].get<std::string>();
            cv_.notify_all();
          } else {
            peer.send(testing::reply_text(header["_requestID"], login_reply(step == 2)));
          }
        }) {}

  // The connection goes before the server that runs it.
  ~LoginGateway() { peer_.reset(); }

  std::string url() const { return gateway_.url(); }
  void take_peer() {
    auto peer = gateway_.peer(0);
    std::lock_guard lock(mutex_);
    peer_ = std::move(peer);
  }

  // The held request's identifier, once it has come.
  std::optional<std::string> held_request() {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, std::chrono::seconds(10), [&] { return held_id_.has_value(); })) return std::nullopt;
    return held_id_;
  }
  void answer(const std::string& id, bool with_accounts) {
    std::lock_guard lock(mutex_);
    peer_->send(testing::reply_text(id, login_reply(with_accounts)));
  }
  std::vector<int> steps() {
    std::lock_guard lock(mutex_);
    return steps_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<int> steps_;
  std::optional<std::string> held_id_;
  std::shared_ptr<Peer> peer_;
  TestGateway gateway_;  // last: its thread stops before the rest goes
};

// Joins a login's thread on every way out of a test, after a logout if it still runs.
struct JoinAfterLogout {
  std::thread& thread;
  SdkCore& core;
  ~JoinAfterLogout() {
    if (!thread.joinable()) return;
    {
      auto session = core.lock();
      core.logout();
    }
    thread.join();
  }
};

// The reply of the held step reaches the login's call while the test holds the session lock, as a
// logout() from Python does; the logout runs there, and only then may the login go on. Its next step
// under the lock finds that a logout overtook it.
TEST(LoginOvertaken, ALogoutAfterAReplyEndsTheLogin) {
  const std::string p12 = write_person_p12(kPersonalId);
  for (int held : {1, 2}) {
    SCOPED_TRACE("the reply to step " + std::to_string(held));
    LoginGateway gateway(held);
    auto sink = std::make_shared<RecordingSink>();
    ConnectorSettings settings;
    settings.url = gateway.url();
    // A login that went on past the logout ends in time rather than waiting for ever.
    settings.call_timeout = std::chrono::seconds(10);
    auto made = SdkCore::create("2.2.8", settings, sink);
    ASSERT_TRUE(made.ok()) << made.error().text();
    std::shared_ptr<SdkCore> core = std::move(made).value();
    gateway.take_peer();

    std::optional<Result<std::vector<Account>>> result;
    std::thread login([&] {
      auto logins = core->lock_login();
      result = auth::login(*core, kPersonalId, "pw", p12, std::nullopt);
    });
    // A failed assertion leaves the test with the login still running: a logout ends whatever it waits
    // for, so that it can be joined and the failure reported.
    JoinAfterLogout joining{login, *core};
    auto id = gateway.held_request();
    ASSERT_TRUE(id.has_value());
    {
      auto session = core->lock();
      gateway.answer(*id, held == 2);
      // Taken by the login's call: nothing waits for a reply any more.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (core->lock_connector()->registry()->waiting_calls() != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
      ASSERT_EQ(core->lock_connector()->registry()->waiting_calls(), 0u);
      EXPECT_TRUE(core->logout());
    }
    login.join();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->ok() ? "logged in" : result->error().text(),
              "Unable to make method calls because underlying connection is closed");
    EXPECT_FALSE(core->logged_in());
    // Nothing went out after the overtaken step, and the session never counted as logged in.
    EXPECT_EQ(gateway.steps(), (held == 1 ? std::vector<int>{1} : std::vector<int>{1, 2}));
    auto events = sink->events.items();
    EXPECT_EQ(std::count(events.begin(), events.end(), "200"), 0);
  }
  std::filesystem::remove(p12);
}

}  // namespace
}  // namespace vorel
