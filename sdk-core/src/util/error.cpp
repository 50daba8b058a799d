#include "util/error.hpp"

#include <string_view>

#include "util/text.hpp"

namespace vorel {
namespace {

template <class... Ts>
struct overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
overloaded(Ts...) -> overloaded<Ts...>;

}  // namespace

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
  return std::visit(overloaded{[](const Plain& p) { return p.text; }, [](const CertError& e) { return e.display(); },
                               [](const Domain& d) { return d.display(d.value.get()); }},
                    held_);
}

std::string Error::debug() const {
  return std::visit(
      overloaded{[](const Plain& p) { return text::quoted(p.text); }, [](const CertError& e) { return e.debug(); },
                 [](const Domain& d) { return d.debug(d.value.get()); }},
      held_);
}

Error empty_response_error() { return Error::message("Empty response"); }

}  // namespace vorel
