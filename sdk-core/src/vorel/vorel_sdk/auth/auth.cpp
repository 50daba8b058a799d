/*
 * Runs the four login flows against the gateway and records their outcome in the shared SdkCore
 * session. Each public entry point goes through fresh_login, which resets the session, stores the
 * logout count and calls fail_login when the steps fail. certificate_login sends a first request
 * and then a signed certificate proof; single_request_login sends one request. Each step that
 * changes the session or sends takes core.lock() and checks still_current, while the handshake and
 * the wait for a reply run unlocked, so a logout on another thread ends the login at its next
 * locked step.
 */
#include "vorel/vorel_sdk/auth/auth.hpp"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

#include "transport/transport_error.hpp"
#include "util/log.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"
#include "vorel/methods/services.hpp"
#include "vorel/vorel_sdk/auth/cert_signer.hpp"

namespace vorel::auth {

namespace {

using models::AccountResponse;
using models::PersonalInfo;
using nlohmann::json;

// Texts logged under the flow's target when an event cannot be queued.
constexpr std::string_view kNoticeEventError = "ChangePass event send error";
constexpr std::string_view kLoginFailedEventError = "send login failed error";
[[maybe_unused]] constexpr std::string_view kLoggedInEventError = "send ws connected info error";

// The logouts the session had seen when this thread's login began. A logout from another thread
// overtakes the login: its next step under the session lock finds the count changed and ends it.
thread_local std::uint64_t login_started_after = 0;

// Checked under the session lock before each step that changes the session or sends.
Status still_current(const SdkCore& core) {
  // Any logout counted since fresh_login stored login_started_after fails the step with the
  // transport's connection-closed error.
  if (core.logouts() != login_started_after) return transport::connection_closed_error();
  return {};
}

// A closed event channel never fails a login: the event is dropped and the loss logged.
void queue_event(SdkCore& core, SdkEvent event, std::string_view target, std::string_view error_text) {
  if (!send_event(core.event_sender(), std::move(event))) log::error(target, error_text);
}

// Only a reply that carries auec has a notice; the text goes out as a message event and also to
// standard output, flushed at once.
void announce_notice(SdkCore& core, const PersonalInfo& person, std::string_view target) {
  auto notice = reply_notice(person);
  if (!notice) return;
  queue_event(core, SdkEvent::message(*notice), target, kNoticeEventError);
  std::string line = *notice + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// Whatever the reader reports, the caller sees only a LoginError.
Result<AccountResponse> read_reply(const json& body) {
  auto reply = models::read_account_response(body);
  if (!reply) return SdkError::of(SdkError::Kind::LoginError);
  return reply;
}

// Absent means every permission: no "XPSAZBIZS", or entries that grant nothing.
std::optional<std::set<Permission>> permissions_of(const AccountResponse& reply, std::string_view flow) {
  models::PermissionSet set;
  if (reply.XPSAZBIZS) set = models::permissions_from_entries(reply.XPSAZBIZS->XPSAZBIZS);
  // An empty set is never returned; it becomes nullopt, which complete() stores as the outcome's
  // permissions.
  if (set.empty()) {
    log::info(log::kClient, "[" + std::string(flow) + "] No permissions in XPSAZBIZS, using full access");
    return std::nullopt;
  }
  log::info(log::kClient,
            "[" + std::string(flow) + "] Loaded permissions from XPSAZBIZS: " + models::permission_set_text(set));
  // Copying into a std::set orders the permissions by their declared member order and drops
  // duplicates.
  return std::set<Permission>(set.begin(), set.end());
}

// Builds the person record kept in the session: ptid and ausq as they are, each optional field as
// its value or JSON null, so every key is always present.
json person_json(const PersonalInfo& p) {
  json o = json::object();
  o["ptid"] = p.ptid;
  o["aupt"] = p.aupt ? json(*p.aupt) : json(nullptr);
  o["auec"] = p.auec ? json(*p.auec) : json(nullptr);
  o["auea"] = p.auea ? json(*p.auea) : json(nullptr);
  o["lmor"] = p.lmor ? json(*p.lmor) : json(nullptr);
  o["ausq"] = p.ausq;
  return o;
}

// Fills the LoginOutcome before taking the lock, so the locked section only checks still_current
// and hands the outcome over; a logout since the login began discards it.
Status complete(SdkCore& core, std::vector<Account> accounts, LoginKind kind, const PersonalInfo& person,
                std::optional<std::set<Permission>> permissions, std::string_view target) {
  LoginOutcome outcome;
  outcome.log_target = target;
  outcome.accounts = std::move(accounts);
  outcome.kind = kind;
  outcome.person = person_json(person);
  outcome.api_key_id = person.aupt;
  outcome.permissions = std::move(permissions);
  auto session = core.lock();
  if (Status st = still_current(core); !st) return st;
  core.complete_login(std::move(outcome));
  return {};
}

// Stores the clerk under the session lock without a still_current check.
void set_clerk(SdkCore& core, std::string_view clerk) {
  auto session = core.lock();
  core.set_clerk(std::string(clerk));
}

// Connects when needed, then sends one login record and waits for its reply. The connection's own
// error comes back unchanged; a failed call becomes "Login Error, " + its text, and with
// `failure_event` queues "login failed".
template <class Body>
Result<json> login_request(SdkCore& core, const WaitingService& service, const Body& body, bool failure_event,
                           std::string_view target) {
  // Exactly one of sent and opening gets a value in the locked block below: sent when a connection
  // already exists, opening otherwise.
  std::optional<Result<SentCall>> sent;
  std::shared_ptr<detail::Opening> opening;
  {
    auto session = core.lock();
    if (Status st = still_current(core); !st) return std::move(st).error();
    // The connector lock is taken inside the session lock, in the same order as after the
    // handshake below.
    auto connector = core.lock_connector();
    if (connector->connected())
      sent.emplace(send_query(*connector, service, body));
    else
      opening = connector->begin_connect();
  }
  if (opening) {
    // The wait for the old line's end and the handshake run with no lock held: a logout meanwhile
    // ends them.
    WsConnector::open_line(*opening);
    auto session = core.lock();
    auto connector = core.lock_connector();
    // A failed handshake returns its own error before still_current is checked, so it is not
    // replaced by the closed-connection error.
    if (auto s = connector->finish_connect(*opening); !s) return std::move(s).error();
    if (Status st = still_current(core); !st) return std::move(st).error();
    sent.emplace(send_query(*connector, service, body));
  }
  // A send failure skips the wait and continues as a failed reply, so it also gets the
  // login-failed event and the Login Error conversion.
  auto reply = *sent ? await_reply(std::move(*sent).value()) : Result<json>(std::move(*sent).error());
  if (reply) return reply;
  if (failure_event) queue_event(core, SdkEvent::of(SdkEvent::Kind::LoginFailed), target, kLoginFailedEventError);
  // Only failures of the send or the wait reach here; earlier returns bypass both the event and
  // the conversion.
  return to_login_error2(reply.error());
}

// The two-request logins: a first request (password or API key), then the certificate proof.
template <class FirstBody>
Result<std::vector<Account>> certificate_login(SdkCore& core, const std::string& personal_id,
                                               const std::string& cert_path,
                                               const std::optional<std::string>& cert_pass,
                                               const WaitingService& first_service, const FirstBody& first_body,
                                               std::string_view target, std::string_view proof_log, LoginKind kind) {
  // The certificate password defaults to the personal id when none is given.
  auto loaded = load_signing_cert(cert_path, cert_pass.value_or(personal_id), personal_id);
  if (!loaded) return std::move(loaded).error();
  // Held as a shared const object so the same certificate feeds both the signer installed in the
  // session and the later proof signing.
  auto cert = std::make_shared<const SigningCert>(std::move(loaded.value()));
  {
    auto session = core.lock();
    if (Status st = still_current(core); !st) return std::move(st).error();
    // Installs the certificate signer in the session before any request is sent.
    core.begin_login(std::make_shared<CertSigner>(cert));
  }

  // The first request queues no login-failed event; only the proof request does.
  auto first = login_request(core, first_service, first_body, false, target);
  if (!first) return std::move(first).error();
  auto reply1 = read_reply(first.value());
  if (!reply1) return std::move(reply1).error();
  // The notice comes from the first reply, and that reply's XPSAUTHN is also the person later
  // recorded by complete.
  announce_notice(core, reply1->XPSAUTHN, target);
  log::info(log::kClient, proof_log);

  // Expiry and subject are checked only after the first request succeeds, so a wrong password is
  // reported before an expired or mismatched certificate, while a certificate that cannot be
  // loaded fails before any request.
  if (auto s = check_cert_validity(*cert, personal_id); !s) return std::move(s).error();

  // The personal id fills both identity arguments and is also the signed text; the certificate
  // serial travels with the signature.
  auto proof = methods::new_authenticate_phase2(personal_id, personal_id, sign_text(*cert, personal_id),
                                                cert_serial_text(*cert));
  auto second = login_request(core, WaitingService::AuthenticatePhase2, proof, true, target);
  if (!second) return std::move(second).error();
  // The clerk is set as soon as the proof succeeds, before its reply is read.
  set_clerk(core, methods::kClerkCertificate);

  auto reply2 = read_reply(second.value());
  if (!reply2) return std::move(reply2).error();
  std::optional<std::set<Permission>> permissions;
  // Only API-key logins restrict permissions; a password login keeps nullopt, which means every
  // permission.
  if (kind == LoginKind::ApiKey) permissions = permissions_of(*reply2, "apikey_login");

  auto accounts = models::accounts_from_reply(*reply2);
  if (!accounts) return std::move(accounts).error();
  // A reply with no accounts fails the login as NoTradeAccountError even though the gateway
  // accepted the proof.
  if (accounts->empty()) return SdkError::of(SdkError::Kind::NoTradeAccountError);
  if (Status st = complete(core, accounts.value(), kind, reply1->XPSAUTHN, std::move(permissions), target); !st)
    return std::move(st).error();
  return accounts;
}

// The one-request logins without certificate: DMA and API-key DMA.
template <class Body>
Result<std::vector<Account>> single_request_login(SdkCore& core, const WaitingService& service, const Body& body,
                                                  std::string_view target, LoginKind kind) {
  // A failure of this single request queues the login-failed event.
  auto result = login_request(core, service, body, true, target);
  if (!result) return std::move(result).error();
  auto reply = read_reply(result.value());
  if (!reply) return std::move(reply).error();
  // Unlike the certificate flow, the clerk is set before the notice is announced and before the
  // accounts are read.
  set_clerk(core, methods::kClerkDma);
  announce_notice(core, reply->XPSAUTHN, target);
  std::optional<std::set<Permission>> permissions;
  if (kind == LoginKind::ApiKeyDma) permissions = permissions_of(*reply, "apikey_dma_login");

  // Unlike the certificate flow, this function does not itself reject an empty account list.
  auto accounts = models::dma_accounts_from_reply(*reply);
  if (!accounts) return std::move(accounts).error();
  if (Status st = complete(core, accounts.value(), kind, reply->XPSAUTHN, std::move(permissions), target); !st)
    return std::move(st).error();
  return accounts;
}

// Runs one login after forgetting the previous person; any failure leaves the session logged out
// with no signer. The session lock is held for each step, never while the gateway is awaited.
template <class Steps>
Result<std::vector<Account>> fresh_login(SdkCore& core, Steps&& steps) {
  {
    // Clearing the previous person and recording the logout count happen in one locked step, so
    // any logout after it is seen by still_current.
    auto session = core.lock();
    core.begin_login(nullptr);
    login_started_after = core.logouts();
  }
  // The steps run with no lock held; each step takes the session lock itself.
  Result<std::vector<Account>> result = steps();
  // fail_login runs for any failed step, including one ended by a logout; a successful result
  // leaves the session as complete() set it.
  if (!result) {
    auto session = core.lock();
    core.fail_login();
  }
  return result;
}

// Formats a time as wall-clock text at UTC+8 by shifting eight hours and splitting into day and
// time of day; for example 20:30:00 UTC prints as 04:30:00 of the next day with "+08:00".
std::string utc8_text(std::chrono::sys_seconds t) {
  auto local = t + std::chrono::hours(8);
  auto day = std::chrono::floor<std::chrono::days>(local);
  std::chrono::year_month_day ymd{day};
  std::chrono::hh_mm_ss hms{local - day};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02lld:%02lld:%02lld +08:00", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long long>(hms.hours().count()), static_cast<long long>(hms.minutes().count()),
                static_cast<long long>(hms.seconds().count()));
  return buf;
}

// The reader's fault as "<what> at line L column C", counting from the failing byte.
std::string json_fault_text(std::string_view text, const nlohmann::json::parse_error& e) {
  // The code treats e.byte as counting from 1, so 0 and 1 both point at the first byte of the
  // text.
  std::size_t at = e.byte == 0 ? 0 : static_cast<std::size_t>(e.byte) - 1;
  std::string what;
  // A position at or past the end means the input ran out, for example text that stops inside an
  // array; the position is then clamped to the text's length.
  if (at >= text.size()) {
    what = "EOF while parsing a value";
    at = text.size();
  } else if (std::string_view(e.what()).find("expected end of input") != std::string_view::npos) {
    what = "trailing characters";
  } else {
    what = "expected value";
  }
  // Lines count from 1; the column counts the characters before the fault on its line, plus one
  // for the failing byte when it lies inside the text. A fault at the third byte of "1 2" (at = 2)
  // gives column 3; at the end of input there is no extra one.
  std::size_t line = 1, column = 0;
  for (std::size_t i = 0; i < at && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  if (at < text.size()) ++column;
  return what + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace

// Only auec decides whether there is a notice; when auea is missing, the text ends in the
// full-width comma.
std::optional<std::string> reply_notice(const PersonalInfo& person) {
  if (!person.auec) return std::nullopt;
  return *person.auec + "，" + person.auea.value_or("");
}

// Expiry is checked first and reports the expiry time as UTC+8 text; a certificate that ends
// exactly at now already counts as expired.
Status check_cert_validity(const SigningCert& cert, std::string_view personal_id,
                           std::chrono::system_clock::time_point now) {
  if (cert.not_after() <= now)
    return SdkError::wrap(CertError{CertError::Kind::CertExpiredError, utc8_text(cert.not_after())});
  if (!cert_subject_matches(cert, personal_id))
    return SdkError::wrap(CertError{CertError::Kind::SubjectNotMatchError, {}});
  return {};
}

// Checks the DMA settings file only for readability, valid UTF-8 and well-formed JSON; the parsed
// value is discarded.
Status check_dma_settings(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return SdkError::wrap(DmaError{DmaError::Kind::FileOpenFail, path});
  std::string content;
  try {
    // Reads the whole file as raw bytes; binary mode keeps line endings untranslated, so the
    // reported positions match the file.
    content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    // A read error (a directory opens, then fails to read) is thrown from inside the stream buffer.
    return SdkError::wrap(DmaError{DmaError::Kind::DmaFileReadError, {}});
  }
  // A failure that set badbit without throwing is also a read error.
  if (file.bad()) return SdkError::wrap(DmaError{DmaError::Kind::DmaFileReadError, {}});
  file.close();
  // The reader would skip a byte-order mark; the settings file must not start with one.
  if (content.starts_with("\xEF\xBB\xBF")) return Error::json("expected value at line 1 column 1");
  // Invalid UTF-8 is reported as a read error, not as a JSON fault.
  if (!utf8::valid(content)) return SdkError::wrap(DmaError{DmaError::Kind::DmaFileReadError, {}});
  try {
    [[maybe_unused]] const auto parsed = nlohmann::json::parse(content);
  } catch (const nlohmann::json::parse_error& e) {
    return Error::json(json_fault_text(content, e));
  } catch (const nlohmann::json::exception&) {
    // Well-formed text whose number does not fit a double.
    return Error::json("number out of range");
  }
  return {};
}

// Password login: the first request carries the password and the SDK version, and the certificate
// proof follows.
Result<std::vector<Account>> login(SdkCore& core, const std::string& personal_id, const std::string& pass,
                                   const std::string& cert_path, const std::optional<std::string>& cert_pass) {
  log::info(log::kClient, "[login] personal_id=" + text::quoted(personal_id));
  return fresh_login(core, [&] {
    return certificate_login(core, personal_id, cert_path, cert_pass, WaitingService::AuthenticatePhase1,
                             methods::new_authenticate_phase1(personal_id, pass, core.version()), kAuthTarget,
                             "this account require 2fa", LoginKind::Certificate);
  });
}

// API-key login with a certificate: the first request names the certificate clerk, and the proof
// reply's XPSAZBIZS restricts the permissions.
Result<std::vector<Account>> apikey_login(SdkCore& core, const std::string& personal_id, const std::string& api_key,
                                          const std::string& cert_path, const std::optional<std::string>& cert_pass) {
  log::info(log::kClient, "[apikey_login] personal_id=" + text::quoted(personal_id));
  return fresh_login(core, [&] {
    return certificate_login(core, personal_id, cert_path, cert_pass, WaitingService::ApikeyAuthenticate,
                             methods::new_authenticate_api_key(personal_id, api_key,
                                                               std::string(methods::kClerkCertificate), core.version()),
                             kApiKeyAuthTarget, "API Key account requires certificate validation", LoginKind::ApiKey);
  });
}

// API-key login without a certificate: one request, and its reply's XPSAZBIZS restricts the
// permissions.
Result<std::vector<Account>> apikey_dma_login(SdkCore& core, const std::string& personal_id,
                                              const std::string& api_key) {
  log::info(log::kClient, "[apikey_dma_login] personal_id=" + text::quoted(personal_id));
  return fresh_login(core, [&] {
    return single_request_login(core, WaitingService::ApikeyDmaAuthenticate,
                                methods::new_authenticate_api_key_dma(personal_id, api_key, core.version()),
                                kApiKeyAuthTarget, LoginKind::ApiKeyDma);
  });
}

// DMA login: the local settings file must read and parse before any request is sent, and a failure
// there still goes through fresh_login, so the session ends logged out.
Result<std::vector<Account>> dma_login(SdkCore& core, const std::string& personal_id, const std::string& pass) {
  log::info(log::kClient, "[dma_login] personal_id=" + text::quoted(personal_id));
  return fresh_login(core, [&]() -> Result<std::vector<Account>> {
    if (auto s = check_dma_settings(std::string(kDmaSettingsPath)); !s) return std::move(s).error();
    return single_request_login(core, WaitingService::DmaAuthenticate,
                                methods::new_dma_authenticate(personal_id, pass, core.version()), kDmaAuthTarget,
                                LoginKind::Dma);
  });
}

}  // namespace vorel::auth
