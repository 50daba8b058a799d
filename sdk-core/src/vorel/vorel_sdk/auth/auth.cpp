#include "vorel/vorel_sdk/auth/auth.hpp"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>

#include "util/log.hpp"
#include "util/text.hpp"

namespace vorel::auth {

namespace {

using models::AccountResponse;
using models::PersonalInfo;
using nlohmann::json;

constexpr std::string_view kNoticeEventError = "ChangePass event send error";
constexpr std::string_view kLoginFailedEventError = "send login failed error";
constexpr std::string_view kLoggedInEventError = "send ws connected info error";

// A closed event channel never fails a login: the event is dropped and the loss logged.
void queue_event(LoginSession& session, SdkEvent event, std::string_view target, std::string_view error_text) {
  if (!send_event(session.event_sender(), std::move(event))) log::error(target, error_text);
}

// Nothing of the previous person may outlive the start of a login, nor of a login that failed.
void forget_person(LoginSession& session) {
  session.clear_login_state();
  session.set_certificate(nullptr);
  session.with_connector([](LoginConnector& c) { c.set_signer(nullptr); });
}

void announce_notice(LoginSession& session, const PersonalInfo& person, std::string_view target) {
  auto notice = reply_notice(person);
  if (!notice) return;
  queue_event(session, SdkEvent::message(*notice), target, kNoticeEventError);
  std::string line = *notice + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void set_up_session(LoginSession& session, const PersonalInfo& person, std::string_view clerk) {
  session.set_logged_in(person);
  session.set_clerk(clerk);
}

Result<AccountResponse> read_reply(const json& body) {
  auto reply = models::read_account_response(body);
  if (!reply) return SdkError::of(SdkError::Kind::LoginError);
  return reply;
}

void set_up_permissions(LoginSession& session, const AccountResponse& reply, std::string_view flow) {
  models::PermissionSet set;
  if (reply.XPSAZBIZS) set = models::permissions_from_entries(reply.XPSAZBIZS->XPSAZBIZS);
  if (set.empty()) {
    log::info(log::kClient, "[" + std::string(flow) + "] No permissions in XPSAZBIZS, using full access");
    session.set_permissions(std::nullopt);
  } else {
    log::info(log::kClient, "[" + std::string(flow) + "] Loaded permissions from XPSAZBIZS: " +
                                models::permission_set_text(set));
    session.set_permissions(std::move(set));
  }
}

void register_accounts(LoginSession& session, const std::vector<Account>& accounts, LoginKind kind) {
  session.clear_accounts();
  session.fill_accounts(accounts, kind);
}

// Loads the person's certificate and installs it in the session; the connector gets it with its lock.
Result<std::shared_ptr<const SigningCert>> install_certificate(LoginSession& session, const std::string& personal_id,
                                                               const std::string& cert_path,
                                                               const std::optional<std::string>& cert_pass) {
  auto loaded = load_signing_cert(cert_path, cert_pass.value_or(personal_id), personal_id);
  if (!loaded) return std::move(loaded).error();
  auto cert = std::make_shared<const SigningCert>(std::move(loaded.value()));
  session.set_certificate(cert);
  return cert;
}

// The certificate proof: the personal identifier signed with the session's certificate.
Result<json> prove_certificate(LoginSession& session, const SigningCert& cert, const std::string& personal_id,
                               std::string_view target) {
  std::optional<Result<json>> out;
  session.with_connector([&](LoginConnector& c) {
    auto body = models::new_authenticate_phase2(personal_id, personal_id, sign_text(cert, personal_id),
                                                cert_serial_text(cert));
    auto reply = c.call(body);
    if (!reply) {
      queue_event(session, SdkEvent::of(SdkEvent::Kind::LoginFailed), target, kLoginFailedEventError);
      out.emplace(to_login_error2(reply.error()));
    } else {
      out.emplace(std::move(reply));
    }
  });
  return std::move(*out);
}

// The two-request logins: a first request (password or API key), then the certificate proof.
Result<std::vector<Account>> certificate_login(LoginSession& session, const std::string& personal_id,
                                               const std::string& cert_path,
                                               const std::optional<std::string>& cert_pass,
                                               const std::function<Result<json>(LoginConnector&)>& first_call,
                                               std::string_view target, std::string_view proof_log,
                                               LoginKind kind, bool api_key) {
  auto cert = install_certificate(session, personal_id, cert_path, cert_pass);
  if (!cert) return std::move(cert).error();

  std::optional<Result<json>> first;
  session.with_connector([&](LoginConnector& c) {
    c.set_signer(*cert);
    if (!c.connected()) {
      if (auto s = c.connect(); !s) {
        first.emplace(std::move(s).error());
        return;
      }
    }
    auto reply = first_call(c);
    first.emplace(reply ? std::move(reply) : Result<json>(to_login_error2(reply.error())));
  });
  if (!*first) return std::move(*first).error();

  auto reply1 = read_reply(first->value());
  if (!reply1) return std::move(reply1).error();
  announce_notice(session, reply1->XPSAUTHN, target);
  log::info(log::kClient, proof_log);

  if (auto s = check_cert_validity(**cert, personal_id); !s) return std::move(s).error();

  auto second = prove_certificate(session, **cert, personal_id, target);
  if (!second) return std::move(second).error();
  set_up_session(session, reply1->XPSAUTHN, models::kClerkCertificate);

  auto reply2 = read_reply(second.value());
  if (!reply2) return std::move(reply2).error();
  if (api_key) set_up_permissions(session, *reply2, "apikey_login");

  auto accounts = models::accounts_from_reply(*reply2);
  if (!accounts) return std::move(accounts).error();
  if (accounts->empty()) return SdkError::of(SdkError::Kind::NoTradeAccountError);
  register_accounts(session, *accounts, kind);
  queue_event(session, SdkEvent::of(SdkEvent::Kind::LoggedIn), target, kLoggedInEventError);
  return accounts;
}

// The one-request logins without certificate: DMA and API-key DMA.
Result<std::vector<Account>> single_request_login(LoginSession& session,
                                                  const std::function<Result<json>(LoginConnector&)>& call,
                                                  std::string_view target, LoginKind kind, bool api_key) {
  std::optional<Result<json>> result;
  session.with_connector([&](LoginConnector& c) {
    if (!c.connected()) {
      if (auto s = c.connect(); !s) {
        result.emplace(std::move(s).error());
        return;
      }
    }
    auto reply = call(c);
    if (!reply) {
      queue_event(session, SdkEvent::of(SdkEvent::Kind::LoginFailed), target, kLoginFailedEventError);
      result.emplace(to_login_error2(reply.error()));
    } else {
      result.emplace(std::move(reply));
    }
  });
  if (!*result) return std::move(*result).error();

  auto reply = read_reply(result->value());
  if (!reply) return std::move(reply).error();
  set_up_session(session, reply->XPSAUTHN, models::kClerkDma);
  announce_notice(session, reply->XPSAUTHN, target);
  if (api_key) set_up_permissions(session, *reply, "apikey_dma_login");

  auto accounts = models::dma_accounts_from_reply(*reply);
  if (!accounts) return std::move(accounts).error();
  register_accounts(session, *accounts, kind);
  queue_event(session, SdkEvent::of(SdkEvent::Kind::LoggedIn), target, kLoggedInEventError);
  return accounts;
}

// Runs one login after forgetting the previous person; any failure leaves the session logged out.
Result<std::vector<Account>> fresh_login(LoginSession& session,
                                         const std::function<Result<std::vector<Account>>()>& steps) {
  forget_person(session);
  auto result = steps();
  if (!result) forget_person(session);
  return result;
}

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

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

// The reader's fault as "<what> at line L column C", counting from the failing byte.
std::string json_fault_text(std::string_view text, const nlohmann::json::parse_error& e) {
  std::size_t at = e.byte == 0 ? 0 : static_cast<std::size_t>(e.byte) - 1;
  std::string what;
  if (at >= text.size()) {
    what = "EOF while parsing a value";
    at = text.size();
  } else if (std::string_view(e.what()).find("expected end of input") != std::string_view::npos) {
    what = "trailing characters";
  } else {
    what = "expected value";
  }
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

std::optional<std::string> reply_notice(const PersonalInfo& person) {
  if (!person.auec) return std::nullopt;
  return *person.auec + "，" + person.auea.value_or("");
}

Status check_cert_validity(const SigningCert& cert, std::string_view personal_id,
                           std::chrono::system_clock::time_point now) {
  if (cert.not_after() <= now) return SdkError::wrap(CertError{CertError::Kind::CertExpiredError, utc8_text(cert.not_after())});
  if (!cert_subject_matches(cert, personal_id)) return SdkError::wrap(CertError{CertError::Kind::SubjectNotMatchError, {}});
  return {};
}

Status check_dma_settings(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return SdkError::wrap(DmaError{DmaError::Kind::FileOpenFail, path});
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return SdkError::wrap(DmaError{DmaError::Kind::DmaFileReadError, {}});
  file.close();
  if (!valid_utf8(content)) return SdkError::wrap(DmaError{DmaError::Kind::DmaFileReadError, {}});
  try {
    (void)nlohmann::json::parse(content);
  } catch (const nlohmann::json::parse_error& e) {
    return Error::json(json_fault_text(content, e));
  }
  return {};
}

Result<std::vector<Account>> login(LoginSession& session, const std::string& personal_id, const std::string& pass,
                                   const std::string& cert_path, const std::optional<std::string>& cert_pass) {
  log::info(log::kClient, "[login] personal_id=" + quoted_text(personal_id));
  return fresh_login(session, [&] {
    auto first = [&](LoginConnector& c) {
      return c.call(models::new_authenticate_phase1(personal_id, pass, session.version()));
    };
    return certificate_login(session, personal_id, cert_path, cert_pass, first, kAuthTarget,
                             "this account require 2fa", LoginKind::Certificate, false);
  });
}

Result<std::vector<Account>> apikey_login(LoginSession& session, const std::string& personal_id,
                                          const std::string& api_key, const std::string& cert_path,
                                          const std::optional<std::string>& cert_pass) {
  log::info(log::kClient, "[apikey_login] personal_id=" + quoted_text(personal_id));
  return fresh_login(session, [&] {
    auto first = [&](LoginConnector& c) {
      return c.call(models::new_authenticate_api_key(personal_id, api_key, std::string(models::kClerkCertificate),
                                                     session.version()));
    };
    return certificate_login(session, personal_id, cert_path, cert_pass, first, kApiKeyAuthTarget,
                             "API Key account requires certificate validation", LoginKind::ApiKey, true);
  });
}

Result<std::vector<Account>> apikey_dma_login(LoginSession& session, const std::string& personal_id,
                                              const std::string& api_key) {
  log::info(log::kClient, "[apikey_dma_login] personal_id=" + quoted_text(personal_id));
  return fresh_login(session, [&] {
    auto call = [&](LoginConnector& c) {
      return c.call(models::new_authenticate_api_key_dma(personal_id, api_key, session.version()));
    };
    return single_request_login(session, call, kApiKeyAuthTarget, LoginKind::ApiKeyDma, true);
  });
}

Result<std::vector<Account>> dma_login(LoginSession& session, const std::string& personal_id,
                                       const std::string& pass) {
  log::info(log::kClient, "[dma_login] personal_id=" + quoted_text(personal_id));
  return fresh_login(session, [&]() -> Result<std::vector<Account>> {
    if (auto s = check_dma_settings(std::string(kDmaSettingsPath)); !s) return std::move(s).error();
    auto call = [&](LoginConnector& c) {
      return c.call(models::new_dma_authenticate(personal_id, pass, session.version()));
    };
    return single_request_login(session, call, kDmaAuthTarget, LoginKind::Dma, false);
  });
}

bool logout(LoginSession& session) {
  log::info(log::kClient, "[logout] user manually logout");
  queue_event(session, SdkEvent::of(SdkEvent::Kind::LogoutAttempt), kAuthTarget, "send logout info error");
  session.clear_login_state();
  session.set_certificate(nullptr);
  session.with_connector([](LoginConnector& c) {
    c.set_signer(nullptr);
    c.disconnect();
  });
  return true;
}

}  // namespace vorel::auth
