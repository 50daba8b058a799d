/*
 * Turns OpenSSL's verification result into user text and sets the name a peer certificate must
 * match; the handshake text names the certificate check that failed, and falls back to the error
 * code's own text.
 */
#include "transport/tls_failure.hpp"

#include <openssl/x509v3.h>

#include "transport/ws_url.hpp"
#include "util/tls_work.hpp"

namespace vorel::transport {

std::string certificate_failure_text(long verify_result) {
  const std::string detail = X509_verify_cert_error_string(verify_result);
  const char* check = nullptr;
  switch (verify_result) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_REJECTED: check = "untrusted issuer"; break;
    case X509_V_ERR_CERT_HAS_EXPIRED: check = "expired"; break;
    case X509_V_ERR_CERT_NOT_YET_VALID: check = "not yet valid"; break;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH: check = "wrong host name"; break;
    default: break;
  }
  // An expired certificate gives "certificate verify failed: expired (" followed by OpenSSL's
  // wording and ")"; a code outside these groups shows OpenSSL's wording alone.
  return "certificate verify failed: " + (check ? std::string(check) + " (" + detail + ")" : detail);
}

std::string tls_failure_text(const boost::system::error_code& ec, SSL* ssl) {
  if (ssl) {
    long result = SSL_get_verify_result(ssl);
    if (result != X509_V_OK) return certificate_failure_text(result);
  }
  return tls_work::error_text(ec);
}

bool expect_peer_name(SSL* ssl, const std::string& host) {
  // An IP literal is only checked against the certificate's addresses; a name is also sent for
  // SNI.
  if (is_ip_literal(host)) return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1;
  return SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 && SSL_set1_host(ssl, host.c_str()) == 1;
}

}  // namespace vorel::transport
