#include "vorel/request_signing.hpp"

#include <charconv>
#include <cstdint>

#include "util/json_compact.hpp"

namespace vorel {
namespace {

void append_integer(std::string& out, const nlohmann::json& value) {
  char digits[24];
  auto [end, ec] = value.is_number_unsigned()
                       ? std::to_chars(digits, digits + sizeof digits, value.get<std::uint64_t>())
                       : std::to_chars(digits, digits + sizeof digits, value.get<std::int64_t>());
  out.append(digits, end);
}

}  // namespace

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
    if (value.is_string()) {
      in.values += value.get_ref<const std::string&>();
    } else if (value.is_number_integer()) {
      // An integer's compact JSON is its decimal digits: written here without a JSON writer.
      append_integer(in.values, value);
    } else {
      append_compact_json_text(in.values, value);
    }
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
