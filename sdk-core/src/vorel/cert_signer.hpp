// The person's certificate as the request signer of the connector.
#pragma once

#include <memory>

#include "cert/signing_cert.hpp"
#include "vorel/request_signing.hpp"

namespace vorel {

// Signs connector requests with one shared certificate. serial_text and sign_text forward to the
// certificate's free functions, and the shared pointer keeps the certificate alive for every
// signer copy and every cert() caller.
class CertRequestSigner : public RequestSigner {
 public:
  explicit CertRequestSigner(std::shared_ptr<const SigningCert> cert) : cert_(std::move(cert)) {}
  std::string serial_text() const override { return cert_serial_text(*cert_); }
  std::string sign_text(std::string_view text) const override { return vorel::sign_text(*cert_, text); }
  const std::shared_ptr<const SigningCert>& cert() const { return cert_; }

 private:
  std::shared_ptr<const SigningCert> cert_;
};

// A null certificate yields a null signer, never a signer that holds null.
inline std::shared_ptr<const RequestSigner> make_request_signer(std::shared_ptr<const SigningCert> cert) {
  if (!cert) return nullptr;
  return std::make_shared<CertRequestSigner>(std::move(cert));
}

}  // namespace vorel
