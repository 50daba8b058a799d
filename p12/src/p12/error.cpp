/*
 * Throws the given kind and detail as a Pkcs12Error and never returns.
 */
#include "p12/error.hpp"

namespace vorel::p12 {

void fail(ErrorKind kind, std::string detail) { throw Pkcs12Error{kind, std::move(detail)}; }

}  // namespace vorel::p12
