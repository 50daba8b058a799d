/*
 * Decrypts PKCS#12 encrypted content from its AlgorithmIdentifier and the password in big-endian
 * UTF-16 form. decrypt_content picks the scheme: the PKCS#12 PBE schemes derive key and IV with
 * the SHA-1 pkcs12_kdf, PBES2 derives its key with OpenSSL's PBKDF2 from the password turned back
 * into UTF-8, and both end in cbc_decrypt, which checks and strips the padding. Ciphers, the
 * digest and the KDF are fetched once into a private OpenSSL library context used by every call.
 * Each derivation is charged against kMaxIterations and the optional WorkBudget before any
 * hashing, and a failure comes back as nullopt.
 */
#include "p12/decrypt.hpp"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/provider.h>

#include <memory>
#include <string>

#include "p12/text.hpp"

namespace vorel::p12 {
namespace {

// RC2 lives in OpenSSL's legacy provider. It is loaded into a library context of our own, so the
// process-wide default context (and whatever else in the process uses OpenSSL) is left as it was.
// Created once, never freed: freeing at exit would race OpenSSL's own clean-up.
struct Crypto {
  OSSL_LIB_CTX* ctx = nullptr;
  EVP_MD* sha1 = nullptr;
  EVP_CIPHER* rc2 = nullptr;
  EVP_CIPHER* des3 = nullptr;
  EVP_CIPHER* aes128 = nullptr;
  EVP_CIPHER* aes192 = nullptr;
  EVP_CIPHER* aes256 = nullptr;
  EVP_KDF* pbkdf2 = nullptr;
};

const Crypto& crypto() {
  // A function-local static is initialised once, even when several threads call this first.
  static const Crypto c = [] {
    Crypto c;
    c.ctx = OSSL_LIB_CTX_new();
    // Without a context every handle stays null; cbc_decrypt and decrypt_pbes2 then return nullopt
    // for lack of a cipher or KDF.
    if (!c.ctx) return c;
    OSSL_PROVIDER_load(c.ctx, "default");
    OSSL_PROVIDER_load(c.ctx, "legacy");
    c.sha1 = EVP_MD_fetch(c.ctx, "SHA1", nullptr);
    c.rc2 = EVP_CIPHER_fetch(c.ctx, "RC2-CBC", nullptr);
    c.des3 = EVP_CIPHER_fetch(c.ctx, "DES-EDE3-CBC", nullptr);
    c.aes128 = EVP_CIPHER_fetch(c.ctx, "AES-128-CBC", nullptr);
    c.aes192 = EVP_CIPHER_fetch(c.ctx, "AES-192-CBC", nullptr);
    c.aes256 = EVP_CIPHER_fetch(c.ctx, "AES-256-CBC", nullptr);
    c.pbkdf2 = EVP_KDF_fetch(c.ctx, "PBKDF2", nullptr);
    return c;
  }();
  return c;
}

struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct KdfCtxFree {
  void operator()(EVP_KDF_CTX* c) const { EVP_KDF_CTX_free(c); }
};

constexpr std::size_t kSha1Size = 20;
constexpr std::size_t kSha1Block = 64;

// Ceiling division: a 24-byte key with a 20-byte hash needs 2 blocks.
std::uint64_t blocks_of(std::size_t length, std::size_t hash_size) { return (length + hash_size - 1) / hash_size; }

// Work is counted as iterations times output hash blocks; a count above kMaxIterations fails
// before the budget is touched, and with no budget only that cap applies.
bool charge(WorkBudget* budget, std::uint64_t iterations, std::uint64_t blocks) {
  if (iterations > kMaxIterations) return false;
  return !budget || budget->spend(iterations * blocks);
}

// Repeats `in` to the smallest multiple of 64 bytes that is not shorter than it.
void append_repeated(SecretBytes& out, ByteView in) {
  if (in.empty()) return;
  // An 8-byte salt grows to 64 bytes; a 70-byte password grows to 128, its last 58 bytes repeating
  // the start.
  const std::size_t n = (in.size() + kSha1Block - 1) / kSha1Block * kSha1Block;
  for (std::size_t i = 0; i < n; ++i) out.push_back(in[i % in.size()]);
}

std::optional<SecretBytes> cbc_decrypt(const EVP_CIPHER* cipher, ByteView key, ByteView iv, ByteView ciphertext,
                                       std::size_t block, bool rc2_40) {
  // The ciphertext must be non-empty whole blocks, since even an empty plaintext carries one full
  // block of padding.
  if (!cipher || ciphertext.empty() || ciphertext.size() % block) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  // The first init sets only the cipher, so RC2's key length and effective bits can be set before
  // the key is given.
  if (!ctx || !EVP_DecryptInit_ex2(ctx.get(), cipher, nullptr, nullptr, nullptr)) return std::nullopt;
  if (rc2_40) {
    // A 5-byte key with an effective key length of 40 bits.
    std::size_t key_len = key.size();
    unsigned int key_bits = 40;
    OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_KEYLEN, &key_len),
                           OSSL_PARAM_construct_uint(OSSL_CIPHER_PARAM_RC2_KEYBITS, &key_bits), OSSL_PARAM_END};
    if (!EVP_CIPHER_CTX_set_params(ctx.get(), params)) return std::nullopt;
  }
  // Rejects a key or IV of a size the cipher does not expect, e.g. anything but 24 bytes for
  // DES-EDE3, before they are read.
  if (static_cast<std::size_t>(EVP_CIPHER_CTX_get_key_length(ctx.get())) != key.size() ||
      static_cast<std::size_t>(EVP_CIPHER_CTX_get_iv_length(ctx.get())) != iv.size())
    return std::nullopt;
  if (!EVP_DecryptInit_ex2(ctx.get(), nullptr, key.data(), iv.data(), nullptr)) return std::nullopt;
  // Padding is checked below, by the rule of the format rather than by OpenSSL's.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);

  // One extra block of room for the final call; with padding off the sizes must still come out
  // equal.
  SecretBytes plain(ciphertext.size() + block);
  int n = 0, tail = 0;
  if (!EVP_DecryptUpdate(ctx.get(), plain.data(), &n, ciphertext.data(), static_cast<int>(ciphertext.size())) ||
      !EVP_DecryptFinal_ex(ctx.get(), plain.data() + n, &tail))
    return std::nullopt;
  plain.resize(static_cast<std::size_t>(n + tail));
  if (plain.size() != ciphertext.size()) return std::nullopt;

  // The last byte n must lie in 1..block and the last n bytes must all equal n; e.g. with 8-byte
  // blocks a plaintext ending 03 03 03 loses 3 bytes, and a single block of eight 08 bytes
  // decrypts to nothing.
  const std::size_t pad = plain.back();
  if (pad < 1 || pad > block) return std::nullopt;
  for (std::size_t i = plain.size() - pad; i < plain.size(); ++i)
    if (plain[i] != pad) return std::nullopt;
  plain.resize(plain.size() - pad);
  return plain;
}

std::optional<SecretBytes> decrypt_pkcs12_pbe(const Pkcs12PbeParams& p, const EVP_CIPHER* cipher, std::size_t key_len,
                                              bool rc2_40, ByteView ciphertext, ByteView bmp, WorkBudget* budget) {
  constexpr std::size_t kIvLen = 8;
  // Key and IV are charged by their SHA-1 outputs: DES-EDE3's 24-byte key needs 2 and the 8-byte
  // IV 1, so 3 times the count; RC2's 5-byte key gives 2.
  if (!charge(budget, p.iterations, blocks_of(key_len, kSha1Size) + blocks_of(kIvLen, kSha1Size))) return std::nullopt;
  // Diversifier 1 selects key material and 2 the IV, so both come from the same salt and count yet
  // differ.
  const SecretBytes key = pkcs12_kdf(bmp, view(p.salt), p.iterations, 1, key_len);
  const SecretBytes iv = pkcs12_kdf(bmp, view(p.salt), p.iterations, 2, kIvLen);
  // Both PKCS#12 PBE ciphers use 8-byte blocks.
  return cbc_decrypt(cipher, view(key), view(iv), ciphertext, 8, rc2_40);
}

std::optional<SecretBytes> decrypt_pbes2(const Pbes2Params& p, ByteView ciphertext, ByteView bmp, WorkBudget* budget) {
  const Crypto& c = crypto();
  const char* digest = nullptr;
  std::size_t hash_size = 0;
  if (!p.kdf.prf) return std::nullopt;
  const auto& prf = p.kdf.prf->form;
  // No PRF in the file and an explicit SHA-1 both mean HMAC-SHA1.
  if (std::holds_alternative<alg::PrfDefault>(prf) || std::holds_alternative<alg::Sha1>(prf)) {
    digest = "SHA1";
    hash_size = 20;
  } else if (std::holds_alternative<alg::HmacWithSha256>(prf)) {
    digest = "SHA256";
    hash_size = 32;
  } else {
    return std::nullopt;
  }

  const EVP_CIPHER* cipher = nullptr;
  std::size_t key_len = 0;
  switch (p.scheme) {
    case Pbes2Cipher::Aes128Cbc:
      cipher = c.aes128;
      key_len = 16;
      break;
    case Pbes2Cipher::Aes192Cbc:
      cipher = c.aes192;
      key_len = 24;
      break;
    case Pbes2Cipher::Aes256Cbc:
      cipher = c.aes256;
      key_len = 32;
      break;
  }
  // AES-CBC needs exactly one 16-byte block of IV.
  if (p.iv.size() != 16) return std::nullopt;

  // Only the low 32 bits of the count are used, and a count of 0 acts as 1.
  std::uint64_t iterations = p.kdf.iteration_count & 0xffffffffu;
  if (iterations == 0) iterations = 1;
  if (!charge(budget, iterations, blocks_of(key_len, hash_size))) return std::nullopt;

  // PBKDF2 takes the password as UTF-8 without a terminator, so the BMP form is converted back;
  // units that are not valid UTF-16 fail here.
  const auto password = pbes2_password(bmp);
  if (!password || !c.pbkdf2) return std::nullopt;

  std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> kctx(EVP_KDF_CTX_new(c.pbkdf2));
  if (!kctx) return std::nullopt;
  int pkcs5 = 1;  // no minimum lengths for salt, key or count: the file decides those
  OSSL_PARAM params[] = {OSSL_PARAM_construct_octet_string(
                             OSSL_KDF_PARAM_PASSWORD, const_cast<std::uint8_t*>(password->data()), password->size()),
                         OSSL_PARAM_construct_octet_string(
                             OSSL_KDF_PARAM_SALT, const_cast<std::uint8_t*>(p.kdf.salt.data()), p.kdf.salt.size()),
                         OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_ITER, &iterations),
                         OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char*>(digest), 0),
                         OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &pkcs5),
                         OSSL_PARAM_END};
  SecretBytes key(key_len);
  // Parameters are passed to the derive call itself, so they are set and used in one step.
  if (EVP_KDF_derive(kctx.get(), key.data(), key.size(), params) != 1) return std::nullopt;
  // AES always uses 16-byte blocks.
  return cbc_decrypt(cipher, view(key), view(p.iv), ciphertext, 16, false);
}

}  // namespace

// Each character becomes big-endian UTF-16 units followed by a two-byte zero terminator; e.g. "ab"
// becomes 00 61 00 62 00 00.
SecretBytes bmp_password(std::string_view password) {
  SecretBytes out;
  out.reserve(password.size() * 2 + 2);
  auto unit = [&](char32_t u) {
    out.push_back(static_cast<std::uint8_t>(u >> 8));
    out.push_back(static_cast<std::uint8_t>(u & 0xff));
  };
  // A malformed sequence stands as U+FFFD, as text from Python never has one.
  for (std::size_t i = 0; i < password.size();) {
    char32_t cp;
    const std::size_t len = text::decode_utf8(password, i, cp);
    if (len == 0) {
      unit(0xfffd);
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // Characters beyond U+FFFF become a surrogate pair: U+1F511 minus 0x10000 is 0xF511, giving
      // D83D then DD11.
      unit(0xd800 + ((cp - 0x10000) >> 10));
      unit(0xdc00 + ((cp - 0x10000) & 0x3ff));
    } else {
      unit(cp);
    }
    i += len;
  }
  unit(0);
  return out;
}

std::optional<SecretBytes> pbes2_password(ByteView bmp) {
  // One trailing 00 00 terminator is dropped when present, since PBKDF2 does not take it.
  if (bmp.size() >= 2 && bmp[bmp.size() - 1] == 0 && bmp[bmp.size() - 2] == 0) bmp = bmp.first(bmp.size() - 2);
  auto utf8 = text::utf16be_to_utf8(bmp, false);
  if (!utf8) return std::nullopt;
  SecretBytes out(utf8->begin(), utf8->end());
  // The intermediate UTF-8 copy is wiped before it is released, as only SecretBytes wipes itself.
  OPENSSL_cleanse(utf8->data(), utf8->size());
  return out;
}

Bytes sha1_digest(ByteView data) {
  Bytes out(kSha1Size);
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  unsigned int n = 0;
  if (!ctx || !EVP_DigestInit_ex2(ctx.get(), crypto().sha1, nullptr) ||
      !EVP_DigestUpdate(ctx.get(), data.data(), data.size()) || !EVP_DigestFinal_ex(ctx.get(), out.data(), &n))
    throw std::bad_alloc();
  return out;
}

SecretBytes pkcs12_kdf(ByteView password, ByteView salt, std::uint64_t iterations, std::uint8_t id,
                       std::size_t length) {
  // Salt and password each expanded to whole 64-byte blocks, concatenated in that order.
  SecretBytes i_buf;  // I = S || P
  append_repeated(i_buf, salt);
  append_repeated(i_buf, password);

  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx) throw std::bad_alloc();
  auto hash = [&](const std::uint8_t* p, std::size_t n, std::uint8_t* out) {
    unsigned int len = 0;
    if (!EVP_DigestInit_ex2(ctx.get(), crypto().sha1, nullptr) || !EVP_DigestUpdate(ctx.get(), p, n) ||
        !EVP_DigestFinal_ex(ctx.get(), out, &len))
      throw std::bad_alloc();
  };

  SecretBytes out;
  out.reserve(length);
  SecretBytes a;
  while (out.size() < length) {
    // A = H^c(D || I); with c = 0 it stays D || I.
    a.assign(kSha1Block, id);
    a.insert(a.end(), i_buf.begin(), i_buf.end());
    if (iterations > 0) {
      std::uint8_t digest[kSha1Size];
      hash(a.data(), a.size(), digest);
      // The first hash covers D || I; each further iteration hashes only the previous 20-byte
      // digest.
      for (std::uint64_t k = 1; k < iterations; ++k) hash(digest, kSha1Size, digest);
      a.assign(digest, digest + kSha1Size);
      OPENSSL_cleanse(digest, sizeof digest);
    }
    // Each round yields one 20-byte digest; for 24 bytes the first round gives 20 and the second
    // the remaining 4.
    const std::size_t take = std::min(a.size(), length - out.size());
    out.insert(out.end(), a.begin(), a.begin() + static_cast<std::ptrdiff_t>(take));
    if (out.size() >= length) break;

    // I_j = (I_j + B + 1) mod 2^512 for every 64-byte block, B being A repeated to 64 bytes.
    std::uint8_t b[kSha1Block];
    for (std::size_t k = 0; k < kSha1Block; ++k) b[k] = a[k % a.size()];
    for (std::size_t j = 0; j < i_buf.size(); j += kSha1Block) {
      unsigned carry = 1;
      for (std::size_t k = kSha1Block; k-- > 0;) {
        const unsigned sum = i_buf[j + k] + b[k] + carry;
        i_buf[j + k] = static_cast<std::uint8_t>(sum);
        carry = sum >> 8;
      }
    }
    OPENSSL_cleanse(b, sizeof b);
  }
  return out;
}

std::optional<SecretBytes> decrypt_content(const AlgorithmIdentifier& algorithm, ByteView ciphertext, ByteView bmp,
                                           WorkBudget* budget) {
  const Crypto& c = crypto();
  // RC2 takes a 5-byte key with 40 effective bits, DES-EDE3 a 24-byte key; digests and unknown
  // algorithms return nullopt.
  if (auto* rc2 = std::get_if<alg::PbeSha1Rc2_40>(&algorithm.form))
    return decrypt_pkcs12_pbe(rc2->params, c.rc2, 5, true, ciphertext, bmp, budget);
  if (auto* des = std::get_if<alg::PbeSha1TripleDes>(&algorithm.form))
    return decrypt_pkcs12_pbe(des->params, c.des3, 24, false, ciphertext, bmp, budget);
  if (auto* pbes2 = std::get_if<alg::Pbes2>(&algorithm.form))
    return decrypt_pbes2(pbes2->params, ciphertext, bmp, budget);
  return std::nullopt;
}

}  // namespace vorel::p12
