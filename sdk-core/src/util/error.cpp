/*
 * Gives each failure its two texts: display() for users and debug() for logs. Each CertError kind
 * has a fixed wording. Only CertFileOpenFail shows its text in display(), and CertExpiredError
 * shows its date only in debug(), quoted. Error::text and Error::debug look at the held variant: a
 * plain message, a CertError, or otherwise a domain failure, reached through the function pointers
 * stored when it was wrapped.
 */
#include "util/error.hpp"

#include <string_view>

#include "util/text.hpp"

namespace vorel {

std::string CertError::display() const {
  switch (kind) {
    case Kind::CertFileOpenFail: return "The cert file location my be wrong " + text;
    case Kind::CertFileReadError: return "cert file read error";
    case Kind::KeyError: return "certificate key error";
    case Kind::PasswordError: return "certificate password wrong";
    case Kind::PrivateKeyGenerateError: return "Private Key Error";
    case Kind::CertExpiredError: return "Cert Expired";
    case Kind::SubjectNotMatchError: return "Cert Subject and ID error";
  }
  // Reached only by a Kind value outside the listed ones; it gives an empty text.
  return {};
}

std::string CertError::debug() const {
  switch (kind) {
    case Kind::CertFileOpenFail: return "CertFileOpenFail(" + text::quoted(text) + ")";
    case Kind::CertFileReadError: return "CertFileReadError";
    case Kind::KeyError: return "KeyError";
    case Kind::PasswordError: return "PasswordError";
    case Kind::PrivateKeyGenerateError: return "PrivateKeyGenerateError";
    case Kind::CertExpiredError: return "CertExpiredError { date: " + text::quoted(text) + " }";
    case Kind::SubjectNotMatchError: return "SubjectNotMatchError";
  }
  return {};
}

std::string Error::text() const {
  if (auto* p = std::get_if<Plain>(&held_)) return p->text;
  if (auto* c = std::get_if<CertError>(&held_)) return c->display();
  // Neither Plain nor CertError leaves Domain, so std::get cannot throw here.
  const auto& d = std::get<Domain>(held_);
  return d.display(d.value.get());
}

std::string Error::debug() const {
  // The debug form quotes the message, while text() returns it bare.
  if (auto* p = std::get_if<Plain>(&held_)) return text::quoted(p->text);
  if (auto* c = std::get_if<CertError>(&held_)) return c->debug();
  const auto& d = std::get<Domain>(held_);
  return d.debug(d.value.get());
}

Error empty_response_error() { return Error::message("Empty response"); }

}  // namespace vorel
