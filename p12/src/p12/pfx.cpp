/*
 * Reads a PKCS#12 file in two stages: parse keeps only the outer PFX, and every later query walks
 * the authenticated safe again under a password. The walk turns authSafe into octets, splits them
 * into ContentInfos, turns each of those into octets by copying plain data or decrypting
 * EncryptedData, and reads SafeBags from the result. The internal readers throw Pkcs12Error
 * through fail, and each public method catches it and returns it inside Expected. Each public call
 * makes one WorkBudget and passes it to every decryption that call makes, including the key
 * decryptions in private_keys.
 */
#include "p12/pfx.hpp"

#include "p12/ber.hpp"
#include "p12/decrypt.hpp"
#include "p12/text.hpp"

namespace vorel::p12 {
namespace {

using ber::Class;
using ber::Element;
namespace tag = ber::tag;

// The single element inside an explicit [0] wrapper.
Element explicit_content(ber::Reader& r, const char* what) {
  // The wrapper must hold exactly one element; expect_end rejects any second element inside it.
  Element wrapper = r.expect(Class::Context, 0, what);
  ber::Reader inner = ber::children(wrapper);
  Element e = inner.next();
  inner.expect_end(what);
  return e;
}

// Reads a small non-negative number. A value of 256 or more fails with IntegerTooLarge, so the
// cast never truncates.
std::uint8_t to_u8(const Element& e, const char* what) {
  const std::uint64_t v = ber::to_u64(e);
  if (v > 0xff) fail(ErrorKind::IntegerTooLarge, std::string(what) + " beyond 255");
  return static_cast<std::uint8_t>(v);
}

EncryptedData read_encrypted_data(const Element& seq) {
  ber::Reader r = ber::children(seq);
  // The version is only checked to fit in a byte and is then dropped.
  to_u8(r.expect_universal(tag::kInteger, "EncryptedData version"), "EncryptedData version");
  ber::Reader eci = ber::children(r.expect_universal(tag::kSequence, "EncryptedContentInfo"));
  r.expect_end("EncryptedData");

  // The inner content type is read so the reader moves past it, and it is not compared with
  // anything.
  ber::to_oid(eci.expect_universal(tag::kOid, "encrypted content type"));
  EncryptedData d;
  d.content_encryption_algorithm = AlgorithmIdentifier::read(eci);
  // The encrypted content sits under an implicit [0] tag, so it is matched by context class and
  // its octets are read as an OCTET STRING.
  d.encrypted_content = ber::string_octets(eci.expect(Class::Context, 0, "encrypted content"), tag::kOctetString);
  eci.expect_end("EncryptedContentInfo");
  return d;
}

// Dispatches on the content type. Data and EncryptedData are decoded, and each must carry the
// universal type it expects, or parsing fails with Invalid.
ContentInfo read_content_info(const Element& seq) {
  ber::Reader r = ber::children(seq);
  const Oid type = ber::to_oid(r.expect_universal(tag::kOid, "content type"));
  Element content = explicit_content(r, "content");
  r.expect_end("ContentInfo");

  if (type == oids::kData) {
    if (!content.is_universal(tag::kOctetString)) fail(ErrorKind::Invalid, "data content is not an OCTET STRING");
    return {ContentInfo::Data{ber::string_octets(content, tag::kOctetString)}};
  }
  if (type == oids::kEncryptedData) {
    if (!content.is_universal(tag::kSequence)) fail(ErrorKind::Invalid, "EncryptedData is not a SEQUENCE");
    return {read_encrypted_data(content)};
  }
  // Unknown types are kept here rather than rejected; content_octets rejects them only when a walk
  // reaches them.
  return {ContentInfo::Other{type, Bytes(content.encoded.begin(), content.encoded.end())}};
}

MacData read_mac_data(const Element& seq) {
  ber::Reader r = ber::children(seq);
  MacData m;
  ber::Reader digest = ber::children(r.expect_universal(tag::kSequence, "DigestInfo"));
  m.mac.digest_algorithm = AlgorithmIdentifier::read(digest);
  m.mac.digest = ber::string_octets(digest.expect_universal(tag::kOctetString, "digest"), tag::kOctetString);
  digest.expect_end("DigestInfo");
  m.salt = ber::string_octets(r.expect_universal(tag::kOctetString, "MAC salt"), tag::kOctetString);
  // The iteration count is optional, and without it the field keeps its default of 1.
  if (auto it = r.next_if(Class::Universal, tag::kInteger)) {
    // Iterations that are negative or wider than 32 bits fall back to 1.
    ByteView c = it->content;
    // A constructed or empty INTEGER fails outright, unlike a value that is merely out of range.
    if (it->constructed || c.empty()) fail(ErrorKind::Invalid, "malformed MAC iterations");
    // A set sign bit means the value is negative, so the default stays. Otherwise leading zero
    // bytes are stripped and at most four may remain: content 00 00 08 00 strips to 08 00 and
    // gives 2048, while five significant bytes leave the default of 1.
    if (!(c[0] & 0x80)) {
      while (!c.empty() && c[0] == 0) c = c.subspan(1);
      if (c.size() <= 4) {
        std::uint32_t v = 0;
        for (std::uint8_t b : c) v = (v << 8) | b;
        m.iterations = v;
      }
    }
  }
  r.expect_end("MacData");
  return m;
}

// The last value of a single-valued attribute; an empty set is malformed.
template <class F>
void each_value(const Element& set, const char* what, F&& f) {
  ber::Reader values = ber::children(set);
  // An empty SET fails here. A SET with values passes each one to f in file order.
  if (values.at_end()) fail(ErrorKind::Invalid, std::string(what) + " without a value");
  while (!values.at_end()) f(values.next());
}

BagAttribute read_attribute(const Element& seq) {
  ber::Reader r = ber::children(seq);
  const Oid id = ber::to_oid(r.expect_universal(tag::kOid, "attribute type"));
  Element set = r.expect_universal(tag::kSet, "attribute values");
  r.expect_end("attribute");

  // friendlyName must be a BMPString and is decoded leniently, so an unpaired surrogate becomes
  // U+FFFD and only an odd byte count fails.
  if (id == oids::kFriendlyName) {
    BagAttribute::FriendlyName name;
    each_value(set, "friendlyName", [&](const Element& v) {
      if (!v.is_universal(tag::kBmpString)) fail(ErrorKind::Invalid, "friendlyName is not a BMPString");
      auto t = text::utf16be_to_utf8(view(ber::string_octets(v, tag::kBmpString)), true);
      if (!t) fail(ErrorKind::Invalid, "friendlyName of odd length");
      name.text = std::move(*t);
    });
    return {std::move(name)};
  }
  if (id == oids::kLocalKeyId) {
    BagAttribute::LocalKeyId key_id;
    each_value(set, "localKeyId", [&](const Element& v) {
      if (!v.is_universal(tag::kOctetString)) fail(ErrorKind::Invalid, "localKeyId is not an OCTET STRING");
      key_id.id = ber::string_octets(v, tag::kOctetString);
    });
    return {std::move(key_id)};
  }
  // Other attribute types keep every value's full encoding, and an empty SET is accepted here,
  // unlike for the two known types.
  BagAttribute::Other other{id, {}};
  ber::Reader values = ber::children(set);
  while (!values.at_end()) {
    Element v = values.next();
    other.values.emplace_back(v.encoded.begin(), v.encoded.end());
  }
  return {std::move(other)};
}

CertBag read_cert_bag(const Element& seq) {
  if (!seq.is_universal(tag::kSequence)) fail(ErrorKind::Invalid, "CertBag is not a SEQUENCE");
  ber::Reader r = ber::children(seq);
  const Oid type = ber::to_oid(r.expect_universal(tag::kOid, "certificate type"));
  Element value = explicit_content(r, "certificate value");
  r.expect_end("CertBag");
  // An unrecognised certificate type fails the whole walk, whereas read_safe_bag keeps an
  // unrecognised bag type as OtherBag.
  if (type == oids::kX509Certificate) {
    if (!value.is_universal(tag::kOctetString)) fail(ErrorKind::Invalid, "X.509 certificate is not an OCTET STRING");
    return {CertBag::X509{ber::string_octets(value, tag::kOctetString)}};
  }
  if (type == oids::kSdsiCertificate) {
    if (!value.is_universal(tag::kIa5String)) fail(ErrorKind::Invalid, "SDSI certificate is not an IA5String");
    const Bytes b = ber::string_octets(value, tag::kIa5String);
    std::string t(b.begin(), b.end());
    // The IA5String bytes are kept as text only when they form valid UTF-8.
    if (!text::is_valid_utf8(t)) fail(ErrorKind::Invalid, "SDSI certificate is not UTF-8");
    return {CertBag::Sdsi{std::move(t)}};
  }
  fail(ErrorKind::Invalid, "unknown certificate type " + type.dotted());
}

EncryptedPrivateKeyInfo read_shrouded_key(const Element& seq) {
  if (!seq.is_universal(tag::kSequence)) fail(ErrorKind::Invalid, "EncryptedPrivateKeyInfo is not a SEQUENCE");
  ber::Reader r = ber::children(seq);
  EncryptedPrivateKeyInfo k;
  // AlgorithmIdentifier::read consumes the algorithm straight from r, so the encrypted key must
  // follow it directly.
  k.encryption_algorithm = AlgorithmIdentifier::read(r);
  k.encrypted_data = ber::string_octets(r.expect_universal(tag::kOctetString, "encrypted key"), tag::kOctetString);
  r.expect_end("EncryptedPrivateKeyInfo");
  return k;
}

// The attributes SET is optional. Any element after the value that is not a SET fails, and
// expect_end rejects anything after the SET.
SafeBag read_safe_bag(const Element& seq) {
  if (!seq.is_universal(tag::kSequence)) fail(ErrorKind::Invalid, "SafeBag is not a SEQUENCE");
  ber::Reader r = ber::children(seq);
  const Oid id = ber::to_oid(r.expect_universal(tag::kOid, "bag type"));
  Element value = explicit_content(r, "bag value");
  std::optional<Element> attributes;
  if (!r.at_end()) attributes = r.expect_universal(tag::kSet, "bag attributes");
  r.expect_end("SafeBag");

  // Every branch below replaces the value, so the OtherBag start only gives the variant something
  // to hold.
  SafeBag bag{OtherBag{}, {}};
  if (id == oids::kCertBag) {
    bag.value = read_cert_bag(value);
  } else if (id == oids::kShroudedKeyBag) {
    bag.value = read_shrouded_key(value);
  } else {
    bag.value = OtherBag{id, Bytes(value.encoded.begin(), value.encoded.end())};
  }
  if (attributes) {
    ber::Reader each = ber::children(*attributes);
    while (!each.at_end()) {
      Element a = each.next();
      // Each attribute must be a SEQUENCE, while an unknown attribute type still parses, as
      // BagAttribute::Other.
      if (!a.is_universal(tag::kSequence)) fail(ErrorKind::Invalid, "attribute is not a SEQUENCE");
      bag.attributes.push_back(read_attribute(a));
    }
  }
  return bag;
}

// The octets a content carries: its own, or its decryption.
SecretBytes content_octets(const ContentInfo& info, ByteView bmp, WorkBudget& budget) {
  // Plain data is copied into SecretBytes so that both successful cases return the same type.
  if (auto* data = std::get_if<ContentInfo::Data>(&info.content))
    return SecretBytes(data->octets.begin(), data->octets.end());
  if (auto* enc = std::get_if<EncryptedData>(&info.content)) {
    auto plain = decrypt_content(enc->content_encryption_algorithm, view(enc->encrypted_content), bmp, &budget);
    // A failed decryption becomes an Invalid error that ends the whole walk rather than skipping
    // this content.
    if (!plain) fail(ErrorKind::Invalid, "content does not decrypt");
    return std::move(*plain);
  }
  // Other is the only alternative left, so std::get cannot throw here, and its type appears in the
  // error as dotted text.
  fail(ErrorKind::Invalid,
       "unsupported content type " + std::get<ContentInfo::Other>(info.content).content_type.dotted());
}

// A decryption under a wrong password can pass the padding check; its output is then no PrivateKeyInfo.
bool is_private_key_info(ByteView plain) {
  try {
    // Checks only the first two fields, a version INTEGER and an algorithm SEQUENCE. Any parse
    // failure makes the bytes count as not a key.
    ber::Reader r = ber::children(ber::single_sequence(plain, "PrivateKeyInfo"));
    r.expect_universal(tag::kInteger, "PrivateKeyInfo version");
    r.expect_universal(tag::kSequence, "privateKeyAlgorithm");
    return true;
  } catch (const Pkcs12Error&) {
    return false;
  }
}

// First gets authSafe's octets, copied or decrypted, then reads every ContentInfo before any inner
// content is decrypted, so a malformed ContentInfo fails first. Bags come out in file order across
// all contents.
std::vector<SafeBag> walk(const Pfx& pfx, ByteView bmp, WorkBudget& budget) {
  const SecretBytes auth_safe = content_octets(pfx.auth_safe, bmp, budget);
  std::vector<ContentInfo> contents;
  {
    ber::Reader r = ber::children(ber::single_sequence(view(auth_safe), "AuthenticatedSafe"));
    while (!r.at_end()) contents.push_back(read_content_info(r.expect_universal(tag::kSequence, "ContentInfo")));
  }
  std::vector<SafeBag> bags;
  for (const ContentInfo& info : contents) {
    // Every content draws on the same budget as authSafe, so decryptions across all contents share
    // one limit.
    const SecretBytes octets = content_octets(info, bmp, budget);
    try {
      ber::Reader r = ber::children(ber::single_sequence(view(octets), "SafeContents"));
      while (!r.at_end()) bags.push_back(read_safe_bag(r.next()));
    } catch (const Pkcs12Error&) {
      // A wrong password passes the padding check now and then; what it decrypts to is noise.
      if (std::holds_alternative<EncryptedData>(info.content)) fail(ErrorKind::Invalid, "content does not decrypt");
      // Parse errors in plain data propagate unchanged; only encrypted contents are turned into
      // the uniform decryption error above.
      throw;
    }
  }
  return bags;
}

}  // namespace

// Accepts exactly one top-level SEQUENCE, and bytes after it fail with TrailingData. The version
// is kept if it fits in a byte, and MacData is read only when something follows authSafe.
Expected<Pfx> Pfx::parse(ByteView der) {
  try {
    ber::Reader top(der);
    Element seq = top.expect_universal(tag::kSequence, "PFX");
    if (!top.at_end()) fail(ErrorKind::TrailingData, "bytes after the PFX");
    ber::Reader r = ber::children(seq);
    Pfx pfx;
    pfx.version = to_u8(r.expect_universal(tag::kInteger, "PFX version"), "PFX version");
    pfx.auth_safe = read_content_info(r.expect_universal(tag::kSequence, "authSafe"));
    if (!r.at_end()) pfx.mac_data = read_mac_data(r.expect_universal(tag::kSequence, "MacData"));
    r.expect_end("PFX");
    return pfx;
  } catch (const Pkcs12Error& e) {
    // The caught error converts to Expected through its Pkcs12Error constructor.
    return e;
  }
}

Expected<std::vector<SafeBag>> Pfx::safe_bags(std::string_view password) const {
  try {
    WorkBudget budget;
    // The temporary from bmp_password lives until the end of this full expression, which covers
    // the whole walk.
    return walk(*this, view(bmp_password(password)), budget);
  } catch (const Pkcs12Error& e) {
    return e;
  }
}

Expected<std::vector<Bytes>> Pfx::certificates(std::string_view password) const {
  try {
    WorkBudget budget;
    std::vector<Bytes> out;
    // The range-for keeps the returned vector alive for the loop, so each certificate's DER can be
    // moved out instead of copied.
    for (SafeBag& bag : walk(*this, view(bmp_password(password)), budget)) {
      if (auto* cert = std::get_if<CertBag>(&bag.value))
        if (auto* x509 = std::get_if<CertBag::X509>(&cert->value)) out.push_back(std::move(x509->der));
    }
    return out;
  } catch (const Pkcs12Error& e) {
    return e;
  }
}

Expected<std::vector<SecretBytes>> Pfx::private_keys(std::string_view password) const {
  try {
    WorkBudget budget;
    // The BMP password is kept in a named variable because each key decryption uses it again after
    // the walk returns.
    const SecretBytes bmp = bmp_password(password);
    std::vector<SecretBytes> out;
    for (const SafeBag& bag : walk(*this, view(bmp), budget)) {
      if (auto* key = std::get_if<EncryptedPrivateKeyInfo>(&bag.value)) {
        // Key decryptions spend from the budget the walk has already used, so the whole call works
        // within one WorkBudget.
        auto plain = decrypt_content(key->encryption_algorithm, view(key->encrypted_data), view(bmp), &budget);
        // A key that fails to decrypt or fails the shape check is skipped rather than reported,
        // and the call still succeeds with fewer keys.
        if (plain && is_private_key_info(view(*plain))) out.push_back(std::move(*plain));
      }
    }
    return out;
  } catch (const Pkcs12Error& e) {
    return e;
  }
}

}  // namespace vorel::p12
