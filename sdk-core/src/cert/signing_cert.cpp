#include "cert/signing_cert.hpp"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "cert/x509_fields.hpp"
#include "p12/pfx.hpp"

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

// A context ready to sign with the key, SHA-1 and PKCS#1 v1.5 padding (the RSA default).
std::unique_ptr<EVP_MD_CTX, MdCtxFree> signing_context(EVP_PKEY* key) {
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestSignInit_ex(ctx.get(), nullptr, "SHA1", nullptr, nullptr, key, nullptr) != 1) return nullptr;
  return ctx;
}

// Signs with `ctx` (used up by the signature).
std::optional<std::string> signature_bytes(EVP_MD_CTX* ctx, EVP_PKEY* key, std::string_view bytes) {
  std::size_t len = static_cast<std::size_t>(EVP_PKEY_get_size(key));
  std::string sig(len, '\0');
  if (EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1)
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
  const bool rsa = EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA && EVP_PKEY_get_size(key) >= kMinModulusBytes;
  const auto probe = rsa ? signing_context(key) : nullptr;
  if (!probe || !signature_bytes(probe.get(), key, "probe")) {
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

void SigningCert::KeyFree::operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }

struct SigningCert::Prepared {
  std::mutex mutex;  // copies of the context are taken one at a time
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> context;
};

void SigningCert::PreparedFree::operator()(Prepared* p) const { delete p; }

Result<SigningCert> load_signing_cert(std::string path, std::string password, std::string personal_id) {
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
  out.prepared_.reset(new SigningCert::Prepared{{}, signing_context(out.key_.get())});
  if (!out.prepared_->context) return Error(cert_error(K::PrivateKeyGenerateError));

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
  // The key made a signature when it was loaded, so only a failing allocation gets here.
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (ctx && cert.prepared_) {
    std::lock_guard lock(cert.prepared_->mutex);
    if (EVP_MD_CTX_copy_ex(ctx.get(), cert.prepared_->context.get()) != 1) ctx.reset();
  } else {
    ctx = signing_context(cert.key());
  }
  const auto sig = ctx ? signature_bytes(ctx.get(), cert.key(), bytes) : std::nullopt;
  if (!sig) throw std::runtime_error("RSA signing failed");
  std::string b64(4 * ((sig->size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                                reinterpret_cast<const unsigned char*>(sig->data()), static_cast<int>(sig->size()));
  b64.resize(static_cast<std::size_t>(n));
  return b64;
}

}  // namespace vorel
