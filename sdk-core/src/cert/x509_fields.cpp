/*
 * Reads a DER certificate through the BER reader, skips to the TBSCertificate's serial number and
 * subject, and turns the subject into RFC 4514 text. RDNs print last to first. Known types with
 * valid UTF-8 text values print as short name and escaped text; any other attribute prints as a
 * dotted OID and hex. Any reader error makes read_cert_fields return nothing. serial_decimal
 * prints the kept serial octets in decimal through OpenSSL bignums.
 */
#include "cert/x509_fields.hpp"

#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <memory>

#include "p12/ber.hpp"
#include "p12/text.hpp"

namespace vorel::cert {
namespace {

namespace ber = p12::ber;
namespace tag = ber::tag;

// Attribute types that have a short name in RFC 4514; every other type is written in dotted form.
const char* short_name(const p12::Oid& type) {
  static const std::pair<p12::Oid, const char*> names[] = {
      {{2, 5, 4, 3}, "CN"},
      {{2, 5, 4, 7}, "L"},
      {{2, 5, 4, 8}, "ST"},
      {{2, 5, 4, 10}, "O"},
      {{2, 5, 4, 11}, "OU"},
      {{2, 5, 4, 6}, "C"},
      {{2, 5, 4, 9}, "STREET"},
      {{0, 9, 2342, 19200300, 100, 1, 25}, "DC"},
      {{0, 9, 2342, 19200300, 100, 1, 1}, "UID"},
  };
  // A null result sends the caller to the dotted-hex form.
  for (const auto& [oid, name] : names)
    if (oid == type) return name;
  return nullptr;
}

bool is_text_type(const ber::Element& v) {
  // Constructed or non-universal values never count as text, so they take the hex form.
  if (v.cls != ber::Class::Universal || v.constructed) return false;
  return v.tag == tag::kUtf8String || v.tag == tag::kPrintableString || v.tag == tag::kTeletexString ||
         v.tag == tag::kIa5String;
}

void append_escaped(std::string& out, std::string_view value) {
  static const char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    // Control bytes and DEL become a backslash and two lowercase hex digits, e.g. 0x0a becomes
    // "\0a".
    if (c < 0x20 || c == 0x7f) {
      out += '\\';
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
      continue;
    }
    const bool special = c == ',' || c == '+' || c == '"' || c == '\\' || c == '<' || c == '>' || c == ';';
    // A leading '#' would read as the hex form, so only a leading '#' is escaped; spaces are
    // escaped only at either end.
    const bool leading = i == 0 && (c == '#' || c == ' ');
    const bool trailing = i + 1 == value.size() && c == ' ';
    if (special || leading || trailing) out += '\\';
    out += static_cast<char>(c);
  }
}

void append_attribute(std::string& out, const ber::Element& atv) {
  ber::Reader r = ber::children(atv);
  // The attribute must hold exactly a type OID and one value; anything more makes expect_end
  // throw.
  const p12::Oid type = ber::to_oid(r.expect_universal(tag::kOid, "attribute type"));
  const ber::Element value = r.next();
  r.expect_end("attribute");

  const char* name = short_name(type);
  const std::string_view text(reinterpret_cast<const char*>(value.content.data()), value.content.size());
  if (name && is_text_type(value) && p12::text::is_valid_utf8(text)) {
    out += name;
    out += '=';
    append_escaped(out, text);
    return;
  }
  // The hex covers value.encoded, not just its content.
  static const char kHex[] = "0123456789abcdef";
  out += type.dotted();
  out += "=#";
  for (std::uint8_t b : value.encoded) {
    out += kHex[b >> 4];
    out += kHex[b & 0xf];
  }
}

std::string subject_text(const ber::Element& name) {
  std::vector<ber::Element> rdns;
  ber::Reader r = ber::children(name);
  while (!r.at_end()) rdns.push_back(r.expect_universal(tag::kSet, "relative distinguished name"));

  // Last to first, "," between names and "+" between the attributes of one name.
  std::string out;
  // A DER name C=US, O=X, CN=a prints as "CN=a,O=X,C=US".
  for (auto it = rdns.rbegin(); it != rdns.rend(); ++it) {
    if (it != rdns.rbegin()) out += ',';
    ber::Reader attrs = ber::children(*it);
    bool first = true;
    while (!attrs.at_end()) {
      if (!first) out += '+';
      first = false;
      append_attribute(out, attrs.expect_universal(tag::kSequence, "attribute"));
    }
  }
  return out;
}

}  // namespace

std::optional<CertFields> read_cert_fields(std::span<const std::uint8_t> der) {
  try {
    ber::Reader cert = ber::children(ber::single_sequence(der, "certificate"));
    ber::Reader tbs = ber::children(cert.expect_universal(tag::kSequence, "TBSCertificate"));
    // The optional [0] version is skipped when present.
    tbs.next_if(ber::Class::Context, 0);  // version
    const ber::Element serial = tbs.expect_universal(tag::kInteger, "serial number");
    if (serial.constructed) return std::nullopt;
    tbs.expect_universal(tag::kSequence, "signature algorithm");
    tbs.expect_universal(tag::kSequence, "issuer");
    tbs.expect_universal(tag::kSequence, "validity");
    const ber::Element subject = tbs.expect_universal(tag::kSequence, "subject");

    CertFields f;
    // The octets are kept as written, including any leading 0x00.
    f.serial_octets.assign(serial.content.begin(), serial.content.end());
    f.subject_text = subject_text(subject);
    return f;
  } catch (const p12::Pkcs12Error&) {
    return std::nullopt;
  }
}

std::string serial_decimal(std::span<const std::uint8_t> octets) {
  // BN_bin2bn reads big-endian unsigned, e.g. {0x01,0x00} gives 256 and so "256".
  std::unique_ptr<BIGNUM, decltype(&BN_free)> bn(BN_bin2bn(octets.data(), static_cast<int>(octets.size()), nullptr),
                                                 &BN_free);
  if (!bn) throw std::bad_alloc();
  char* dec = BN_bn2dec(bn.get());
  if (!dec) throw std::bad_alloc();
  std::string out(dec);
  // The copy is taken first, because BN_bn2dec's buffer must be released with OPENSSL_free.
  OPENSSL_free(dec);
  return out;
}

}  // namespace vorel::cert
