#include "vorel/request_signing.hpp"

#include "vorel/method_call.hpp"

namespace vorel {

SigningInput signing_input(const nlohmann::json& body) {
  SigningInput in;
  bool first = true;
  // The object keeps its members in byte order of their keys.
  for (const auto& [key, value] : body.items()) {
    if (!first) {
      in.keys += ',';
      in.values += ',';
    }
    first = false;
    in.keys += key;
    in.values += value.is_string() ? value.get_ref<const std::string&>() : compact_json_text(value);
  }
  return in;
}

void sign_request(const RequestSigner* signer, nlohmann::json& body) {
  if (!signer || !body.is_object()) return;
  SigningInput in = signing_input(body);
  body["_sigs"] = signer->serial_text();
  body["_sigf"] = std::move(in.keys);
  body["_sign"] = signer->sign_text(in.values);
}

}  // namespace vorel
