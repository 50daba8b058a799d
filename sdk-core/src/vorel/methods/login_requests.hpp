// The request records of the login flows. They travel as the whole body of their call, never inside the
// Command envelope. Their text forms show passwords, API keys and signatures as "***": they exist for
// log lines only.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vorel::methods {

// "32800" marks the certificate and API-key logins, "32801" the two DMA logins.
inline constexpr std::string_view kClerkCertificate = "32800";
inline constexpr std::string_view kClerkDma = "32801";

// "Tindo_Py_API," followed by the module's version text.
std::string client_text(std::string_view version);

// First request of the certificate login (AthMFAAUTHN).
struct AuthenticatePhase1 {
  std::int32_t domn = 0;
  std::int32_t mode = 0;
  std::int32_t auca = 0;
  std::string personal_id;
  std::int32_t auno = 0;
  std::string password;
  std::string version;
  std::string clerk;
  std::int32_t is_json = 1;
};
AuthenticatePhase1 new_authenticate_phase1(std::string personal_id, std::string password, std::string_view version);

// The certificate proof (AthMFAAUTHN): the signed personal identifier and the certificate's serial.
struct AuthenticatePhase2 {
  std::int32_t domn = 0;
  std::int32_t mode = 0;
  std::int32_t auca = 100;
  std::string personal_id;
  std::int32_t auno = 0;
  std::string plaintext;
  std::string signature;
  std::string clerk;
  std::string serial;
  std::int32_t is_json = 1;
};
AuthenticatePhase2 new_authenticate_phase2(std::string personal_id, std::string plaintext, std::string signature,
                                           std::string serial);

// The DMA login (AthPWDAUTHN).
struct DMAAuthenticate {
  std::string personal_id;
  std::int32_t auno = 0;
  std::string auin;  // the login password
  std::string clerk;
  std::string version;
  std::int32_t is_json = 1;
};
DMAAuthenticate new_dma_authenticate(std::string personal_id, std::string auin, std::string_view version);

// The code request of the market-data token exchange (Ath3rdAUTHN).
struct AuthEncrypt {
  std::string code = "TINDO";
  std::int32_t is_json = 1;
};

// The API-key login (AthMFAAUTHN).
struct AuthenticateApiKey {
  std::int32_t is_json = 1;
  std::int32_t auca = 300;
  std::string api_key;
  std::int32_t auno = 0;
  std::string clerk;
  std::int32_t domn = 0;
  std::int32_t mode = 0;
  std::string personal_id;
  std::string version;
};
AuthenticateApiKey new_authenticate_api_key(std::string personal_id, std::string api_key, std::string clerk,
                                            std::string_view version);

// The API-key DMA login (AthAPIAUTHN).
struct AuthenticateApiKeyDMA {
  std::int32_t domn = 0;
  std::int32_t mode = 0;
  std::string personal_id;
  std::int32_t auno = 0;
  std::string api_key;
  std::string clerk;
  std::string addr;
  std::int32_t is_json = 1;
  std::string version;
};
AuthenticateApiKeyDMA new_authenticate_api_key_dma(std::string personal_id, std::string api_key,
                                                   std::string_view version);

// Each record as the whole JSON object sent after the call header (keys in byte order once written).
nlohmann::json request_json(const AuthenticatePhase1& r);
nlohmann::json request_json(const AuthenticatePhase2& r);
nlohmann::json request_json(const DMAAuthenticate& r);
nlohmann::json request_json(const AuthEncrypt& r);
nlohmann::json request_json(const AuthenticateApiKey& r);
nlohmann::json request_json(const AuthenticateApiKeyDMA& r);

// `Name { field: value, ... }` in declaration order, secrets as "***".
std::string text_form(const AuthenticatePhase1& r);
std::string text_form(const AuthenticatePhase2& r);
std::string text_form(const DMAAuthenticate& r);
std::string text_form(const AuthEncrypt& r);
std::string text_form(const AuthenticateApiKey& r);
std::string text_form(const AuthenticateApiKeyDMA& r);

}  // namespace vorel::methods
