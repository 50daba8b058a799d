/*
 * Turns object identifiers into dotted text and defines the identifiers that the reader compares
 * parsed values against. Oid equality compares the whole arc lists, so each constant here matches
 * only an identical sequence of arcs.
 */
#include "p12/oid.hpp"

namespace vorel::p12 {

// Joins the arcs in decimal with a dot between each pair, so {1, 2, 840} gives "1.2.840" and an
// empty Oid gives an empty string. The reader uses this text in its error details.
std::string Oid::dotted() const {
  std::string s;
  for (std::size_t i = 0; i < arcs.size(); ++i) {
    if (i) s += '.';
    s += std::to_string(arcs[i]);
  }
  return s;
}

// Namespace-scope constants are built during static initialisation, before any thread can read them.
namespace oids {
// Parsed OIDs are compared to these with ==, so a match needs the same number of arcs with the
// same values.
const Oid kData{1, 2, 840, 113549, 1, 7, 1};
const Oid kEncryptedData{1, 2, 840, 113549, 1, 7, 6};
const Oid kShroudedKeyBag{1, 2, 840, 113549, 1, 12, 10, 1, 2};
const Oid kCertBag{1, 2, 840, 113549, 1, 12, 10, 1, 3};
const Oid kX509Certificate{1, 2, 840, 113549, 1, 9, 22, 1};
const Oid kSdsiCertificate{1, 2, 840, 113549, 1, 9, 22, 2};
const Oid kFriendlyName{1, 2, 840, 113549, 1, 9, 20};
const Oid kLocalKeyId{1, 2, 840, 113549, 1, 9, 21};
const Oid kSha1{1, 3, 14, 3, 2, 26};
const Oid kHmacWithSha256{1, 2, 840, 113549, 2, 9};
const Oid kPbeSha1Rc2_40{1, 2, 840, 113549, 1, 12, 1, 6};
const Oid kPbeSha1TripleDes{1, 2, 840, 113549, 1, 12, 1, 3};
const Oid kPbes2{1, 2, 840, 113549, 1, 5, 13};
const Oid kPbkdf2{1, 2, 840, 113549, 1, 5, 12};
const Oid kAes128Cbc{2, 16, 840, 1, 101, 3, 4, 1, 2};
const Oid kAes192Cbc{2, 16, 840, 1, 101, 3, 4, 1, 22};
const Oid kAes256Cbc{2, 16, 840, 1, 101, 3, 4, 1, 42};
}  // namespace oids

}  // namespace vorel::p12
