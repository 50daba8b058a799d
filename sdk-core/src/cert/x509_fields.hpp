// The two fields of an X.509 certificate that the signing code reads from its stored bytes: the
// serial number's content octets as written, and the subject as RFC 4514 text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorel::cert {

struct CertFields {
  std::vector<std::uint8_t> serial_octets;
  std::string subject_text;
};

// Nothing when the bytes do not hold a certificate whose serial and subject read.
std::optional<CertFields> read_cert_fields(std::span<const std::uint8_t> der);

// The octets as one unsigned big-endian number, in decimal; "0" for no octets. Any length.
std::string serial_decimal(std::span<const std::uint8_t> octets);

}  // namespace vorel::cert
