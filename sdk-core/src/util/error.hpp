// The error vocabulary of the engine: every failure is a value, and its display text is the only thing
// a Python user ever sees of it. The line's and the certificate's failures are here; those of the trading
// domain (vorel/errors/domain_errors.hpp) are held by Error through the same two texts.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace vorel {

struct CertError {
  enum class Kind {
    CertFileOpenFail,  // text: the system's description of the open failure
    CertFileReadError,
    KeyError,
    PasswordError,
    PrivateKeyGenerateError,
    CertExpiredError,  // text: the expiry date (never displayed)
    SubjectNotMatchError,
  };
  Kind kind;
  std::string text;

  std::string display() const;
  std::string debug() const;
};

// A failure of the trading domain: its header marks each such type, which has display() and debug().
template <class D>
inline constexpr bool kIsDomainError = false;

// The one domain failure the line and the callers look into (vorel/errors/domain_errors.hpp).
struct SdkError;

// The error half of every internal operation's result: whatever has a display text.
class Error {
 public:
  // Where a plain message came from; the text is all that matters to the user.
  enum class Source { Message, Json, Io, Https };
  struct Plain {
    Source source;
    std::string text;
  };

  Error(CertError e) : held_(std::move(e)) {}
  template <class D>
  requires kIsDomainError<D> Error(D e)
      : held_(Domain{std::make_shared<const D>(std::move(e)), &kTag<D>, &display_of<D>, &debug_of<D>}) {}

  static Error message(std::string text) { return Error(Plain{Source::Message, std::move(text)}); }
  static Error json(std::string text) { return Error(Plain{Source::Json, std::move(text)}); }
  static Error io(std::string text) { return Error(Plain{Source::Io, std::move(text)}); }
  static Error https(std::string text) { return Error(Plain{Source::Https, std::move(text)}); }

  std::string text() const;
  std::string debug() const;
  // The held failure of type D (CertError or a domain failure), if that is what this is.
  template <class D>
  const D* as() const {
    if constexpr (std::is_same_v<D, CertError>) {
      return std::get_if<CertError>(&held_);
    } else {
      auto* d = std::get_if<Domain>(&held_);
      return d && d->tag == &kTag<D> ? static_cast<const D*>(d->value.get()) : nullptr;
    }
  }
  const SdkError* sdk_error() const { return as<SdkError>(); }
  bool is_json() const {
    auto* p = std::get_if<Plain>(&held_);
    return p && p->source == Source::Json;
  }

 private:
  // Held once and shared by copies: an error is never changed after it is made.
  struct Domain {
    std::shared_ptr<const void> value;
    const char* tag;
    std::string (*display)(const void*);
    std::string (*debug)(const void*);
  };
  template <class D>
  static constexpr char kTag = 0;
  template <class D>
  static std::string display_of(const void* d) {
    return static_cast<const D*>(d)->display();
  }
  template <class D>
  static std::string debug_of(const void* d) {
    return static_cast<const D*>(d)->debug();
  }

  explicit Error(Plain p) : held_(std::move(p)) {}
  std::variant<CertError, Domain, Plain> held_;
};

Error empty_response_error();

// A value or an Error; a small stand-in for std::expected.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T v) : v_(std::in_place_index<0>, std::move(v)) {}
  Result(Error e) : v_(std::in_place_index<1>, std::move(e)) {}
  template <std::same_as<SdkError> D>
  Result(D e) : v_(std::in_place_index<1>, Error(std::move(e))) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  T& operator*() & { return std::get<0>(v_); }
  const Error& error() const& { return std::get<1>(v_); }
  Error&& error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error e) : e_(std::move(e)) {}
  template <std::same_as<SdkError> D>
  Result(D e) : e_(Error(std::move(e))) {}

  bool ok() const { return !e_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const& { return *e_; }
  Error&& error() && { return std::move(*e_); }

 private:
  std::optional<Error> e_;
};

using Status = Result<void>;

}  // namespace vorel
