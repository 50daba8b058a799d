// Order-changing requests carry the person's signature over every member of their body: "_sigs" (the
// certificate's serial number), "_sigf" (the signed keys) and "_sign" (the signature).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vorel {

// What signing needs of the person's certificate; the certificate login provides it.
class RequestSigner {
 public:
  virtual ~RequestSigner() = default;
  // The certificate's serial number in decimal.
  virtual std::string serial_text() const = 0;
  // The Base64 RSA PKCS#1 v1.5 SHA-1 signature of the text's UTF-8 bytes.
  virtual std::string sign_text(std::string_view text) const = 0;
};

// The two texts a signature is made from: the keys in byte order joined by ",", and their values in
// the same order joined by "," (a JSON string as its bare characters, anything else as compact JSON).
struct SigningInput {
  std::string keys;
  std::string values;
};

SigningInput signing_input(const nlohmann::json& body);

// Adds "_sigs", "_sigf" and "_sign" to the body object; without a signer it leaves the body as it is.
void sign_request(const RequestSigner* signer, nlohmann::json& body);

}  // namespace vorel
