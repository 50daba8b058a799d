// The person's signing certificate: the RSA key and the certificate chosen from the user's PKCS#12
// file. Immutable once loaded; the session and the connector share it.
#pragma once

#include <openssl/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace vorel {

class SigningCert {
 public:
  SigningCert(SigningCert&&) noexcept = default;
  SigningCert& operator=(SigningCert&&) noexcept = default;

  // The subject as RFC 4514 text, names from the last to the first.
  const std::string& subject_text() const { return subject_text_; }
  // The serial number in decimal: its content octets read as one unsigned number, whatever their count.
  const std::string& serial_text() const { return serial_text_; }
  // The end of the validity period, UTC.
  std::chrono::sys_seconds not_after() const { return not_after_; }
  const std::vector<std::uint8_t>& certificate_der() const { return cert_der_; }
  EVP_PKEY* key() const { return key_.get(); }

 private:
  friend Result<SigningCert> load_signing_cert(std::string path, std::string password, std::string personal_id);
  struct KeyFree {
    void operator()(EVP_PKEY* k) const;
  };
  SigningCert() = default;
  friend std::string sign_text(const SigningCert& cert, std::string_view bytes);

  // The SHA-1 digest fetched once and signing contexts kept for reuse, so that a signature sets
  // nothing up but the RSA operation itself.
  struct Prepared;
  struct PreparedFree {
    void operator()(Prepared* p) const;
  };

  // OpenSSL clears the key's numbers with zeros when it frees them.
  std::unique_ptr<EVP_PKEY, KeyFree> key_;
  std::vector<std::uint8_t> cert_der_;
  std::string subject_text_;
  std::string serial_text_;
  std::chrono::sys_seconds not_after_{};
  std::unique_ptr<Prepared, PreparedFree> prepared_;
};

// Reads the PKCS#12 file and takes the first private key with the first certificate whose subject
// text contains the personal identifier. Validity dates are not checked here.
Result<SigningCert> load_signing_cert(std::string path, std::string password, std::string personal_id);

// True when the subject text contains "CN=" immediately followed by the identifier.
bool cert_subject_matches(const SigningCert& cert, std::string_view personal_id);

std::string cert_serial_text(const SigningCert& cert);

// RSASSA-PKCS1-v1_5 with SHA-1 over the bytes, as standard Base64 of modulus length.
std::string sign_text(const SigningCert& cert, std::string_view bytes);

}  // namespace vorel
