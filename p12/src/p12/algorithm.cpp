/*
 * Decodes an AlgorithmIdentifier SEQUENCE into a variant: SHA-1 and hmacWithSHA256 without
 * parameters, the two PKCS#12 password-based schemes with salt and iteration count, PBES2 with its
 * PBKDF2 parameters and AES-CBC IV, and any other OID kept with the raw encoding of its
 * parameters. read throws Pkcs12Error through the ber helpers and fail; parse wraps it for a whole
 * buffer and returns the error. A PBKDF2 PRF is itself read by read, so nested identifiers are
 * limited only by the ber depth cap.
 */
#include "p12/algorithm.hpp"

namespace vorel::p12 {
namespace {

using ber::Class;
namespace tag = ber::tag;

// SHA-1 and hmacWithSHA256 take no parameters: absent, or an empty NULL.
void expect_no_params(ber::Reader& params) {
  // Absent parameters return at once; otherwise there must be exactly one NULL and nothing after
  // it.
  if (params.at_end()) return;
  ber::expect_null(params.next(), "digest parameters");
  params.expect_end("digest parameters");
}

Pkcs12PbeParams read_pbe_params(ber::Reader& params) {
  // The reader stands just after the OID, so the parameters must be one SEQUENCE filling the rest
  // of the AlgorithmIdentifier.
  auto seq = params.expect_universal(tag::kSequence, "PBE parameters");
  params.expect_end("PBE parameters");
  ber::Reader r = ber::children(seq);
  Pkcs12PbeParams p;
  // string_octets also accepts a segmented OCTET STRING and joins its segments in order.
  p.salt = ber::string_octets(r.expect_universal(tag::kOctetString, "PBE salt"), tag::kOctetString);
  // Negative or wider-than-64-bit counts fail in to_u64; zero is accepted here.
  p.iterations = ber::to_u64(r.expect_universal(tag::kInteger, "PBE iterations"));
  r.expect_end("PBE parameters");
  return p;
}

Pbkdf2Params read_pbkdf2(ber::Reader& kdf) {
  const Oid id = ber::to_oid(kdf.expect_universal(tag::kOid, "key derivation function"));
  // Only PBKDF2 is accepted; any other function fails with its dotted OID in the message.
  if (id != oids::kPbkdf2) fail(ErrorKind::Invalid, "unsupported key derivation function " + id.dotted());
  auto seq = kdf.expect_universal(tag::kSequence, "PBKDF2 parameters");
  kdf.expect_end("key derivation function");

  ber::Reader r = ber::children(seq);
  Pbkdf2Params p;
  // The otherSource choice of the salt is a SEQUENCE and is not accepted.
  p.salt = ber::string_octets(r.expect_universal(tag::kOctetString, "PBKDF2 salt"), tag::kOctetString);
  p.iteration_count = ber::to_u64(r.expect_universal(tag::kInteger, "PBKDF2 iteration count"));
  // keyLength is optional: next_if leaves the reader where it was when the next element is not an
  // INTEGER, so a PRF may follow the count directly.
  if (auto len = r.next_if(Class::Universal, tag::kInteger)) p.key_length = ber::to_u64(*len);
  if (!r.at_end()) {
    // Whatever element remains is read as the PRF, recursively; its kind is checked only at
    // decryption time.
    p.prf = std::make_shared<const AlgorithmIdentifier>(AlgorithmIdentifier::read(r));
  } else {
    // Absence is recorded as PrfDefault rather than Sha1, so the two cases stay apart; decryption
    // treats both as HMAC-SHA1.
    p.prf = std::make_shared<const AlgorithmIdentifier>(AlgorithmIdentifier{alg::PrfDefault{}});
  }
  r.expect_end("PBKDF2 parameters");
  return p;
}

Pbes2Params read_pbes2_params(ber::Reader& params) {
  auto seq = params.expect_universal(tag::kSequence, "PBES2 parameters");
  params.expect_end("PBES2 parameters");
  ber::Reader r = ber::children(seq);

  ber::Reader kdf = ber::children(r.expect_universal(tag::kSequence, "key derivation function"));
  Pbes2Params p;
  p.kdf = read_pbkdf2(kdf);

  ber::Reader scheme = ber::children(r.expect_universal(tag::kSequence, "encryption scheme"));
  r.expect_end("PBES2 parameters");
  // Only the three AES-CBC OIDs are accepted; any other cipher fails with its dotted OID.
  const Oid cipher = ber::to_oid(scheme.expect_universal(tag::kOid, "encryption scheme"));
  if (cipher == oids::kAes128Cbc) {
    p.scheme = Pbes2Cipher::Aes128Cbc;
  } else if (cipher == oids::kAes192Cbc) {
    p.scheme = Pbes2Cipher::Aes192Cbc;
  } else if (cipher == oids::kAes256Cbc) {
    p.scheme = Pbes2Cipher::Aes256Cbc;
  } else {
    fail(ErrorKind::Invalid, "unsupported PBES2 cipher " + cipher.dotted());
  }
  // The IV length is not checked here; decryption rejects any IV that is not 16 bytes.
  p.iv = ber::string_octets(scheme.expect_universal(tag::kOctetString, "PBES2 IV"), tag::kOctetString);
  scheme.expect_end("encryption scheme");
  return p;
}

}  // namespace

AlgorithmIdentifier AlgorithmIdentifier::read(ber::Reader& outer) {
  ber::Reader r = ber::children(outer.expect_universal(tag::kSequence, "AlgorithmIdentifier"));
  const Oid id = ber::to_oid(r.expect_universal(tag::kOid, "algorithm"));
  // What is left in `r` are the parameters.
  if (id == oids::kSha1) {
    expect_no_params(r);
    return {alg::Sha1{}};
  }
  if (id == oids::kHmacWithSha256) {
    expect_no_params(r);
    return {alg::HmacWithSha256{}};
  }
  if (id == oids::kPbeSha1Rc2_40) return {alg::PbeSha1Rc2_40{read_pbe_params(r)}};
  if (id == oids::kPbeSha1TripleDes) return {alg::PbeSha1TripleDes{read_pbe_params(r)}};
  if (id == oids::kPbes2) return {alg::Pbes2{read_pbes2_params(r)}};

  // An unknown algorithm keeps its OID and at most one parameter element, stored as its full
  // encoding with identifier and length octets; a second element fails in expect_end.
  alg::Other other{id, std::nullopt};
  if (!r.at_end()) {
    auto e = r.next();
    other.params = Bytes(e.encoded.begin(), e.encoded.end());
  }
  r.expect_end("algorithm parameters");
  return {std::move(other)};
}

Expected<AlgorithmIdentifier> AlgorithmIdentifier::parse(ByteView der) {
  try {
    // Unlike read, the whole input must be exactly one AlgorithmIdentifier; any trailing bytes
    // fail with TrailingData.
    ber::Reader r(der);
    AlgorithmIdentifier a = read(r);
    if (!r.at_end()) fail(ErrorKind::TrailingData, "bytes after the AlgorithmIdentifier");
    return a;
  } catch (const Pkcs12Error& e) {
    return e;
  }
}

}  // namespace vorel::p12
