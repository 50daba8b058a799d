// Failures of the PKCS#12 reader. The certificate loader maps them to its own errors by call, never
// by kind, so the kind and detail only help tests and debugging.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace vorel::p12 {

enum class ErrorKind { EndOfInput, TrailingData, IntegerTooLarge, NestingTooDeep, Invalid };

struct Pkcs12Error {
  ErrorKind kind;
  std::string detail;
};

// The parser throws Pkcs12Error internally; the public entry points catch it and hand it back here.
template <class T>
class [[nodiscard]] Expected {
 public:
  Expected(T v) : v_(std::in_place_index<0>, std::move(v)) {}
  Expected(Pkcs12Error e) : v_(std::in_place_index<1>, std::move(e)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const Pkcs12Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Pkcs12Error> v_;
};

[[noreturn]] void fail(ErrorKind kind, std::string detail);

}  // namespace vorel::p12
