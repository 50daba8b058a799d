// Any bytes as a PKCS#12 file: the reader hands out its safe bags or an error, and a login reading the
// bytes as its certificate file (the private key, the certificates and their fields, the validity check
// and one signature) loads a signer or fails with its error, never a crash. The passwords and the
// person are those of the seed files, so that mutations reach the decryption and the subject match.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cert/signing_cert.hpp"
#include "p12/pfx.hpp"
#include "vorel/vorel_sdk/auth/auth.hpp"

namespace {

constexpr const char* kPasswords[] = {"s3cret-pw", "", "p\u00e4ssw\u00f6rd\u5bc6\U0001f511"};
constexpr const char* kPersonalId = "A123456789";

// The login reads its certificate from a path: the bytes go to a file in memory, reached through its
// descriptor's path.
const std::string& file_with(const std::uint8_t* data, std::size_t size) {
  static const int fd = ::memfd_create("p12", MFD_CLOEXEC);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (fd < 0 || ::ftruncate(fd, 0) != 0) std::abort();
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto pfx = vorel::p12::Pfx::parse(vorel::p12::ByteView(data, size));
  if (!pfx) return 0;
  for (const char* password : kPasswords) {
    auto bags = pfx.value().safe_bags(password);
    (void)bags;
  }
  const std::string& path = file_with(data, size);
  for (const char* password : kPasswords) {
    auto cert = vorel::load_signing_cert(path, password, kPersonalId);
    if (!cert) continue;
    (void)vorel::auth::check_cert_validity(cert.value(), kPersonalId);
    (void)vorel::sign_text(cert.value(), R"({"_json":1,"clerk":"32800"})");
  }
  return 0;
}
