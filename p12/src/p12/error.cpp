#include "p12/error.hpp"

namespace vorel::p12 {

const char* kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::EndOfInput: return "end of input";
    case ErrorKind::TrailingData: return "trailing data";
    case ErrorKind::IntegerTooLarge: return "integer too large";
    case ErrorKind::NestingTooDeep: return "nesting too deep";
    case ErrorKind::Invalid: return "invalid";
  }
  return "invalid";
}

std::string Pkcs12Error::message() const {
  std::string m = kind_name(kind);
  if (!detail.empty()) m += ": " + detail;
  return m;
}

void fail(ErrorKind kind, std::string detail) { throw Pkcs12Error{kind, std::move(detail)}; }

}  // namespace vorel::p12
