// Any bytes as a PKCS#12 file: the reader hands out certificates and keys or an error, never a crash.
// The passwords are those of the seed files, so that mutations reach the decryption.
#include <cstddef>
#include <cstdint>

#include "p12/pfx.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto pfx = vorel::p12::Pfx::parse(vorel::p12::ByteView(data, size));
  if (!pfx) return 0;
  for (const char* password : {"s3cret-pw", "", "p\u00e4ssw\u00f6rd\u5bc6\U0001f511"}) {
    auto bags = pfx.value().safe_bags(password);
    (void)bags;
  }
  return 0;
}
