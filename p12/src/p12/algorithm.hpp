// Algorithm identifiers of a PKCS#12 file: digests, the PKCS#12 password-based schemes and PBES2.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "p12/ber.hpp"
#include "p12/bytes.hpp"
#include "p12/error.hpp"
#include "p12/oid.hpp"

namespace vorel::p12 {

struct AlgorithmIdentifier;

struct Pkcs12PbeParams {
  Bytes salt;
  std::uint64_t iterations = 0;
};

enum class Pbes2Cipher { Aes128Cbc, Aes192Cbc, Aes256Cbc };

struct Pbkdf2Params {
  Bytes salt;
  std::uint64_t iteration_count = 0;
  std::optional<std::uint64_t> key_length;         // read, never used: the cipher fixes the key length
  std::shared_ptr<const AlgorithmIdentifier> prf;  // PrfDefault when the file names none
};

struct Pbes2Params {
  Pbkdf2Params kdf;
  Pbes2Cipher scheme = Pbes2Cipher::Aes256Cbc;
  Bytes iv;
};

namespace alg {
struct Sha1 {};
struct PrfDefault {};
struct HmacWithSha256 {};
struct PbeSha1Rc2_40 {
  Pkcs12PbeParams params;
};
struct PbeSha1TripleDes {
  Pkcs12PbeParams params;
};
struct Pbes2 {
  Pbes2Params params;
};
struct Other {
  Oid oid;
  std::optional<Bytes> params;  // the parameters' encoding, when present
};
}  // namespace alg

struct AlgorithmIdentifier {
  using Form = std::variant<alg::Sha1, alg::PrfDefault, alg::HmacWithSha256, alg::PbeSha1Rc2_40, alg::PbeSha1TripleDes,
                            alg::Pbes2, alg::Other>;
  Form form;

  // Reads one AlgorithmIdentifier SEQUENCE at the reader's position (throws Pkcs12Error).
  static AlgorithmIdentifier read(ber::Reader& r);
  // Reads one from the whole of `der`.
  static Expected<AlgorithmIdentifier> parse(ByteView der);
};

}  // namespace vorel::p12
