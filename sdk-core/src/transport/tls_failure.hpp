// What a failed TLS handshake tells the user: which check of the peer's certificate failed (untrusted
// issuer, expired, not yet valid, wrong host name), not only that verification failed.
#pragma once

#include <openssl/ssl.h>

#include <boost/system/error_code.hpp>
#include <string>

namespace vorel::transport {

// The words for one certificate verification result of OpenSSL.
std::string certificate_failure_text(long verify_result);

// The text of a failed handshake on `ssl`: the certificate check that failed when there was one, the
// error's own text otherwise.
std::string tls_failure_text(const boost::system::error_code& ec, SSL* ssl);

// Sets the name the peer's certificate must match (host name, or IP address literal) and sends it
// for SNI when it is a name.
bool expect_peer_name(SSL* ssl, const std::string& host);

}  // namespace vorel::transport
