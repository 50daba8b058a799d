#include "cert/signing_cert.hpp"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "cert/x509_fields.hpp"
#include "p12/pfx.hpp"
#include "util/tls_work.hpp"

namespace vorel {
namespace {

using K = CertError::Kind;

// Real certificate files are a few kilobytes; this only stops a path such as /dev/zero.
constexpr std::size_t kMaxFileSize = 16u << 20;
// The SHA-1 DigestInfo (35 bytes) with the minimum PKCS#1 v1.5 padding (11 bytes) must fit the modulus.
constexpr int kMinModulusBytes = 35 + 11;

CertError cert_error(K kind, std::string text = {}) { return CertError{kind, std::move(text)}; }

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct Pkcs8Free {
  void operator()(PKCS8_PRIV_KEY_INFO* p) const { PKCS8_PRIV_KEY_INFO_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Whole file or nothing; a read failure, an oversized file or a blocking source (a FIFO) fails.
std::optional<std::vector<std::uint8_t>> read_all(int fd) {
  std::vector<std::uint8_t> out;
  std::uint8_t buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) return out;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (out.size() + static_cast<std::size_t>(n) > kMaxFileSize) return std::nullopt;
    out.insert(out.end(), buf, buf + n);
  }
}

struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct MdFree {
  void operator()(EVP_MD* m) const { EVP_MD_free(m); }
};

// What one signature needs, made once and used again: a key context ready for RSA PKCS#1 v1.5 over a
// SHA-1 digest, and a digest context.
struct Ready {
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> sign;
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> digest;
};

std::optional<Ready> make_ready(EVP_PKEY* key, EVP_MD* sha1) {
  Ready r{std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr)),
          std::unique_ptr<EVP_MD_CTX, MdCtxFree>(EVP_MD_CTX_new())};
  if (!r.sign || !r.digest || EVP_PKEY_sign_init(r.sign.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(r.sign.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_CTX_set_signature_md(r.sign.get(), sha1) != 1)
    return std::nullopt;
  return r;
}

// The raw signature of the bytes' SHA-1 digest, made with `r`.
std::optional<std::string> signature_bytes(Ready& r, EVP_MD* sha1, EVP_PKEY* key, std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_len = 0;
  if (EVP_DigestInit_ex2(r.digest.get(), sha1, nullptr) != 1 ||
      EVP_DigestUpdate(r.digest.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(r.digest.get(), digest, &digest_len) != 1)
    return std::nullopt;
  std::size_t len = static_cast<std::size_t>(EVP_PKEY_get_size(key));
  std::string sig(len, '\0');
  if (EVP_PKEY_sign(r.sign.get(), reinterpret_cast<unsigned char*>(sig.data()), &len, digest, digest_len) != 1)
    return std::nullopt;
  sig.resize(len);
  return sig;
}

EVP_PKEY* rsa_key_from_pkcs8(const p12::SecretBytes& der) {
  const unsigned char* p = der.data();
  std::unique_ptr<PKCS8_PRIV_KEY_INFO, Pkcs8Free> info(
      d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size())));
  if (!info) return nullptr;
  EVP_PKEY* key = EVP_PKCS82PKEY(info.get());
  if (!key) return nullptr;
  // RSA-PSS keys are refused too: they may not make PKCS#1 v1.5 signatures.
  if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA || EVP_PKEY_get_size(key) < kMinModulusBytes) {
    EVP_PKEY_free(key);
    return nullptr;
  }
  return key;
}

std::optional<std::chrono::sys_seconds> not_after_of(const X509* x) {
  std::tm tm{};
  if (ASN1_TIME_to_tm(X509_get0_notAfter(x), &tm) != 1) return std::nullopt;
  using namespace std::chrono;
  const year_month_day date{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                            day{static_cast<unsigned>(tm.tm_mday)}};
  if (!date.ok()) return std::nullopt;
  return sys_days{date} + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
}

}  // namespace

// A session dropped on another thread frees these there.
void SigningCert::KeyFree::operator()(EVP_PKEY* k) const {
  tls_work::Mark mark;
  EVP_PKEY_free(k);
}

// Contexts are taken from the free list for one signature and given back after it, so that threads
// signing at once never share one and no context is set up again per signature.
struct SigningCert::Prepared {
  static constexpr std::size_t kKeptFree = 8;

  std::unique_ptr<EVP_MD, MdFree> sha1;
  std::mutex mutex;
  std::vector<Ready> free;

  std::optional<std::string> sign(EVP_PKEY* key, std::string_view bytes) {
    std::optional<Ready> r;
    {
      std::lock_guard lock(mutex);
      if (!free.empty()) {
        r = std::move(free.back());
        free.pop_back();
      }
    }
    if (!r) r = make_ready(key, sha1.get());
    if (!r) return std::nullopt;
    auto sig = signature_bytes(*r, sha1.get(), key, bytes);
    if (!sig) return std::nullopt;
    std::lock_guard lock(mutex);
    if (free.size() < kKeptFree) free.push_back(std::move(*r));
    return sig;
  }
};

void SigningCert::PreparedFree::operator()(Prepared* p) const {
  tls_work::Mark mark;
  delete p;
}

Result<SigningCert> load_signing_cert(std::string path, std::string password, std::string personal_id) {
  // All local work of milliseconds, the file's read included; held until every local has gone.
  tls_work::Mark mark;
  struct Wipe {
    std::string& s;
    ~Wipe() { OPENSSL_cleanse(s.data(), s.size()); }
  } wipe{password};

  // O_NONBLOCK keeps a FIFO from blocking the open; for regular files it changes nothing.
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) return Error(cert_error(K::CertFileOpenFail, std::generic_category().message(errno)));
  const auto bytes = read_all(file.fd);
  ::close(file.fd);
  file.fd = -1;
  if (!bytes) return Error(cert_error(K::CertFileReadError));

  const auto pfx = p12::Pfx::parse(p12::view(*bytes));
  if (!pfx) return Error(cert_error(K::CertFileReadError));

  auto keys = pfx.value().private_keys(password);
  if (!keys) return Error(cert_error(K::KeyError));
  if (keys.value().empty()) return Error(cert_error(K::PasswordError));

  SigningCert out;
  out.key_.reset(rsa_key_from_pkcs8(keys.value().front()));
  if (!out.key_) return Error(cert_error(K::PrivateKeyGenerateError));
  out.prepared_.reset(new SigningCert::Prepared);
  out.prepared_->sha1.reset(EVP_MD_fetch(nullptr, "SHA1", nullptr));
  // A key that cannot make one signature now is refused here rather than at the first order.
  if (!out.prepared_->sha1 || !out.prepared_->sign(out.key_.get(), "probe"))
    return Error(cert_error(K::PrivateKeyGenerateError));

  const auto certs = pfx.value().certificates(password);
  if (!certs) return Error(cert_error(K::PasswordError));

  for (const p12::Bytes& der : certs.value()) {
    const unsigned char* p = der.data();
    std::unique_ptr<X509, X509Free> x(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    if (!x || p != der.data() + der.size()) continue;
    auto fields = cert::read_cert_fields(der);
    auto not_after = not_after_of(x.get());
    if (!fields || !not_after) continue;
    if (fields->subject_text.find(personal_id) == std::string::npos) continue;

    out.cert_der_ = der;
    out.subject_text_ = std::move(fields->subject_text);
    out.serial_text_ = cert::serial_decimal(fields->serial_octets);
    out.not_after_ = *not_after;
    return out;
  }
  return Error(cert_error(K::SubjectNotMatchError));
}

bool cert_subject_matches(const SigningCert& cert, std::string_view personal_id) {
  std::string needle = "CN=";
  needle += personal_id;
  return cert.subject_text().find(needle) != std::string::npos;
}

std::string cert_serial_text(const SigningCert& cert) { return cert.serial_text(); }

std::string sign_text(const SigningCert& cert, std::string_view bytes) {
  tls_work::Mark mark;
  // The key made a signature when it was loaded, so only a failing allocation gets here.
  const auto sig = cert.prepared_ ? cert.prepared_->sign(cert.key(), bytes) : std::nullopt;
  if (!sig) throw std::runtime_error("RSA signing failed");
  std::string b64(4 * ((sig->size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                                reinterpret_cast<const unsigned char*>(sig->data()), static_cast<int>(sig->size()));
  b64.resize(static_cast<std::size_t>(n));
  return b64;
}

}  // namespace vorel
