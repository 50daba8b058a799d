// Password forms, key derivation and decryption of encrypted contents and shrouded keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "p12/algorithm.hpp"
#include "p12/bytes.hpp"

namespace vorel::p12 {

// The stored iteration counts are the file's to choose, so a hostile file could ask for years of
// hashing. Real tools write a few thousand, a few hundred thousand at most.
inline constexpr std::uint64_t kMaxIterations = 1'000'000;

// Hash work (iterations times derived blocks) that one walk of a file may spend on all its
// derivations together, so that many bags cannot add up to a hang either.
class WorkBudget {
 public:
  static constexpr std::uint64_t kPerWalk = 8'000'000;

  explicit WorkBudget(std::uint64_t units = kPerWalk) : left_(units) {}
  bool spend(std::uint64_t units) {
    if (units > left_) return false;
    left_ -= units;
    return true;
  }

 private:
  std::uint64_t left_;
};

// UTF-16 big-endian code units of the password followed by two zero bytes.
SecretBytes bmp_password(std::string_view password);
// The UTF-8 password PBKDF2 takes, rebuilt from the BMP form; nothing when that form does not decode.
std::optional<SecretBytes> pbes2_password(ByteView bmp);
// RFC 7292 appendix B.2 with SHA-1.
SecretBytes pkcs12_kdf(ByteView password, ByteView salt, std::uint64_t iterations, std::uint8_t id, std::size_t length);
Bytes sha1_digest(ByteView data);

// Decrypts and unpads; nothing when the scheme is unsupported or anything fails. Without a budget
// only the per-derivation cap applies.
std::optional<SecretBytes> decrypt_content(const AlgorithmIdentifier& algorithm, ByteView ciphertext,
                                           ByteView bmp_password, WorkBudget* budget = nullptr);

}  // namespace vorel::p12
