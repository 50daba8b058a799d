// The person's certificate as the connector's signer of order requests.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cert/signing_cert.hpp"
#include "vorel/request_signing.hpp"

namespace vorel::auth {

class CertSigner final : public RequestSigner {
 public:
  explicit CertSigner(std::shared_ptr<const SigningCert> cert) : cert_(std::move(cert)) {}
  std::string serial_text() const override { return cert_serial_text(*cert_); }
  std::string sign_text(std::string_view text) const override { return vorel::sign_text(*cert_, text); }
  const SigningCert& cert() const { return *cert_; }

 private:
  std::shared_ptr<const SigningCert> cert_;
};

}  // namespace vorel::auth
