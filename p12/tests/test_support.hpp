// Helpers of the reader's tests: a small DER/BER writer that can lay out any PKCS#12 structure, and
// an encryption oracle built from OpenSSL's own PKCS#12 key derivation, PBKDF2 and ciphers.
#pragma once

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "p12/bytes.hpp"
#include "p12/oid.hpp"

namespace p12test {

using vorel::p12::Bytes;
using vorel::p12::Oid;

inline Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
// Reads the text two characters at a time as one hex byte. A trailing odd character is dropped
// because the loop needs i + 1 < size. A pair that does not start with a hex digit makes std::stoi
// throw.
inline Bytes hex(std::string_view h) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
  return out;
}

// ---- encoding ----

enum class Mode { Der, Ber };

// What an Encrypt returns: the DER AlgorithmIdentifier that is written ahead of the ciphertext,
// and the ciphertext itself.
struct Cipher {
  Bytes alg;  // AlgorithmIdentifier DER
  Bytes ct;
};
using Encrypt = std::function<Cipher(const Bytes& plain)>;

// A structure to be written later in either mode. Kind decides which fields encode reads: Prim
// uses id and bytes, Cons uses id and kids, Raw copies bytes as they are, and Wrap, EncContent and
// EncKey use the first kid. The last two also call enc, which copies of a Node share through the
// shared_ptr.
struct Node {
  enum Kind { Prim, Cons, Raw, Wrap, EncContent, EncKey } kind = Raw;
  uint8_t id = 0;
  Bytes bytes;
  std::vector<Node> kids;
  std::shared_ptr<Encrypt> enc;
};

// Short form only when n < 128 and long_form is off. Otherwise the length is written in long form
// with minimal big-endian octets. For example, n = 300 gives 82 01 2c, and n = 5 with long_form
// gives 81 05.
inline void put_len(Bytes& out, std::size_t n, bool long_form) {
  if (n < 128 && !long_form) {
    out.push_back(static_cast<uint8_t>(n));
    return;
  }
  Bytes l;
  // The l.empty() test keeps one octet for n = 0, so a forced long form gives 81 00.
  for (std::size_t v = n; v || l.empty(); v >>= 8) l.insert(l.begin(), static_cast<uint8_t>(v & 0xff));
  out.push_back(static_cast<uint8_t>(0x80 | l.size()));
  out.insert(out.end(), l.begin(), l.end());
}

inline Bytes encode(const Node& n, Mode m);

inline Bytes encode_prim(uint8_t id, const Bytes& content, Mode m) {
  Bytes out;
  // OCTET STRING (0x04) and primitive context tag [0] (0x80) are the only types split into pieces
  // in BER mode.
  const bool string = id == 0x04 || id == 0x80;
  if (m == Mode::Ber && string && !content.empty()) {
    // Segmented string of 7-byte OCTET STRING pieces under an indefinite length.
    out.push_back(id | 0x20);
    out.push_back(0x80);
    // Ten content bytes become pieces of 7 and 3: 24 80 04 07 …7 bytes… 04 03 …3 bytes… 00 00.
    for (std::size_t i = 0; i < content.size(); i += 7) {
      const std::size_t k = std::min<std::size_t>(7, content.size() - i);
      out.push_back(0x04);
      out.push_back(static_cast<uint8_t>(k));
      out.insert(out.end(), content.begin() + i, content.begin() + i + k);
    }
    out.push_back(0);
    out.push_back(0);
    return out;
  }
  out.push_back(id);
  // In BER mode every definite length takes the long form, even for short or empty content, so BER
  // output always differs from DER.
  put_len(out, content.size(), m == Mode::Ber);
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

inline Bytes encode(const Node& n, Mode m) {
  switch (n.kind) {
    case Node::Raw: return n.bytes;
    case Node::Prim: return encode_prim(n.id, n.bytes, m);
    // The kid's own encoding becomes the content of an OCTET STRING, and in BER mode that string
    // is segmented as well.
    case Node::Wrap: return encode_prim(0x04, encode(n.kids.at(0), m), m);
    case Node::Cons: {
      Bytes body;
      for (const Node& k : n.kids) {
        Bytes e = encode(k, m);
        body.insert(body.end(), e.begin(), e.end());
      }
      Bytes out{n.id};
      // BER writes constructed values with an indefinite length closed by two zero octets; DER
      // writes the minimal definite length.
      if (m == Mode::Ber) {
        out.push_back(0x80);
        out.insert(out.end(), body.begin(), body.end());
        out.push_back(0);
        out.push_back(0);
      } else {
        put_len(out, body.size(), false);
        out.insert(out.end(), body.begin(), body.end());
      }
      return out;
    }
    // The kid is encoded in the same mode before encryption, so a BER tree also carries BER inside
    // the ciphertext. The encryptor runs again on every encode, so each call gets fresh random
    // salt and a different ciphertext.
    case Node::EncContent:
    case Node::EncKey: {
      const Cipher c = (*n.enc)(encode(n.kids.at(0), m));
      Node seq{Node::Cons, 0x30, {}, {}, nullptr};
      if (n.kind == Node::EncContent) {
        // EncryptedContentInfo: a content-type OID (always in DER), the algorithm, then the
        // ciphertext under the implicit [0] tag 0x80.
        seq.kids.push_back(Node{Node::Raw,
                                0,
                                encode(Node{Node::Prim, 0x06, hex("2a864886f70d010701"), {}, nullptr}, Mode::Der),
                                {},
                                nullptr});
        seq.kids.push_back(Node{Node::Raw, 0, c.alg, {}, nullptr});
        seq.kids.push_back(Node{Node::Prim, 0x80, c.ct, {}, nullptr});
      } else {
        // EncryptedPrivateKeyInfo: the algorithm followed by the ciphertext as an OCTET STRING.
        seq.kids.push_back(Node{Node::Raw, 0, c.alg, {}, nullptr});
        seq.kids.push_back(Node{Node::Prim, 0x04, c.ct, {}, nullptr});
      }
      return encode(seq, m);
    }
  }
  return {};
}

inline Bytes der(const Node& n) { return encode(n, Mode::Der); }

inline Node raw(Bytes b) { return Node{Node::Raw, 0, std::move(b), {}, nullptr}; }
inline Node prim(uint8_t id, Bytes b) { return Node{Node::Prim, id, std::move(b), {}, nullptr}; }
inline Node cons(uint8_t id, std::vector<Node> kids) { return Node{Node::Cons, id, {}, std::move(kids), nullptr}; }
inline Node seq(std::vector<Node> kids) { return cons(0x30, std::move(kids)); }
inline Node set(std::vector<Node> kids) { return cons(0x31, std::move(kids)); }
inline Node ctx0(Node inner) { return cons(0xa0, {std::move(inner)}); }
inline Node octets(Bytes b) { return prim(0x04, std::move(b)); }
inline Node null() { return prim(0x05, {}); }
inline Node wrap(Node inner) { return Node{Node::Wrap, 0, {}, {std::move(inner)}, nullptr}; }
inline Node integer_bytes(Bytes content) { return prim(0x02, std::move(content)); }
// Minimal big-endian content, with a zero octet added when it is empty or its top bit is set, so
// the value reads as non-negative. For example, 0 gives 02 01 00 and 128 gives 02 02 00 80.
inline Node integer(uint64_t v) {
  Bytes b;
  for (; v; v >>= 8) b.insert(b.begin(), static_cast<uint8_t>(v & 0xff));
  if (b.empty() || (b[0] & 0x80)) b.insert(b.begin(), 0);
  return integer_bytes(std::move(b));
}
// The first two arcs are joined as 40·a + b. Each arc is written in base 128 with the high bit set
// on every octet but the last, so 840 becomes 86 48.
inline Node oid(const Oid& o) {
  Bytes b;
  auto arc = [&](uint64_t v) {
    Bytes a{static_cast<uint8_t>(v & 0x7f)};
    for (v >>= 7; v; v >>= 7) a.insert(a.begin(), static_cast<uint8_t>(0x80 | (v & 0x7f)));
    b.insert(b.end(), a.begin(), a.end());
  };
  arc(o.arcs.at(0) * 40 + o.arcs.at(1));
  for (std::size_t i = 2; i < o.arcs.size(); ++i) arc(o.arcs[i]);
  return prim(0x06, std::move(b));
}
// Each UTF-16 code unit becomes two big-endian bytes under tag 0x1e, so a surrogate pair stays as
// two units.
inline Node bmp(std::u16string s) {
  Bytes b;
  for (char16_t c : s) {
    b.push_back(static_cast<uint8_t>(c >> 8));
    b.push_back(static_cast<uint8_t>(c & 0xff));
  }
  return prim(0x1e, std::move(b));
}

// ---- PKCS#12 structures ----

namespace oids = vorel::p12::oids;

// SafeBag: type OID, the value under explicit [0], then the attribute SET when one is passed
// already built.
inline Node safe_bag(const Oid& type, Node value, std::optional<Node> attrs = std::nullopt) {
  std::vector<Node> kids{oid(type), ctx0(std::move(value))};
  if (attrs) kids.push_back(std::move(*attrs));
  return seq(std::move(kids));
}
inline Node attribute(const Oid& type, std::vector<Node> values) { return seq({oid(type), set(std::move(values))}); }
inline Node cert_bag(const Bytes& cert_der, std::optional<Node> attrs = std::nullopt) {
  return safe_bag(oids::kCertBag, seq({oid(oids::kX509Certificate), ctx0(octets(cert_der))}), std::move(attrs));
}
// The PKCS#8 bytes are encrypted only when the tree is encoded, by the given encryptor.
inline Node shrouded_key_bag(Encrypt enc, const Bytes& pkcs8, std::optional<Node> attrs = std::nullopt) {
  Node key{Node::EncKey, 0, {}, {raw(pkcs8)}, std::make_shared<Encrypt>(std::move(enc))};
  return safe_bag(oids::kShroudedKeyBag, std::move(key), std::move(attrs));
}
// ContentInfo of type data, whose [0] holds the inner structure wrapped in an OCTET STRING.
inline Node data_content(Node inner) { return seq({oid(oids::kData), ctx0(wrap(std::move(inner)))}); }
// EncryptedData with version 0, followed by the EncryptedContentInfo produced at encode time.
inline Node encrypted_content(Encrypt enc, Node inner) {
  Node eci{Node::EncContent, 0, {}, {std::move(inner)}, std::make_shared<Encrypt>(std::move(enc))};
  return seq({oid(oids::kEncryptedData), ctx0(seq({integer(0), std::move(eci)}))});
}
// MacData with a fixed digest of twenty 0xab bytes, a salt of eight 0x01 bytes and 2048
// iterations. The digest is not computed from the file's content.
inline Node mac_data() {
  return seq({seq({seq({oid(oids::kSha1), null()}), octets(Bytes(20, 0xab))}), octets(Bytes(8, 1)), integer(2048)});
}
// The authSafe is a data content holding the SEQUENCE of the given content infos. Passing
// std::nullopt for mac leaves MacData out.
inline Node pfx(std::vector<Node> contents, std::optional<Node> mac = mac_data(), uint64_t version = 3) {
  std::vector<Node> kids{integer(version), data_content(seq(std::move(contents)))};
  if (mac) kids.push_back(std::move(*mac));
  return seq(std::move(kids));
}

// ---- the encryption oracle ----

inline OSSL_LIB_CTX* oracle_ctx() {
  // Made once, on the first call, and kept for the whole process. The legacy provider is loaded
  // alongside the default one so that RC2 and other old ciphers can be fetched.
  static OSSL_LIB_CTX* ctx = [] {
    OSSL_LIB_CTX* c = OSSL_LIB_CTX_new();
    OSSL_PROVIDER_load(c, "default");
    OSSL_PROVIDER_load(c, "legacy");
    return c;
  }();
  return ctx;
}

inline Bytes random_bytes(std::size_t n) {
  Bytes b(n);
  RAND_bytes(b.data(), static_cast<int>(n));
  return b;
}

// CBC encryption with explicit key and IV; `pad` off leaves the caller's padding alone.
inline Bytes cbc_encrypt(const char* name, const Bytes& key, const Bytes& iv, const Bytes& plain, bool pad = true,
                         int rc2_bits = 0) {
  // The cipher is set up in two steps so that the key length and the RC2 effective bits are set
  // before the key itself goes in.
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(oracle_ctx(), name, nullptr);
  if (!cipher) throw std::runtime_error(std::string("no cipher ") + name);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex2(ctx, cipher, nullptr, nullptr, nullptr);
  EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size()));
  if (rc2_bits) EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_SET_RC2_KEY_BITS, rc2_bits, nullptr);
  EVP_EncryptInit_ex2(ctx, nullptr, key.data(), iv.data(), nullptr);
  EVP_CIPHER_CTX_set_padding(ctx, pad ? 1 : 0);
  // Room for the plaintext plus at least one block of padding.
  Bytes out(plain.size() + 32);
  int n = 0, t = 0;
  const bool ok = EVP_EncryptUpdate(ctx, out.data(), &n, plain.data(), static_cast<int>(plain.size())) &&
                  EVP_EncryptFinal_ex(ctx, out.data() + n, &t);
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  if (!ok) throw std::runtime_error("encryption failed");
  out.resize(static_cast<std::size_t>(n + t));
  return out;
}

inline Node pbe_params(const Bytes& salt, Node iterations) { return seq({octets(salt), std::move(iterations)}); }

// pbeWithSHAAnd40BitRC2-CBC (rc2) or pbeWithSHAAnd3-KeyTripleDES-CBC, keyed from the UTF-8 password.
inline Encrypt pkcs12_pbe(bool rc2, std::string password, uint64_t iterations = 2048) {
  // The password and iteration count are captured by value. Each encryption draws a new 8-byte
  // salt.
  return [=](const Bytes& plain) {
    const Bytes salt = random_bytes(8);
    // 5 key bytes for 40-bit RC2, 24 for three-key triple DES; both ciphers take an 8-byte IV.
    const std::size_t key_len = rc2 ? 5 : 24;
    Bytes key(key_len), iv(8);
    // The same password and salt give the key and the IV; only the PKCS#12 ID byte passed in
    // differs.
    PKCS12_key_gen_utf8(password.data(), static_cast<int>(password.size()), const_cast<uint8_t*>(salt.data()), 8,
                        PKCS12_KEY_ID, static_cast<int>(iterations), static_cast<int>(key_len), key.data(), EVP_sha1());
    PKCS12_key_gen_utf8(password.data(), static_cast<int>(password.size()), const_cast<uint8_t*>(salt.data()), 8,
                        PKCS12_IV_ID, static_cast<int>(iterations), 8, iv.data(), EVP_sha1());
    const Oid& id = rc2 ? oids::kPbeSha1Rc2_40 : oids::kPbeSha1TripleDes;
    return Cipher{der(seq({oid(id), pbe_params(salt, integer(iterations))})),
                  cbc_encrypt(rc2 ? "RC2-CBC" : "DES-EDE3-CBC", key, iv, plain, true, rc2 ? 40 : 0)};
  };
}

// Settings for PBES2 with AES-CBC; several of them let the file state something other than what
// was used to encrypt.
struct Pbes2Options {
  const char* digest = "SHA256";    // nullptr: no prf in the file (HMAC-SHA1 by default)
  bool sha1_as_digest_oid = false;  // name SHA-1 by 1.3.14.3.2.26 instead of leaving it out
  int key_bits = 256;
  uint32_t iterations = 2048;
  std::optional<Node> stored_iterations = std::nullopt;  // what the file says, when not `iterations`
  std::optional<uint64_t> key_length = std::nullopt;
  std::optional<Node> prf = std::nullopt;  // overrides the prf element
  std::size_t iv_len = 16;
};

inline Encrypt pbes2(std::string password, Pbes2Options o = {}) {
  return [=](const Bytes& plain) {
    const Bytes salt = random_bytes(16);
    const Bytes iv = random_bytes(o.iv_len);
    Bytes key(static_cast<std::size_t>(o.key_bits / 8));
    // Derives with HMAC over the named digest, or over SHA-1 when digest is null.
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), 16,
                      static_cast<int>(o.iterations), o.digest ? EVP_get_digestbyname(o.digest) : EVP_sha1(),
                      static_cast<int>(key.size()), key.data());
    // stored_iterations replaces only the count written to the file; derivation still uses
    // iterations.
    std::vector<Node> kdf{octets(salt), o.stored_iterations ? *o.stored_iterations : integer(o.iterations)};
    if (o.key_length) kdf.push_back(integer(*o.key_length));
    // The prf element is chosen in this order: the explicit override, hmacWithSHA256 for "SHA256",
    // a bare SHA-1 digest OID when asked for, and otherwise nothing. Any other digest therefore
    // derives with that digest but writes no prf.
    if (o.prf) {
      kdf.push_back(*o.prf);
    } else if (o.digest && std::string(o.digest) == "SHA256") {
      kdf.push_back(seq({oid(oids::kHmacWithSha256), null()}));
    } else if (o.sha1_as_digest_oid) {
      kdf.push_back(seq({oid(oids::kSha1)}));
    }
    // Any key_bits other than 128 or 192 is labelled AES-256.
    const Oid& cipher_oid = o.key_bits == 128   ? oids::kAes128Cbc
                            : o.key_bits == 192 ? oids::kAes192Cbc
                                                : oids::kAes256Cbc;
    const std::string name = "AES-" + std::to_string(o.key_bits) + "-CBC";
    // The cipher always gets 16 IV bytes, zero-padded or cut from the drawn IV, while the file
    // stores the IV at iv_len.
    Bytes full_iv = iv;
    full_iv.resize(16);
    Node alg = seq({oid(oids::kPbes2), seq({seq({oid(oids::kPbkdf2), seq(kdf)}), seq({oid(cipher_oid), octets(iv)})})});
    return Cipher{der(alg), cbc_encrypt(name.c_str(), key, full_iv, plain)};
  };
}

// ---- a key and a certificate ----

struct KeyAndCert {
  Bytes pkcs8;
  Bytes cert;
};

// A self-signed 1024-bit RSA certificate: version field 2, serial 7, valid for one hour from now,
// with subject and issuer both set to the given CN, and signed with SHA-256. Returns the DER
// certificate and the PKCS#8 key.
inline KeyAndCert make_key_and_cert(const char* common_name) {
  EVP_PKEY* key = EVP_RSA_gen(1024);
  X509* x = X509_new();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 7);
  X509_gmtime_adj(X509_getm_notBefore(x), 0);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509_set_issuer_name(x, name);
  X509_set_pubkey(x, key);
  X509_sign(x, key, EVP_sha256());
  KeyAndCert out;
  unsigned char* p = nullptr;
  int n = i2d_X509(x, &p);
  out.cert.assign(p, p + n);
  OPENSSL_free(p);
  p = nullptr;
  PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(key);
  n = i2d_PKCS8_PRIV_KEY_INFO(info, &p);
  out.pkcs8.assign(p, p + n);
  OPENSSL_free(p);
  PKCS8_PRIV_KEY_INFO_free(info);
  X509_free(x);
  EVP_PKEY_free(key);
  return out;
}

// Generated on the first call and shared by every test in the process.
inline const KeyAndCert& person() {
  static const KeyAndCert k = make_key_and_cert("A123456789");
  return k;
}

}  // namespace p12test
