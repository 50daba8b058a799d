// The PKCS#12 container (RFC 7292): the outer PFX, and the walk over its safe contents that hands out
// certificates and decrypted private keys. Read only; the MAC is parsed and never checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "p12/algorithm.hpp"
#include "p12/bytes.hpp"
#include "p12/error.hpp"
#include "p12/oid.hpp"

namespace vorel::p12 {

struct DigestInfo {
  AlgorithmIdentifier digest_algorithm;
  Bytes digest;
};

struct MacData {
  DigestInfo mac;
  Bytes salt;
  std::uint32_t iterations = 1;  // also 1 when the stored value is negative or wider than 32 bits
};

struct EncryptedData {
  AlgorithmIdentifier content_encryption_algorithm;
  Bytes encrypted_content;
};

struct ContentInfo {
  struct Data {
    Bytes octets;
  };
  struct Other {
    Oid content_type;
    Bytes content;  // the encoding of the explicit content
  };
  std::variant<Data, EncryptedData, Other> content;
};

struct EncryptedPrivateKeyInfo {
  AlgorithmIdentifier encryption_algorithm;
  Bytes encrypted_data;
};

struct CertBag {
  struct X509 {
    Bytes der;
  };
  struct Sdsi {
    std::string text;
  };
  std::variant<X509, Sdsi> value;
};

struct OtherBag {
  Oid bag_id;
  Bytes value;  // the encoding of the bag value
};

using BagValue = std::variant<EncryptedPrivateKeyInfo, CertBag, OtherBag>;

struct BagAttribute {
  struct FriendlyName {
    std::string text;
  };
  struct LocalKeyId {
    Bytes id;
  };
  struct Other {
    Oid attr_id;
    std::vector<Bytes> values;  // each value's encoding
  };
  std::variant<FriendlyName, LocalKeyId, Other> value;
};

struct SafeBag {
  BagValue value;
  std::vector<BagAttribute> attributes;
};

struct Pfx {
  std::uint8_t version = 0;
  ContentInfo auth_safe;
  std::optional<MacData> mac_data;

  // Reads the outer layer; the authenticated safe inside is read by each walk.
  static Expected<Pfx> parse(ByteView der);

  // Every bag of every content, in file order; nothing inside the bags is decrypted.
  Expected<std::vector<SafeBag>> safe_bags(std::string_view password) const;
  // The DER of the X.509 certificate bags, in file order.
  Expected<std::vector<Bytes>> certificates(std::string_view password) const;
  // The decrypted shrouded keys (PKCS#8 PrivateKeyInfo, unchecked), in file order. A key that does
  // not decrypt is left out.
  Expected<std::vector<SecretBytes>> private_keys(std::string_view password) const;
};

}  // namespace vorel::p12
