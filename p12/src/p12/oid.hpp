// Object identifiers as lists of arcs, and the identifiers the reader recognises.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vorel::p12 {

struct Oid {
  std::vector<std::uint64_t> arcs;

  Oid() = default;
  Oid(std::initializer_list<std::uint64_t> a) : arcs(a) {}
  explicit Oid(std::vector<std::uint64_t> a) : arcs(std::move(a)) {}

  std::string dotted() const;
  bool operator==(const Oid&) const = default;
};

namespace oids {
// Content types.
extern const Oid kData;
extern const Oid kEncryptedData;
// Bag types.
extern const Oid kShroudedKeyBag;
extern const Oid kCertBag;
// Certificate types.
extern const Oid kX509Certificate;
extern const Oid kSdsiCertificate;
// Bag attributes.
extern const Oid kFriendlyName;
extern const Oid kLocalKeyId;
// Algorithms.
extern const Oid kSha1;
extern const Oid kHmacWithSha256;
extern const Oid kPbeSha1Rc2_40;
extern const Oid kPbeSha1TripleDes;
extern const Oid kPbes2;
extern const Oid kPbkdf2;
extern const Oid kAes128Cbc;
extern const Oid kAes192Cbc;
extern const Oid kAes256Cbc;
}  // namespace oids

}  // namespace vorel::p12
