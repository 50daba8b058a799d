/*
 * The login requests are built here with their fixed clerk codes and client text, and each one
 * becomes either the complete JSON body of its call or a log line through its own table. A secret
 * row marks each field that log lines must hide. The rows follow each struct's declaration order.
 * request_json returns a plain nlohmann::json, whose object keys are kept sorted, so the row order
 * shapes only the text form and not the JSON.
 */
#include "vorel/methods/login_requests.hpp"

#include <utility>

#include "vorel/methods/body_writer.hpp"

namespace vorel::methods {

namespace {

using methods::BodyField;
using methods::BodyTable;
using methods::member;
using methods::secret;

using P1 = AuthenticatePhase1;
constexpr BodyField<P1> kPhase1Fields[] = {
    member<&P1::domn>("domn"),
    member<&P1::mode>("mode"),
    member<&P1::auca>("auca"),
    member<&P1::personal_id>("ptid", "personal_id"),
    member<&P1::auno>("auno"),
    secret<&P1::password>("auin", "password"),
    member<&P1::version>("_clid", "version"),
    member<&P1::clerk>("clerk"),
    member<&P1::is_json>("_json", "is_json"),
};
constexpr BodyTable<P1> kPhase1{"AuthenticatePhase1", kPhase1Fields};

using P2 = AuthenticatePhase2;
// Phase 2 sends the plaintext under "auin", the key phase 1 uses for the password, and only the
// signature sits behind a secret row. The record has no version member, so no "_clid" is sent.
constexpr BodyField<P2> kPhase2Fields[] = {
    member<&P2::domn>("domn"),
    member<&P2::mode>("mode"),
    member<&P2::auca>("auca"),
    member<&P2::personal_id>("ptid", "personal_id"),
    member<&P2::auno>("auno"),
    member<&P2::plaintext>("auin", "plaintext"),
    secret<&P2::signature>("auth", "signature"),
    member<&P2::clerk>("clerk"),
    member<&P2::serial>("ause", "serial"),
    member<&P2::is_json>("_json", "is_json"),
};
constexpr BodyTable<P2> kPhase2{"AuthenticatePhase2", kPhase2Fields};

using D = DMAAuthenticate;
constexpr BodyField<D> kDmaFields[] = {
    member<&D::personal_id>("ptid", "personal_id"),
    member<&D::auno>("auno"),
    secret<&D::auin>("auin", "auin"),
    member<&D::clerk>("clerk"),
    member<&D::version>("_clid", "version"),
    member<&D::is_json>("_json", "is_json"),
};
constexpr BodyTable<D> kDma{"DMAAuthenticate", kDmaFields};

using E = AuthEncrypt;
constexpr BodyField<E> kEncryptFields[] = {
    member<&E::code>("auau", "code"),
    member<&E::is_json>("_json", "is_json"),
};
constexpr BodyTable<E> kEncrypt{"AuthEncrypt", kEncryptFields};

using K = AuthenticateApiKey;
constexpr BodyField<K> kApiKeyFields[] = {
    member<&K::is_json>("_json", "is_json"),
    member<&K::auca>("auca"),
    secret<&K::api_key>("auin", "api_key"),
    member<&K::auno>("auno"),
    member<&K::clerk>("clerk"),
    member<&K::domn>("domn"),
    member<&K::mode>("mode"),
    member<&K::personal_id>("ptid", "personal_id"),
    member<&K::version>("_clid", "version"),
};
constexpr BodyTable<K> kApiKey{"AuthenticateApiKey", kApiKeyFields};

using KD = AuthenticateApiKeyDMA;
// Nothing in this file fills addr, so it stays empty unless the caller sets it after
// new_authenticate_api_key_dma.
constexpr BodyField<KD> kApiKeyDmaFields[] = {
    member<&KD::domn>("domn"),
    member<&KD::mode>("mode"),
    member<&KD::personal_id>("ptid", "personal_id"),
    member<&KD::auno>("auno"),
    secret<&KD::api_key>("auin", "api_key"),
    member<&KD::clerk>("clerk"),
    member<&KD::addr>("_addr", "addr"),
    member<&KD::is_json>("_json", "is_json"),
    member<&KD::version>("_clid", "version"),
};
constexpr BodyTable<KD> kApiKeyDma{"AuthenticateApiKeyDMA", kApiKeyDmaFields};

}  // namespace

// The version is appended last and unchanged, so an empty version yields just the fixed prefix
// ending in a comma.
std::string client_text(std::string_view version) {
  std::string out = "Tindo_";
  out += "Py";
  out += "_API,";
  out += version;
  return out;
}

// domn, mode, auca and auno stay at 0 and is_json at 1, all from the struct defaults. clerk
// becomes an owned copy of "32800", so the record does not borrow the constant.
AuthenticatePhase1 new_authenticate_phase1(std::string personal_id, std::string password, std::string_view version) {
  AuthenticatePhase1 r;
  r.personal_id = std::move(personal_id);
  r.password = std::move(password);
  r.version = client_text(version);
  r.clerk = std::string(kClerkCertificate);
  return r;
}

// Unlike phase 1 this builder takes no version, and auca stays at its default of 100. All four
// texts are moved in without being checked.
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

// The DMA login uses the "32801" clerk, and the password goes into auin, which is a secret row.
DMAAuthenticate new_dma_authenticate(std::string personal_id, std::string auin, std::string_view version) {
  DMAAuthenticate r;
  r.personal_id = std::move(personal_id);
  r.auin = std::move(auin);
  r.clerk = std::string(kClerkDma);
  r.version = client_text(version);
  return r;
}

// This is the only builder where the caller supplies clerk, so neither fixed clerk code is applied
// here. auca stays at its default of 300.
AuthenticateApiKey new_authenticate_api_key(std::string personal_id, std::string api_key, std::string clerk,
                                            std::string_view version) {
  AuthenticateApiKey r;
  r.api_key = std::move(api_key);
  r.clerk = std::move(clerk);
  r.personal_id = std::move(personal_id);
  r.version = client_text(version);
  return r;
}

// clerk is fixed to the DMA code, as in new_dma_authenticate, while the API key takes the place of
// the password in auin.
AuthenticateApiKeyDMA new_authenticate_api_key_dma(std::string personal_id, std::string api_key,
                                                   std::string_view version) {
  AuthenticateApiKeyDMA r;
  r.personal_id = std::move(personal_id);
  r.api_key = std::move(api_key);
  r.clerk = std::string(kClerkDma);
  r.version = client_text(version);
  return r;
}

nlohmann::json request_json(const AuthenticatePhase1& r) { return kPhase1.json(r); }
nlohmann::json request_json(const AuthenticatePhase2& r) { return kPhase2.json(r); }
nlohmann::json request_json(const DMAAuthenticate& r) { return kDma.json(r); }
// AuthEncrypt has no builder because a default record already carries its code and is_json set to
// 1.
nlohmann::json request_json(const AuthEncrypt& r) { return kEncrypt.json(r); }
nlohmann::json request_json(const AuthenticateApiKey& r) { return kApiKey.json(r); }
nlohmann::json request_json(const AuthenticateApiKeyDMA& r) { return kApiKeyDma.json(r); }

std::string text_form(const AuthenticatePhase1& r) { return kPhase1.text(r); }
std::string text_form(const AuthenticatePhase2& r) { return kPhase2.text(r); }
std::string text_form(const DMAAuthenticate& r) { return kDma.text(r); }
std::string text_form(const AuthEncrypt& r) { return kEncrypt.text(r); }
std::string text_form(const AuthenticateApiKey& r) { return kApiKey.text(r); }
std::string text_form(const AuthenticateApiKeyDMA& r) { return kApiKeyDma.text(r); }

}  // namespace vorel::methods
