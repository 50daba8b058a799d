/*
 * Builds and recognises the transport's two errors by their fixed text; an error holding an SDK
 * error never counts as either.
 */
#include "transport/transport_error.hpp"

#include <string>

namespace vorel::transport {

Error connection_closed_error() { return Error::message(std::string(kConnectionClosedText)); }

Error timeout_error() { return Error::message(std::string(kTimeoutText)); }

bool is_connection_closed(const Error& e) { return !e.sdk_error() && e.text() == kConnectionClosedText; }

bool is_timeout(const Error& e) { return !e.sdk_error() && e.text() == kTimeoutText; }

}  // namespace vorel::transport
