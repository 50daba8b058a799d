/*
 * Builds, serializes and traces the login request bodies: the certificate login's two phases, the
 * DMA and API-key logins in plain and DMA forms, and the encrypt step. Each new_ function fills
 * the caller's identity and secret, the clerk and, where used, the client version text; the
 * remaining members keep the values the structs give them. Each serialize_ function writes the
 * members under the gateway's short keys into a fresh JSON object. Each text_form prints the same
 * members under readable names, with the secret replaced by a fixed mask.
 */
#include "vorel/models/auth/login_request.hpp"

#include <utility>

#include "vorel/models/utils/text_form.hpp"

namespace vorel::models {

namespace {
// Written raw in place of passwords, signatures and API keys so trace lines never carry them; the
// quotes make the mask read like a text member.
constexpr std::string_view kSecret = "\"***\"";

// The members both certificate phases open with, on the wire and in the text form.
template <class R>
void write_certificate_head(const R& r, nlohmann::json& o) {
  // Shared by both phases so their head keys stay identical; personal_id goes on the wire as
  // "ptid".
  o["domn"] = r.domn;
  o["mode"] = r.mode;
  o["auca"] = r.auca;
  o["ptid"] = r.personal_id;
  o["auno"] = r.auno;
}

template <class R>
text::OneLine& certificate_head(text::OneLine& line, const R& r) {
  // Mirrors write_certificate_head in the trace line, but under the member names instead of the
  // wire keys.
  return line.integer("domn", r.domn)
      .integer("mode", r.mode)
      .integer("auca", r.auca)
      .text("personal_id", r.personal_id)
      .integer("auno", r.auno);
}

}  // namespace

std::string client_text(std::string_view version) {
  // Builds the client identifier from a fixed prefix, a comma and the caller's version, so version
  // "2.1" gives the prefix followed by ",2.1"; the body sends it as "_clid".
  std::string out = "Tindo_";
  out += "Py";
  out += "_API,";
  out += version;
  return out;
}

AuthenticatePhase1 new_authenticate_phase1(std::string personal_id, std::string password, std::string_view version) {
  AuthenticatePhase1 r;
  r.personal_id = std::move(personal_id);
  r.password = std::move(password);
  r.version = client_text(version);
  // Both certificate phases use the certificate clerk and the DMA forms use kClerkDma; only the
  // plain API-key login takes its clerk from the caller.
  r.clerk = std::string(kClerkCertificate);
  return r;
}

AuthenticatePhase2 new_authenticate_phase2(std::string personal_id, std::string plaintext, std::string signature,
                                           std::string serial) {
  AuthenticatePhase2 r;
  r.personal_id = std::move(personal_id);
  r.plaintext = std::move(plaintext);
  r.signature = std::move(signature);
  r.clerk = std::string(kClerkCertificate);
  r.serial = std::move(serial);
  return r;
}

DMAAuthenticate new_dma_authenticate(std::string personal_id, std::string auin, std::string_view version) {
  DMAAuthenticate r;
  r.personal_id = std::move(personal_id);
  r.auin = std::move(auin);
  r.clerk = std::string(kClerkDma);
  r.version = client_text(version);
  return r;
}

AuthenticateApiKey new_authenticate_api_key(std::string personal_id, std::string api_key, std::string clerk,
                                            std::string_view version) {
  AuthenticateApiKey r;
  r.api_key = std::move(api_key);
  r.clerk = std::move(clerk);
  r.personal_id = std::move(personal_id);
  r.version = client_text(version);
  return r;
}

AuthenticateApiKeyDMA new_authenticate_api_key_dma(std::string personal_id, std::string api_key,
                                                   std::string_view version) {
  AuthenticateApiKeyDMA r;
  r.personal_id = std::move(personal_id);
  r.api_key = std::move(api_key);
  r.clerk = std::string(kClerkDma);
  r.version = client_text(version);
  return r;
}

nlohmann::json serialize_authenticate_phase1(const AuthenticatePhase1& r) {
  nlohmann::json o = nlohmann::json::object();
  write_certificate_head(r, o);
  // The password travels as "auin"; phase 2 reuses "auin" for the signed plaintext and sends the
  // signature as "auth".
  o["auin"] = r.password;
  o["_clid"] = r.version;
  o["clerk"] = r.clerk;
  o["_json"] = r.is_json;
  return o;
}

// Phase 2 sends no "_clid", and it adds the certificate serial as "ause".
nlohmann::json serialize_authenticate_phase2(const AuthenticatePhase2& r) {
  nlohmann::json o = nlohmann::json::object();
  write_certificate_head(r, o);
  o["auin"] = r.plaintext;
  o["auth"] = r.signature;
  o["clerk"] = r.clerk;
  o["ause"] = r.serial;
  o["_json"] = r.is_json;
  return o;
}

// Unlike the certificate head, this body writes no domn, mode or auca.
nlohmann::json serialize_dma_authenticate(const DMAAuthenticate& r) {
  nlohmann::json o = nlohmann::json::object();
  o["ptid"] = r.personal_id;
  o["auno"] = r.auno;
  o["auin"] = r.auin;
  o["clerk"] = r.clerk;
  o["_clid"] = r.version;
  o["_json"] = r.is_json;
  return o;
}

nlohmann::json serialize_auth_encrypt(const AuthEncrypt& r) {
  nlohmann::json o = nlohmann::json::object();
  o["auau"] = r.code;
  o["_json"] = r.is_json;
  return o;
}

// The keys are written alphabetically, but nlohmann::json's default object sorts its keys anyway,
// so the serialized text does not depend on this order.
nlohmann::json serialize_authenticate_api_key(const AuthenticateApiKey& r) {
  nlohmann::json o = nlohmann::json::object();
  o["_json"] = r.is_json;
  o["auca"] = r.auca;
  o["auin"] = r.api_key;
  o["auno"] = r.auno;
  o["clerk"] = r.clerk;
  o["domn"] = r.domn;
  o["mode"] = r.mode;
  o["ptid"] = r.personal_id;
  o["_clid"] = r.version;
  return o;
}

nlohmann::json serialize_authenticate_api_key_dma(const AuthenticateApiKeyDMA& r) {
  nlohmann::json o = nlohmann::json::object();
  o["domn"] = r.domn;
  o["mode"] = r.mode;
  o["ptid"] = r.personal_id;
  o["auno"] = r.auno;
  o["auin"] = r.api_key;
  o["clerk"] = r.clerk;
  // "_addr" appears only in the DMA API-key body.
  o["_addr"] = r.addr;
  o["_json"] = r.is_json;
  o["_clid"] = r.version;
  return o;
}

std::string text_form(const AuthenticatePhase1& r) {
  // Masks the password and prints every other member under its readable name.
  text::OneLine line("AuthenticatePhase1");
  return certificate_head(line, r)
      .raw("password", kSecret)
      .text("version", r.version)
      .text("clerk", r.clerk)
      .integer("is_json", r.is_json)
      .finish();
}

std::string text_form(const AuthenticatePhase2& r) {
  text::OneLine line("AuthenticatePhase2");
  return certificate_head(line, r)
      .text("plaintext", r.plaintext)
      .raw("signature", kSecret)
      .text("clerk", r.clerk)
      .text("serial", r.serial)
      .integer("is_json", r.is_json)
      .finish();
}

std::string text_form(const DMAAuthenticate& r) {
  // std::move turns the chained builder's result into an rvalue so finish can be called on it.
  return std::move(text::OneLine("DMAAuthenticate")
      .text("personal_id", r.personal_id)
      .integer("auno", r.auno)
      .raw("auin", kSecret)
      .text("clerk", r.clerk)
      .text("version", r.version)
      .integer("is_json", r.is_json)
      ).finish();
}

// The encrypt code is printed unmasked, because it is not one of the masked secrets.
std::string text_form(const AuthEncrypt& r) {
  return std::move(text::OneLine("AuthEncrypt").text("code", r.code).integer("is_json", r.is_json)).finish();
}

// Prints the members in the same order as serialize_authenticate_api_key writes its keys.
std::string text_form(const AuthenticateApiKey& r) {
  return std::move(text::OneLine("AuthenticateApiKey")
      .integer("is_json", r.is_json)
      .integer("auca", r.auca)
      .raw("api_key", kSecret)
      .integer("auno", r.auno)
      .text("clerk", r.clerk)
      .integer("domn", r.domn)
      .integer("mode", r.mode)
      .text("personal_id", r.personal_id)
      .text("version", r.version)
      ).finish();
}

// Prints the members in the order serialize_authenticate_api_key_dma writes them, with "_addr"
// shown as addr.
std::string text_form(const AuthenticateApiKeyDMA& r) {
  return std::move(text::OneLine("AuthenticateApiKeyDMA")
      .integer("domn", r.domn)
      .integer("mode", r.mode)
      .text("personal_id", r.personal_id)
      .integer("auno", r.auno)
      .raw("api_key", kSecret)
      .text("clerk", r.clerk)
      .text("addr", r.addr)
      .integer("is_json", r.is_json)
      .text("version", r.version)
      ).finish();
}

}  // namespace vorel::models
