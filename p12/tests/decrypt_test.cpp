/*
 * Checks password encoding, the PKCS#12 key derivation, AlgorithmIdentifier parsing and content
 * decryption. Ciphertexts are built with the test_support helpers and decrypted through
 * decrypt_content, always with the BMP form of the password, so each scheme is tested end to end.
 * OpenSSL's PKCS12_key_gen_uni serves as the reference for the derivation. Failures show up either
 * as an empty result or as the ErrorKind of a parse error.
 */
#include "p12/decrypt.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

using namespace p12test;
using vorel::p12::AlgorithmIdentifier;
using vorel::p12::bmp_password;
using vorel::p12::decrypt_content;
using vorel::p12::ErrorKind;
using vorel::p12::pbes2_password;
using vorel::p12::pkcs12_kdf;
using vorel::p12::SecretBytes;
using vorel::p12::view;
using vorel::p12::WorkBudget;
namespace alg = vorel::p12::alg;

namespace {

// Copies the secret bytes into plain Bytes so they can be compared with EXPECT_EQ against Bytes
// values.
Bytes b(const SecretBytes& s) { return Bytes(s.begin(), s.end()); }

// Records the parse error's detail as a non-fatal failure before value() is taken. Cases that
// expect a parse error call AlgorithmIdentifier::parse directly instead.
AlgorithmIdentifier parse_alg(const Bytes& der) {
  auto a = AlgorithmIdentifier::parse(view(der));
  if (!a) ADD_FAILURE() << a.error().detail;
  return std::move(a).value();
}

// Returns nullopt when decrypt_content yields nothing. The optional WorkBudget is passed through,
// so several calls can draw on one budget.
std::optional<Bytes> decrypt(const Cipher& c, std::string_view password, WorkBudget* budget = nullptr) {
  auto plain = decrypt_content(parse_alg(c.alg), view(c.ct), view(bmp_password(password)), budget);
  if (!plain) return std::nullopt;
  return b(*plain);
}

}  // namespace

TEST(PasswordForms, BmpAndPbes2) {
  struct Case {
    const char* utf8;
    const char* bmp_hex;
  };
  // Each BMP form is big-endian UTF-16 followed by a two-byte zero terminator, so even the empty
  // password becomes 0000. A character beyond U+FFFF takes a surrogate pair. pbes2_password must
  // turn each form back into the original UTF-8.
  const Case cases[] = {
      {"", "0000"},
      {"ab", "006100620000"},
      {"\xc3\xa9", "00e90000"},              // é
      {"\xe5\xaf\x86", "5bc60000"},          // 密
      {"\xf0\x9f\x98\x80", "d83dde000000"},  // U+1F600 as a surrogate pair
  };
  for (const Case& c : cases) {
    const SecretBytes bmp = bmp_password(c.utf8);
    EXPECT_EQ(b(bmp), hex(c.bmp_hex)) << c.utf8;
    auto back = pbes2_password(view(bmp));
    ASSERT_TRUE(back);
    EXPECT_EQ(b(*back), bytes(c.utf8));
  }
  EXPECT_FALSE(pbes2_password(view(hex("00610000ff"))));         // odd length after the terminator
  EXPECT_FALSE(pbes2_password(view(hex("d83d0000"))));           // unpaired surrogate
  EXPECT_EQ(b(*pbes2_password(view(hex("0061")))), bytes("a"));  // no terminator to drop
}

TEST(Pkcs12Kdf, AgreesWithOpenSsl) {
  // 70 characters give a 142-byte BMP password, longer than two 64-byte SHA-1 blocks. Salts of 0,
  // 8, 64 and 65 bytes sit on and around that block size. Lengths 24 and 41 need more than one
  // 20-byte SHA-1 output.
  const Bytes long_password = bytes(std::string(70, 'p'));
  for (const Bytes& salt : {Bytes{}, random_bytes(8), random_bytes(64), random_bytes(65)}) {
    for (const Bytes& password : {Bytes{}, bytes("ab"), long_password}) {
      const SecretBytes bmp = bmp_password(std::string(password.begin(), password.end()));
      for (uint8_t id : {1, 2, 3}) {
        for (uint64_t iterations : {1u, 2u, 1000u}) {
          for (std::size_t length : {5u, 8u, 24u, 41u}) {
            Bytes expected(length);
            // Both sides receive the same already-encoded BMP bytes. The const_casts only satisfy
            // the library's non-const parameters.
            ASSERT_EQ(
                PKCS12_key_gen_uni(const_cast<uint8_t*>(bmp.data()), static_cast<int>(bmp.size()),
                                   const_cast<uint8_t*>(salt.data()), static_cast<int>(salt.size()), id,
                                   static_cast<int>(iterations), static_cast<int>(length), expected.data(), EVP_sha1()),
                1);
            EXPECT_EQ(b(pkcs12_kdf(view(bmp), view(salt), iterations, id, length)), expected)
                << "salt " << salt.size() << " password " << password.size() << " id " << int(id) << " iterations "
                << iterations << " length " << length;
          }
        }
      }
    }
  }
}

// The PKCS#12 derivation fills its diversifier block with the id byte. With no hash applied, the
// output is a prefix of that block: 24 × 0x01 for id 1 and 8 × 0x02 for id 2 here.
TEST(Pkcs12Kdf, ZeroIterationsApplyNoHash) {
  const SecretBytes bmp = bmp_password("pw");
  EXPECT_EQ(b(pkcs12_kdf(view(bmp), view(Bytes(8, 9)), 0, 1, 24)), Bytes(24, 0x01));
  EXPECT_EQ(b(pkcs12_kdf(view(bmp), view(Bytes(8, 9)), 0, 2, 8)), Bytes(8, 0x02));

  // A file with iterations 0 decrypts with exactly those keys.
  const Bytes plain = bytes("hello, iterations zero");
  // The key and IV below follow that rule by hand: 5 bytes for 40-bit RC2, 24 for 3DES, and an
  // 8-byte IV. So any password decrypts this content.
  for (bool rc2 : {true, false}) {
    const Bytes key(rc2 ? 5 : 24, 0x01), iv(8, 0x02);
    const Cipher c{
        der(seq({oid(rc2 ? oids::kPbeSha1Rc2_40 : oids::kPbeSha1TripleDes), pbe_params(Bytes(8, 9), integer(0))})),
        cbc_encrypt(rc2 ? "RC2-CBC" : "DES-EDE3-CBC", key, iv, plain, true, rc2 ? 40 : 0)};
    EXPECT_EQ(decrypt(c, "anything"), plain) << rc2;
  }
}

TEST(Sha1Digest, KnownAnswer) {
  // The well-known SHA-1 value for the three-byte message "abc".
  EXPECT_EQ(vorel::p12::sha1_digest(view(bytes("abc"))), hex("a9993e364706816aba3e25717850c26c9cd0d89d"));
}

TEST(AlgorithmIdentifierRead, Forms) {
  // Digests take no parameters or an empty NULL.
  EXPECT_TRUE(std::holds_alternative<alg::Sha1>(parse_alg(der(seq({oid(oids::kSha1)}))).form));
  EXPECT_TRUE(std::holds_alternative<alg::Sha1>(parse_alg(der(seq({oid(oids::kSha1), null()}))).form));
  EXPECT_TRUE(
      std::holds_alternative<alg::HmacWithSha256>(parse_alg(der(seq({oid(oids::kHmacWithSha256), null()}))).form));

  // PBES2: the PBKDF2 fields, a prf left out, and a prf that names hmacWithSHA1 (read as Other).
  const Bytes pbes2_der =
      der(seq({oid(oids::kPbes2),
               seq({seq({oid(oids::kPbkdf2), seq({octets(hex("0102")), integer(0x100000005ull), integer(16),
                                                  seq({oid(vorel::p12::Oid{1, 2, 840, 113549, 2, 7}), null()})})}),
                    seq({oid(oids::kAes192Cbc), octets(Bytes(16, 7))})})}));
  // 0x100000005 needs 33 bits and is kept whole by the parser. Only decryption narrows the count
  // to 32 bits.
  const auto pbes2 = std::get<alg::Pbes2>(parse_alg(pbes2_der).form).params;
  EXPECT_EQ(pbes2.kdf.salt, hex("0102"));
  EXPECT_EQ(pbes2.kdf.iteration_count, 0x100000005ull);
  EXPECT_EQ(pbes2.kdf.key_length, 16u);
  EXPECT_EQ(std::get<alg::Other>(pbes2.kdf.prf->form).oid.dotted(), "1.2.840.113549.2.7");
  EXPECT_EQ(pbes2.scheme, vorel::p12::Pbes2Cipher::Aes192Cbc);
  EXPECT_EQ(pbes2.iv, Bytes(16, 7));

  // Even with the prf left out, parsing fills kdf.prf with PrfDefault, so callers dereference it
  // without a presence check.
  const Bytes no_prf = der(seq({oid(oids::kPbes2), seq({seq({oid(oids::kPbkdf2), seq({octets(hex("01")), integer(1)})}),
                                                        seq({oid(oids::kAes128Cbc), octets(Bytes(16, 0))})})}));
  EXPECT_TRUE(
      std::holds_alternative<alg::PrfDefault>(std::get<alg::Pbes2>(parse_alg(no_prf).form).params.kdf.prf->form));

  // Unknown identifiers, including the PKCS#12 schemes that are not supported, read as Other.
  for (const vorel::p12::Oid& o :
       {vorel::p12::Oid{1, 2, 840, 113549, 1, 12, 1, 5}, vorel::p12::Oid{1, 2, 840, 113549, 1, 12, 1, 4}}) {
    // An Other keeps its parameters as their DER encoding. When the identifier has no parameters,
    // that field is empty.
    const auto other = std::get<alg::Other>(parse_alg(der(seq({oid(o), pbe_params(Bytes(8, 1), integer(1))}))).form);
    EXPECT_EQ(other.oid, o);
    EXPECT_EQ(other.params, der(pbe_params(Bytes(8, 1), integer(1))));
  }
  EXPECT_FALSE(std::get<alg::Other>(parse_alg(der(seq({oid(vorel::p12::Oid{1, 2, 3})}))).form).params);
}

TEST(AlgorithmIdentifierRead, Failures) {
  // Varies only the PBKDF2 parameters inside an otherwise valid PBES2 identifier with AES-256-CBC,
  // so each case isolates one field.
  auto kdf_with = [](Node params) {
    return der(seq({oid(oids::kPbes2), seq({seq({oid(oids::kPbkdf2), std::move(params)}),
                                            seq({oid(oids::kAes256Cbc), octets(Bytes(16, 0))})})}));
  };
  struct Case {
    const char* name;
    Bytes der;
    ErrorKind kind;
  };
  // Algorithms the decryptor cannot use, such as scrypt or des-ede3-cbc under PBES2, are rejected
  // at parse time as Invalid. Negative numbers and numbers wider than 64 bits give
  // IntegerTooLarge. A PBE identifier with nothing after its OID runs out of input.
  const Case cases[] = {
      {"SHA-1 with a non-empty NULL", der(seq({oid(oids::kSha1), prim(0x05, hex("00"))})), ErrorKind::Invalid},
      {"SHA-1 with other parameters", der(seq({oid(oids::kSha1), integer(1)})), ErrorKind::Invalid},
      {"hmacWithSHA256 with two parameters", der(seq({oid(oids::kHmacWithSha256), null(), null()})),
       ErrorKind::Invalid},
      {"scrypt",
       der(seq({oid(oids::kPbes2),
                seq({seq({oid(vorel::p12::Oid{1, 3, 6, 1, 4, 1, 11591, 4, 11}), seq({octets(hex("01"))})}),
                     seq({oid(oids::kAes256Cbc), octets(Bytes(16, 0))})})})),
       ErrorKind::Invalid},
      {"des-ede3-cbc under PBES2",
       der(seq({oid(oids::kPbes2), seq({seq({oid(oids::kPbkdf2), seq({octets(hex("01")), integer(1)})}),
                                        seq({oid(vorel::p12::Oid{1, 2, 840, 113549, 3, 7}), octets(Bytes(8, 0))})})})),
       ErrorKind::Invalid},
      {"otherSource salt", kdf_with(seq({seq({oid(vorel::p12::Oid{1, 2, 3})}), integer(1)})), ErrorKind::Invalid},
      {"negative iteration count", kdf_with(seq({octets(hex("01")), integer_bytes(hex("ff"))})),
       ErrorKind::IntegerTooLarge},
      {"iteration count beyond 64 bits", kdf_with(seq({octets(hex("01")), integer_bytes(hex("010000000000000000"))})),
       ErrorKind::IntegerTooLarge},
      {"negative key length", kdf_with(seq({octets(hex("01")), integer(1), integer_bytes(hex("80"))})),
       ErrorKind::IntegerTooLarge},
      {"PBE without parameters", der(seq({oid(oids::kPbeSha1TripleDes)})), ErrorKind::EndOfInput},
      {"PBE iterations beyond 64 bits",
       der(seq({oid(oids::kPbeSha1TripleDes), pbe_params(hex("01"), integer_bytes(hex("00ffffffffffffffffff")))})),
       ErrorKind::IntegerTooLarge},
      {"not a SEQUENCE", der(set({oid(oids::kSha1)})), ErrorKind::Invalid},
  };
  for (const Case& c : cases) {
    auto a = AlgorithmIdentifier::parse(view(c.der));
    ASSERT_FALSE(a) << c.name;
    EXPECT_EQ(a.error().kind, c.kind) << c.name << ": " << a.error().detail;
  }
  // The largest 64-bit count still reads.
  auto max =
      AlgorithmIdentifier::parse(view(der(seq({oid(oids::kPbeSha1TripleDes), pbe_params(hex("01"), integer(~0ull))}))));
  ASSERT_TRUE(max);
  EXPECT_EQ(std::get<alg::PbeSha1TripleDes>(max.value().form).params.iterations, ~0ull);
}

TEST(DecryptContent, EverySchemeAndWrongPassword) {
  const Bytes plain = bytes("a plaintext of some length, not a multiple of eight");
  // Covers both PKCS#12 PBE ciphers and PBES2 with the default prf, SHA-1 named by a digest OID,
  // HMAC-SHA256, and a keyLength smaller than the cipher's own key size.
  const std::pair<const char*, Encrypt> schemes[] = {
      {"rc2-40", pkcs12_pbe(true, "pw")},
      {"3des", pkcs12_pbe(false, "pw")},
      {"aes128 hmac-sha1 default", pbes2("pw", {.digest = nullptr, .key_bits = 128})},
      {"aes192 sha1 named", pbes2("pw", {.digest = "SHA1", .sha1_as_digest_oid = true, .key_bits = 192})},
      {"aes256 hmac-sha256", pbes2("pw", {.digest = "SHA256", .key_bits = 256})},
      {"aes256 with keyLength 16", pbes2("pw", {.key_bits = 256, .key_length = 16})},
  };
  for (const auto& [name, enc] : schemes) {
    const Cipher c = enc(plain);
    EXPECT_EQ(decrypt(c, "pw"), plain) << name;
    // A wrong password fails at the padding nearly always; when the padding happens to check, the
    // plaintext is garbage, so it must at least differ.
    auto wrong = decrypt(c, "pX");
    EXPECT_TRUE(!wrong || *wrong != plain) << name;
  }
}

TEST(DecryptContent, Pbes2IterationCountUsesItsLow32Bits) {
  const Bytes plain = bytes("counted");
  struct Case {
    uint32_t used;
    Node stored;
  };
  // Each cipher is made with `used` iterations, while the identifier carries `stored`. A stored 0
  // behaves like 1. 0x100000000 has low 32 bits of 0 and also behaves like 1. 0x100000005 behaves
  // like 5.
  const Case cases[] = {{1, integer(0)}, {1, integer(1)}, {1, integer(0x100000000ull)}, {5, integer(0x100000005ull)}};
  for (const Case& c : cases) {
    const Cipher cipher = pbes2("pw", {.iterations = c.used, .stored_iterations = c.stored})(plain);
    EXPECT_EQ(decrypt(cipher, "pw"), plain) << c.used;
  }
}

TEST(DecryptContent, Failures) {
  // Builds PBES2 over AES-128 with one PBKDF2 iteration, letting the prf, IV length and ciphertext
  // vary independently.
  auto pbes2_raw = [](Node prf, std::size_t iv_len, Bytes ct) {
    return Cipher{der(seq({oid(oids::kPbes2),
                           seq({seq({oid(oids::kPbkdf2), seq({octets(hex("01")), integer(1), std::move(prf)})}),
                                seq({oid(oids::kAes128Cbc), octets(Bytes(iv_len, 0))})})})),
                  std::move(ct)};
  };
  auto pbe = [](const vorel::p12::Oid& o, Bytes ct, uint64_t iterations = 1) {
    return Cipher{der(seq({oid(o), pbe_params(Bytes(8, 1), integer(iterations))})), std::move(ct)};
  };
  // A last block with bad padding, encrypted without padding of its own (iterations 0: known key).
  auto bad_padding = [](uint8_t last) {
    // Sixteen bytes are two 3DES blocks, and every byte but the last is 0x05, so only `last`
    // decides the padding check. With 5, five 0x05 bytes are stripped and 11 remain.
    Bytes plain(16, 0x05);
    plain.back() = last;
    return Cipher{der(seq({oid(oids::kPbeSha1TripleDes), pbe_params(Bytes(8, 9), integer(0))})),
                  cbc_encrypt("DES-EDE3-CBC", Bytes(24, 0x01), Bytes(8, 0x02), plain, false)};
  };
  const Node hmac_sha1 = seq({oid(vorel::p12::Oid{1, 2, 840, 113549, 2, 7}), null()});
  const Node sha256_digest = seq({oid(vorel::p12::Oid{2, 16, 840, 1, 101, 3, 4, 2, 1})});
  struct Case {
    const char* name;
    Cipher cipher;
  };
  // Each case must yield nothing: ciphertext that is empty or not whole blocks (8 for 3DES and
  // RC2, 16 for AES), an IV of the wrong size, an explicit hmacWithSHA1 or digest prf, unsupported
  // PKCS#12 schemes, a digest used as a cipher, bad padding, and a count above kMaxIterations.
  const Case cases[] = {
      {"empty ciphertext", pbe(oids::kPbeSha1TripleDes, {})},
      {"12 bytes under 3DES", pbe(oids::kPbeSha1TripleDes, Bytes(12, 1))},
      {"12 bytes under RC2", pbe(oids::kPbeSha1Rc2_40, Bytes(12, 1))},
      {"24 bytes under AES", pbes2_raw(seq({oid(oids::kHmacWithSha256)}), 16, Bytes(24, 1))},
      {"8-byte IV", pbes2_raw(seq({oid(oids::kHmacWithSha256)}), 8, Bytes(16, 1))},
      {"prf hmacWithSHA1", pbes2_raw(hmac_sha1, 16, Bytes(16, 1))},
      {"prf that is a digest other than SHA-1", pbes2_raw(sha256_digest, 16, Bytes(16, 1))},
      {"pbeWithSHAAnd128BitRC2-CBC", pbe(vorel::p12::Oid{1, 2, 840, 113549, 1, 12, 1, 5}, Bytes(16, 1))},
      {"pbeWithSHAAnd2-KeyTripleDES-CBC", pbe(vorel::p12::Oid{1, 2, 840, 113549, 1, 12, 1, 4}, Bytes(16, 1))},
      {"a digest", Cipher{der(seq({oid(oids::kSha1)})), Bytes(16, 1)}},
      {"padding byte 0", bad_padding(0)},
      {"padding byte beyond the block", bad_padding(9)},
      {"padding bytes that differ", bad_padding(3)},
      {"iterations above the cap", pbe(oids::kPbeSha1TripleDes, Bytes(16, 1), vorel::p12::kMaxIterations + 1)},
  };
  for (const Case& c : cases) EXPECT_FALSE(decrypt(c.cipher, "pw")) << c.name;

  // The same padding check passes a well-formed last block.
  EXPECT_EQ(decrypt(bad_padding(5), "pw"), Bytes(11, 0x05));
}

TEST(DecryptContent, WorkBudgetIsSharedAcrossDerivations) {
  const Bytes plain = bytes("budget");
  const Cipher c = pbes2("pw", {.digest = "SHA256", .key_bits = 256, .iterations = 60})(plain);
  WorkBudget budget(100);  // one 32-byte key from SHA-256 is one block: 60 units
  // The first decryption spends 60 of the 100 units. The second needs 60 more but finds only 40,
  // so it fails. A call without a budget still succeeds.
  EXPECT_EQ(decrypt(c, "pw", &budget), plain);
  EXPECT_FALSE(decrypt(c, "pw", &budget));
  EXPECT_EQ(decrypt(c, "pw"), plain);
}
