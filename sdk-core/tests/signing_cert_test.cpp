/*
 * Tests load_signing_cert on PKCS#12 files built at run time with OpenSSL. Two RSA keys are made
 * once per suite and shared, and files go into a temporary folder named after the process id. The
 * cases cover which key and certificate are picked, the kind and text of each load error, every
 * encryption scheme, concurrent signing, and base64 SHA-1 RSA signatures that the openssl command
 * line verifies. They also cover serial number text. The last tests feed hand-built DER to
 * cert::serial_decimal and cert::read_cert_fields to check the RFC 4514 subject text.
 */
#include "cert/signing_cert.hpp"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cert/x509_fields.hpp"

using namespace vorel;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

using K = CertError::Kind;

// Deleters so that shared_ptr releases OpenSSL objects with their own free functions.
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using Key = std::shared_ptr<EVP_PKEY>;
using Cert = std::shared_ptr<X509>;

// A new RSA key of the given size, owned by a shared_ptr that frees it with EVP_PKEY_free.
Key rsa_key(unsigned bits = 2048) { return Key(EVP_RSA_gen(bits), KeyFree{}); }

// A 352-bit RSA key, below what OpenSSL generates and too short for a SHA-1 DigestInfo signature.
Key tiny_rsa_key() {
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM *p = BN_new(), *q = BN_new(), *n = BN_new(), *e = BN_new(), *d = BN_new(), *p1 = BN_new(), *q1 = BN_new(),
         *phi = BN_new(), *dp = BN_new(), *dq = BN_new(), *qi = BN_new();
  BN_set_word(e, 65537);
  // Two 176-bit primes give a 352-bit modulus. The loop repeats until the primes differ and e has
  // an inverse modulo (p-1)(q-1), so that d exists.
  do {
    BN_generate_prime_ex(p, 176, 0, nullptr, nullptr, nullptr);
    BN_generate_prime_ex(q, 176, 0, nullptr, nullptr, nullptr);
    BN_sub(p1, p, BN_value_one());
    BN_sub(q1, q, BN_value_one());
    BN_mul(phi, p1, q1, ctx);
  } while (BN_cmp(p, q) == 0 || !BN_mod_inverse(d, e, phi, ctx));
  BN_mul(n, p, q, ctx);
  // These are the CRT values OpenSSL's RSA import takes beside n, e and d: dp = d mod (p-1), dq =
  // d mod (q-1) and qi = q⁻¹ mod p.
  BN_mod(dp, d, p1, ctx);
  BN_mod(dq, d, q1, ctx);
  BN_mod_inverse(qi, q, p, ctx);
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  OSSL_PARAM_BLD_push_BN(bld, "n", n);
  OSSL_PARAM_BLD_push_BN(bld, "e", e);
  OSSL_PARAM_BLD_push_BN(bld, "d", d);
  // In these OpenSSL RSA parameter names, factor1 is p and factor2 is q, so exponent1 and
  // coefficient1 are built from p.
  OSSL_PARAM_BLD_push_BN(bld, "rsa-factor1", p);
  OSSL_PARAM_BLD_push_BN(bld, "rsa-factor2", q);
  OSSL_PARAM_BLD_push_BN(bld, "rsa-exponent1", dp);
  OSSL_PARAM_BLD_push_BN(bld, "rsa-exponent2", dq);
  OSSL_PARAM_BLD_push_BN(bld, "rsa-coefficient1", qi);
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  EVP_PKEY* key = nullptr;
  EVP_PKEY_fromdata_init(pctx);
  // EVP_PKEY_KEYPAIR imports both the public and private parts.
  EVP_PKEY_fromdata(pctx, &key, EVP_PKEY_KEYPAIR, params);
  EVP_PKEY_CTX_free(pctx);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(bld);
  // BN_clear_free wipes the secret numbers before freeing them.
  for (BIGNUM* b : {p, q, n, e, d, p1, q1, phi, dp, dq, qi}) BN_clear_free(b);
  BN_CTX_free(ctx);
  return Key(key, KeyFree{});
}

// One attribute of a subject name. set is passed as X509_NAME_add_entry_by_txt's set argument, and
// 0 makes the entry its own name.
struct Rdn {
  const char* field;
  std::string value;
  int set = 0;  // -1 joins the previous name into one multi-valued name
};

// With no serial, make_cert uses 4660.
struct CertSpec {
  std::vector<Rdn> subject;
  long valid_seconds = 86400;                  // from now; negative for a certificate that has expired
  std::optional<Bytes> serial = std::nullopt;  // content octets of a positive serial
};

// Builds a self-signed X.509 v3 certificate (version value 2) whose subject doubles as issuer,
// signed with SHA-256 by the given key.
Cert make_cert(const Key& key, const CertSpec& spec) {
  X509* x = X509_new();
  X509_set_version(x, 2);
  if (spec.serial) {
    const Bytes& s = *spec.serial;
    // BN_bin2bn reads the octets as one unsigned big-endian number, so {0x01, 0x02} becomes 258.
    BIGNUM* bn = BN_bin2bn(s.data(), static_cast<int>(s.size()), nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x));
    BN_free(bn);
  } else {
    ASN1_INTEGER_set(X509_get_serialNumber(x), 4660);
  }
  // notBefore lies ten days back, so a negative valid_seconds such as -60 gives a certificate that
  // expired a minute ago yet still has a valid range.
  X509_gmtime_adj(X509_getm_notBefore(x), -86400 * 10);
  X509_gmtime_adj(X509_getm_notAfter(x), spec.valid_seconds);
  X509_NAME* name = X509_get_subject_name(x);
  // Each entry is appended at the end (-1), so entries are stored in list order. person_cert
  // stores C, O, CN, which the subject text shows reversed.
  for (const Rdn& r : spec.subject)
    X509_NAME_add_entry_by_txt(name, r.field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(r.value.data()),
                               static_cast<int>(r.value.size()), -1, r.set);
  X509_set_issuer_name(x, name);
  X509_set_pubkey(x, key.get());
  X509_sign(x, key.get(), EVP_sha256());
  return Cert(x, X509Free{});
}

Cert person_cert(const Key& key, const std::string& cn, long valid_seconds = 86400) {
  return make_cert(key, {{{"C", "TW"}, {"O", "Test Bank"}, {"CN", cn}}, valid_seconds});
}

// A PKCS#12 file laid out bag by bag with OpenSSL's writer: certificates in an encrypted content
// (or plain data), shrouded keys in a data content.
struct FileSpec {
  std::vector<Cert> certs;
  std::vector<Key> keys;
  // When set, the certificate safe is written unencrypted (nid -1).
  bool plain_certs = false;
  int nid = NID_aes_256_cbc;  // key and certificate encryption
};

// Certificates go first, as one safe encrypted with nid and the password over 2048 iterations, or
// left plain. Keys follow, each shrouded with nid inside a plain safe. An empty list leaves its
// safe out entirely. The password also keys the MAC.
Bytes make_p12(const FileSpec& spec, const std::string& password) {
  STACK_OF(PKCS7)* safes = nullptr;
  if (!spec.certs.empty()) {
    STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
    for (const Cert& c : spec.certs) PKCS12_add_cert(&bags, c.get());
    PKCS12_add_safe(&safes, bags, spec.plain_certs ? -1 : spec.nid, 2048, password.c_str());
    // PKCS12_add_safe has already encoded the bags into the safe, so the stack can be freed here.
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
  }
  if (!spec.keys.empty()) {
    STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
    for (const Key& k : spec.keys) PKCS12_add_key(&bags, k.get(), 0, 2048, spec.nid, password.c_str());
    // The key bags are already encrypted one by one, so their enclosing safe is plain data.
    PKCS12_add_safe(&safes, bags, -1, 0, nullptr);
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
  }
  PKCS12* p12 = PKCS12_add_safes(safes, 0);
  sk_PKCS7_pop_free(safes, PKCS7_free);
  PKCS12_set_mac(p12, password.c_str(), -1, nullptr, 0, 2048, nullptr);
  unsigned char* out = nullptr;
  const int n = i2d_PKCS12(p12, &out);
  // Copies the DER out of OpenSSL's buffer before that buffer is freed.
  Bytes der(out, out + n);
  OPENSSL_free(out);
  PKCS12_free(p12);
  return der;
}

// DER of a certificate, to compare with the one the loader chose.
Bytes der_of(const Cert& c) {
  unsigned char* p = nullptr;
  const int n = i2d_X509(c.get(), &p);
  Bytes b(p, p + n);
  OPENSSL_free(p);
  return b;
}

class SigningCertTest : public ::testing::Test {
 protected:
  // The keys and the folder live for the whole suite, and every test shares them through the
  // static pointers.
  static void SetUpTestSuite() {
    key_ = new Key(rsa_key());
    other_key_ = new Key(rsa_key());
    dir_ = fs::temp_directory_path() / ("signing-cert-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  static void TearDownTestSuite() {
    fs::remove_all(dir_);
    delete key_;
    delete other_key_;
  }

  // Writes the bytes as a binary file under dir_ and returns the full path.
  static std::string write(const std::string& name, const Bytes& data) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<long>(data.size()));
    return p.string();
  }
  static std::string write_p12(const std::string& name, const FileSpec& spec, const std::string& pw = "pw") {
    return write(name, make_p12(spec, pw));
  }
  // Gives "ok" on success so the expectation can compare one text in both outcomes.
  static std::string cert_error_text(const Result<SigningCert>& r) { return r.ok() ? "ok" : r.error().text(); }

  static Key* key_;
  static Key* other_key_;
  static fs::path dir_;
};
Key* SigningCertTest::key_;
Key* SigningCertTest::other_key_;
fs::path SigningCertTest::dir_;

}  // namespace

TEST_F(SigningCertTest, LoadsTheKeyAndThePersonsCertificate) {
  // A CA certificate, signed by the other key, comes before the person's certificate; the loader
  // still picks the certificate that names the person.
  const Cert ca = make_cert(*other_key_, {{{"CN", "Test Root CA"}}, 86400});
  const Cert me = person_cert(*key_, "A123456789");
  const std::string path = write_p12("usual.p12", {{ca, me}, {*key_}});
  auto r = load_signing_cert(path, "pw", "A123456789");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->certificate_der(), der_of(me));
  // The subject text lists names last to first, the reverse of the stored C, O, CN.
  EXPECT_EQ(r->subject_text(), "CN=A123456789,O=Test Bank,C=TW");
  EXPECT_EQ(cert_serial_text(*r), "4660");
  EXPECT_TRUE(cert_subject_matches(*r, "A123456789"));
  // Floored to whole seconds. A one-day validity must end between 23 and 25 hours from now.
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  EXPECT_GT(r->not_after(), now + std::chrono::hours(23));
  EXPECT_LT(r->not_after(), now + std::chrono::hours(25));
}

TEST_F(SigningCertTest, Errors) {
  const Cert me = person_cert(*key_, "A123456789");
  // An EC key, so that a file's first key can be something other than RSA.
  const Key ec(EVP_EC_gen("P-256"), KeyFree{});
  const std::string fifo = (dir_ / "fifo").string();
  // A named pipe that no process writes to; loading it must end in a read error.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string path;
    std::string password;
    K kind;
    std::string text;
  };
  // A wrong password fails as KeyError when the certificates are encrypted and as PasswordError
  // when they are plain. A file with no key bag also fails as PasswordError. Only the first key is
  // checked, so an EC key fails even with an RSA key after it.
  const Case cases[] = {
      {"missing file", (dir_ / "nope.p12").string(), "pw", K::CertFileOpenFail,
       "The cert file location my be wrong No such file or directory"},
      {"a folder", dir_.string(), "pw", K::CertFileReadError, "cert file read error"},
      {"a FIFO without writer", fifo, "pw", K::CertFileReadError, "cert file read error"},
      {"PEM text", write("pem.p12", Bytes{'-', '-', '-', '-', '-', 'B', 'E', 'G', 'I', 'N'}), "pw",
       K::CertFileReadError, "cert file read error"},
      {"wrong password, certificates encrypted", write_p12("enc.p12", {{me}, {*key_}}), "bad", K::KeyError,
       "certificate key error"},
      {"wrong password, certificates plain", write_p12("plain.p12", {{me}, {*key_}, true}), "bad", K::PasswordError,
       "certificate password wrong"},
      {"no shrouded key", write_p12("nokey.p12", {{me}, {}}), "pw", K::PasswordError, "certificate password wrong"},
      {"first key not RSA", write_p12("ec.p12", {{me}, {ec, *key_}}), "pw", K::PrivateKeyGenerateError,
       "Private Key Error"},
      {"key too short to sign SHA-1", write_p12("tiny.p12", {{me}, {tiny_rsa_key()}}), "pw", K::PrivateKeyGenerateError,
       "Private Key Error"},
      {"no certificate names the person", write_p12("other.p12", {{person_cert(*key_, "B987654321")}, {*key_}}), "pw",
       K::SubjectNotMatchError, "Cert Subject and ID error"},
      {"no certificate at all", write_p12("nocert.p12", {{}, {*key_}}), "pw", K::SubjectNotMatchError,
       "Cert Subject and ID error"},
  };
  for (const Case& c : cases) {
    auto r = load_signing_cert(c.path, c.password, "A123456789");
    ASSERT_FALSE(r) << c.name;
    // The error must be a CertError; its text is compared in full.
    const auto* e = r.error().as<CertError>();
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->kind, c.kind) << c.name;
    EXPECT_EQ(r.error().text(), c.text) << c.name;
  }
}

// The rows show the loader choosing the first certificate whose subject contains the identifier
// anywhere, whatever the chain order. Expiry is not considered. A common name that only begins
// with the identifier counts. Case must match. An empty identifier takes the first certificate.
TEST_F(SigningCertTest, ChoiceOfThePersonsCertificate) {
  const Cert root = make_cert(*other_key_, {{{"CN", "Root"}}, 86400});
  const Cert inter = make_cert(*other_key_, {{{"O", "Test Bank"}, {"CN", "Issuing CA"}}, 86400});
  const Cert me = person_cert(*key_, "A123456789");
  const Cert me_too = person_cert(*key_, "A123456789");
  const Cert expired = person_cert(*key_, "A123456789", -60);
  const Cert in_ou = make_cert(*key_, {{{"OU", "A123456789"}, {"CN", "Someone"}}, 86400});
  const Cert longer_cn = person_cert(*key_, "A123456789-01");
  const Cert lower = person_cert(*key_, "a123456789");
  struct Case {
    const char* name;
    std::vector<Cert> certs;
    std::string id;
    Cert chosen;  // null: no certificate is chosen
    bool subject_matches = true;
  };
  const Case cases[] = {
      {"person after its chain", {root, inter, me}, "A123456789", me},
      {"person before its chain", {me, inter, root}, "A123456789", me},
      {"the first of two", {root, me, me_too}, "A123456789", me},
      {"expired: chosen, the login checks the date", {root, expired}, "A123456789", expired},
      {"identifier only in OU", {root, in_ou}, "A123456789", in_ou, false},
      {"common name continues after the identifier", {longer_cn}, "A123456789", longer_cn},
      {"case differs", {lower}, "A123456789", nullptr},
      {"empty identifier takes the first", {root, me}, "", root},
      {"identifier inside another attribute value", {root, inter, me}, "Bank", inter, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own file, named by its index.
    const std::string path = write_p12("choice" + std::to_string(n++) + ".p12", {c.certs, {*key_}});
    auto r = load_signing_cert(path, "pw", c.id);
    if (!c.chosen) {
      EXPECT_EQ(cert_error_text(r), "Cert Subject and ID error") << c.name;
      continue;
    }
    ASSERT_TRUE(r) << c.name << ": " << r.error().text();
    EXPECT_EQ(r->certificate_der(), der_of(c.chosen)) << c.name;
    // cert_subject_matches is separate from the choice. A certificate found through its OU, or
    // through an identifier that is part of another value such as the O of "Test Bank", is chosen
    // but does not match.
    EXPECT_EQ(cert_subject_matches(*r, c.id), c.subject_matches) << c.name;
  }
}

TEST_F(SigningCertTest, OnlyTheFirstKeyIsUsedEvenWhenItBelongsToAnotherCertificate) {
  const std::string path = write_p12("twokeys.p12", {{person_cert(*key_, "A123456789")}, {*other_key_, *key_}});
  auto r = load_signing_cert(path, "pw", "A123456789");
  ASSERT_TRUE(r);
  // EVP_PKEY_eq gives 1 for equal keys: the loaded key is the first one, other_key_, although the
  // certificate belongs to key_.
  EXPECT_EQ(EVP_PKEY_eq(r->key(), other_key_->get()), 1);
}

TEST_F(SigningCertTest, EveryEncryptionSchemeLoads) {
  // The legacy triple-DES scheme and two AES ciphers, each tried with a password made of non-ASCII
  // UTF-8 bytes.
  for (int nid : {NID_pbe_WithSHA1And3_Key_TripleDES_CBC, NID_aes_128_cbc, NID_aes_256_cbc}) {
    FileSpec spec{{person_cert(*key_, "A123456789")}, {*key_}};
    spec.nid = nid;
    auto r = load_signing_cert(write_p12("nid" + std::to_string(nid) + ".p12", spec, "p\xc3\xa4ss"), "p\xc3\xa4ss",
                               "A123456789");
    EXPECT_TRUE(r) << nid << ": " << cert_error_text(r);
  }
}

// The prepared signing context is shared: threads signing at once each get the whole, same signature.
TEST_F(SigningCertTest, ThreadsSigningAtOnceGetTheSameSignature) {
  auto r =
      load_signing_cert(write_p12("threads.p12", {{person_cert(*key_, "A123456789")}, {*key_}}), "pw", "A123456789");
  ASSERT_TRUE(r);
  // The reference signature, made before any thread starts.
  const std::string want = sign_text(*r, "2,1,0,32800");
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  // Four threads each sign 25 times, giving 100 signatures compared with want; the atomic counts
  // the mismatches.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 25; ++i)
        if (sign_text(*r, "2,1,0,32800") != want) ++wrong;
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(SigningCertTest, SignatureVerifiesWithTheOpensslCommand) {
  const Cert me = person_cert(*key_, "A123456789");
  auto r = load_signing_cert(write_p12("sign.p12", {{me}, {*key_}}), "pw", "A123456789");
  ASSERT_TRUE(r);

  // The personal identifier, and a signed request text with commas, quotes and non-ASCII text.
  const std::string texts[] = {"A123456789", "2,1,0,32800,say \"hi\" \\ 你好,,null,1000"};
  int n = 0;
  for (const std::string& text : texts) {
    const std::string sig = sign_text(*r, text);
    EXPECT_EQ(sig.size(), 344u);  // 4 * ceil(256 / 3) for a 2048-bit key
    // RSA PKCS#1 v1.5 signing, the scheme openssl dgst -verify checks by default, is
    // deterministic, so signing the same text twice gives the same output.
    EXPECT_EQ(sign_text(*r, text), sig);
    // The signature uses only the standard base64 alphabet and padding.
    EXPECT_EQ(sig.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);

    // The 344 characters decode as 86 groups of 3, giving 258 bytes: 256 real bytes plus 2 bytes
    // from the "==" padding.
    Bytes raw(256 + 2);
    const int len =
        EVP_DecodeBlock(raw.data(), reinterpret_cast<const unsigned char*>(sig.data()), static_cast<int>(sig.size()));
    ASSERT_GE(len, 256);
    raw.resize(256);  // EVP_DecodeBlock counts the padding characters as bytes

    // write takes a name inside dir_, so only the file name of each path is passed.
    const std::string base = (dir_ / ("sig" + std::to_string(n++))).string();
    write(fs::path(base + ".sig").filename().string(), raw);
    write(fs::path(base + ".txt").filename().string(), Bytes(text.begin(), text.end()));
    // The public key comes from the certificate and is written as PEM for -verify.
    FILE* pem = std::fopen((base + ".pub").c_str(), "w");
    PEM_write_PUBKEY(pem, X509_get0_pubkey(me.get()));
    std::fclose(pem);
    // The command hashes the text file's exact bytes with SHA-1 and checks the raw signature
    // against them. The paths are quoted, and system returns 0 only when verification succeeds.
    const std::string cmd = "openssl dgst -sha1 -verify '" + base + ".pub' -signature '" + base + ".sig' '" + base +
                            ".txt' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << text;

    // A different text does not verify: the command really checks.
    write(fs::path(base + ".txt").filename().string(), Bytes{'x'});
    EXPECT_NE(std::system(cmd.c_str()), 0);
  }
}

TEST_F(SigningCertTest, LongAndSignedSerials) {
  struct Case {
    Bytes serial;
    const char* text;
  };
  const Case cases[] = {
      {{0x01, 0x00}, "256"},
      {{0x01, 0x02}, "258"},
      {{0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, "9223372036854775807"},
      // 64 bits with the top bit set: nine content octets with the sign octet.
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, "18446744073709551615"},
      // The 159-bit serials that current CAs issue.
      {{0x4a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f, 0x60, 0x71, 0x82, 0x93,
        0xa4, 0xb5, 0xc6, 0xd7, 0xe8, 0xf9, 0x0a, 0x1b, 0x2c, 0x3d},
       "423071290963304839223472936644829680046645652541"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A one-day certificate that names the person in its CN and carries the row's serial.
    const Cert me = make_cert(*key_, {{{"CN", "A123456789"}}, 86400, c.serial});
    auto r = load_signing_cert(write_p12("serial" + std::to_string(n++) + ".p12", {{me}, {*key_}}), "pw", "A123456789");
    ASSERT_TRUE(r);
    EXPECT_EQ(cert_serial_text(*r), c.text);
  }
}

// serial_decimal reads the content octets as one unsigned big-endian number of any length. {0xff,
// 0x01} gives 255·256 + 1 = 65281, and leading zero octets change nothing. Nine octets starting
// with 0x01 give 2⁶⁴, beyond 64 bits.
TEST(SerialDecimal, ContentOctetsAsOneUnsignedNumber) {
  const std::pair<Bytes, const char*> cases[] = {
      {{}, "0"},
      {{0x00}, "0"},
      {{0x01, 0x00}, "256"},
      {{0x00, 0xff}, "255"},
      {{0xff, 0x01}, "65281"},  // a negative serial's octets, read unsigned
      {{0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, "18446744073709551615"},
      {{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "18446744073709551616"},
  };
  for (const auto& [octets, text] : cases) EXPECT_EQ(cert::serial_decimal(octets), text);
}

namespace {

// A minimal certificate encoding: only what the field reader walks over.
Bytes tlv(std::uint8_t tag, const Bytes& content) {
  // Lengths under 128 take one byte. Longer content is written as 0x82 and two length bytes, so
  // 300 becomes 82 01 2c, which covers up to 65535 content bytes.
  Bytes out{tag};
  if (content.size() < 128) {
    out.push_back(static_cast<std::uint8_t>(content.size()));
  } else {
    out.push_back(0x82);
    out.push_back(static_cast<std::uint8_t>(content.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(content.size()));
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes str(std::uint8_t tag, std::string_view s) { return tlv(tag, Bytes(s.begin(), s.end())); }
// An AttributeTypeAndValue: a SEQUENCE holding the OID and the value as given.
Bytes atv(const Bytes& oid_content, const Bytes& value) { return tlv(0x30, cat({tlv(0x06, oid_content), value})); }
// Content octets of the attribute type OIDs; the output text shows their dotted form when no short
// name is used, for example kSerialNumber as 2.5.4.5.
const Bytes kCn{0x55, 0x04, 0x03}, kOu{0x55, 0x04, 0x0b}, kC{0x55, 0x04, 0x06};
const Bytes kSerialNumber{0x55, 0x04, 0x05};
const Bytes kEmail{0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x09, 0x01};

// The TBS part holds version [0] 2, the serial, an empty algorithm, an empty issuer, an empty
// validity, the subject and an empty key. It is followed by an empty algorithm and a BIT STRING
// holding only the unused-bits octet.
Bytes fake_cert(const Bytes& serial_content, std::vector<Bytes> rdns) {
  Bytes name;
  // Each row becomes one SET, and concatenated AttributeTypeAndValues inside a row make a
  // multi-valued name.
  for (const Bytes& r : rdns) name = cat({name, tlv(0x31, r)});
  const Bytes tbs = cat({tlv(0xa0, tlv(0x02, {2})), tlv(0x02, serial_content), tlv(0x30, {}), tlv(0x30, {}),
                         tlv(0x30, {}), tlv(0x30, name), tlv(0x30, {})});
  return tlv(0x30, cat({tlv(0x30, tbs), tlv(0x30, {}), tlv(0x03, {0})}));
}

}  // namespace

TEST(SubjectText, Rfc4514Form) {
  struct Case {
    const char* name;
    std::vector<Bytes> rdns;
    const char* text;
  };
  // The cases cover several rules. Names appear last to first, and multi-valued parts are joined
  // with + in stored order. RFC 4514 specials get a backslash, but = does not. A leading # or
  // blank is escaped, as is a trailing blank, and control bytes become \xx. A type with no short
  // name, a BMPString, or a UTF8String that is not valid UTF-8 is written as a dotted OID and a #
  // plus the value's whole DER in hex: tag 13, length 02, content.
  const Case cases[] = {
      {"names last to first",
       {atv(kC, str(0x13, "TW")), atv(kOu, str(0x0c, "Unit")), atv(kCn, str(0x0c, "A1"))},
       "CN=A1,OU=Unit,C=TW"},
      {"multi-valued name in stored order",
       {cat({atv(kCn, str(0x0c, "A1")), atv(kOu, str(0x14, "T61"))})},
       "CN=A1+OU=T61"},
      {"IA5String", {atv(kCn, str(0x16, "ia5"))}, "CN=ia5"},
      {"UTF-8 text stands as it is", {atv(kCn, str(0x0c, "王小明"))}, "CN=王小明"},
      {"special characters", {atv(kCn, str(0x0c, "a,b+c\"d\\e<f>g;h=i"))}, "CN=a\\,b\\+c\\\"d\\\\e\\<f\\>g\\;h=i"},
      {"leading number sign and blanks at either end", {atv(kCn, str(0x0c, "# a # "))}, "CN=\\# a #\\ "},
      {"leading blank", {atv(kCn, str(0x0c, " x"))}, "CN=\\ x"},
      {"control characters", {atv(kCn, str(0x0c, std::string_view("a\x01\x1f\x7f", 4)))}, "CN=a\\01\\1f\\7f"},
      {"type without a short name", {atv(kSerialNumber, str(0x13, "A1"))}, "2.5.4.5=#13024131"},
      {"email address in hex", {atv(kEmail, str(0x16, "a@b"))}, "1.2.840.113549.1.9.1=#1603614062"},
      {"BMPString value in hex", {atv(kCn, str(0x1e, std::string_view("\0A", 2)))}, "2.5.4.3=#1e020041"},
      {"UTF8String that is not UTF-8", {atv(kCn, str(0x0c, "\xff"))}, "2.5.4.3=#0c01ff"},
      {"empty subject", {}, ""},
  };
  for (const Case& c : cases) {
    // The serial's content octets are returned as stored, with no sign handling.
    const auto f = cert::read_cert_fields(fake_cert({0x01, 0x02}, c.rdns));
    ASSERT_TRUE(f) << c.name;
    EXPECT_EQ(f->subject_text, c.text) << c.name;
    EXPECT_EQ(f->serial_octets, (Bytes{0x01, 0x02}));
  }
  // Not a certificate, or a damaged one: nothing.
  EXPECT_FALSE(cert::read_cert_fields(Bytes{0x30, 0x00}));
  Bytes cut = fake_cert({1}, {atv(kCn, str(0x0c, "A1"))});
  // Dropping the last byte leaves the outer length pointing past the end, so reading fails.
  cut.pop_back();
  EXPECT_FALSE(cert::read_cert_fields(cut));
}
