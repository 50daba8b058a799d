/*
 * Checks Pfx parsing and the walks over its contents. Pfx::parse reads only the outer layer, while
 * safe_bags, certificates and private_keys take a password on each call, then decrypt and descend.
 * Files are assembled from test_support node builders for every supported scheme, in DER or BER.
 * The tests pin down which damage fails parsing, which fails a walk, and which only drops a key.
 */
#include "p12/pfx.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

using namespace p12test;
using vorel::p12::CertBag;
using vorel::p12::EncryptedPrivateKeyInfo;
using vorel::p12::ErrorKind;
using vorel::p12::OtherBag;
using vorel::p12::Pfx;
using vorel::p12::SafeBag;
using vorel::p12::SecretBytes;
using vorel::p12::view;

namespace {

const std::string kPw = "pw-1234";

Bytes as_bytes(const SecretBytes& s) { return Bytes(s.begin(), s.end()); }

// Records parse errors as non-fatal failures before value() is taken. Tests that expect a parse
// error call Pfx::parse directly.
Pfx parse_ok(const Bytes& file) {
  auto pfx = Pfx::parse(view(file));
  if (!pfx) ADD_FAILURE() << pfx.error().detail;
  return std::move(pfx).value();
}

struct Scheme {
  const char* name;
  Encrypt enc;
};

// Every Encrypt is built for the given password, so the same list serves the empty and Unicode
// passwords too.
std::vector<Scheme> schemes(const std::string& pw) {
  return {
      {"rc2-40", pkcs12_pbe(true, pw)},
      {"3des", pkcs12_pbe(false, pw)},
      {"pbes2-sha1-default-aes128", pbes2(pw, {.digest = nullptr, .key_bits = 128})},
      {"pbes2-sha1-named-aes192", pbes2(pw, {.digest = "SHA1", .sha1_as_digest_oid = true, .key_bits = 192})},
      {"pbes2-sha256-aes256", pbes2(pw, {.digest = "SHA256", .key_bits = 256})},
  };
}

// The usual layout: certificates in an encrypted content, the shrouded key in a data content.
Bytes usual_file(const Encrypt& certs, const Encrypt& key, Mode mode = Mode::Der) {
  return encode(pfx({encrypted_content(certs, seq({cert_bag(person().cert)})),
                     data_content(seq({shrouded_key_bag(key, person().pkcs8)}))}),
                mode);
}

}  // namespace

// Every pairing of content scheme and key scheme, 5 × 5 = 25 files. Each must give back exactly
// the one certificate and one PKCS#8 key put in.
TEST(PfxWalk, EverySchemeForContentsAndKeys) {
  for (const Scheme& c : schemes(kPw)) {
    for (const Scheme& k : schemes(kPw)) {
      SCOPED_TRACE(std::string(c.name) + " / " + k.name);
      const Pfx p = parse_ok(usual_file(c.enc, k.enc));
      auto certs = p.certificates(kPw);
      ASSERT_TRUE(certs) << certs.error().detail;
      ASSERT_EQ(certs.value().size(), 1u);
      EXPECT_EQ(certs.value()[0], person().cert);
      auto keys = p.private_keys(kPw);
      ASSERT_TRUE(keys) << keys.error().detail;
      ASSERT_EQ(keys.value().size(), 1u);
      EXPECT_EQ(as_bytes(keys.value()[0]), person().pkcs8);
    }
  }
}

TEST(PfxWalk, EncryptedAuthSafeAndUnicodeAndEmptyPasswords) {
  // The empty password, plus one mixing one-, two-, three- and four-byte UTF-8 characters, so the
  // BMP form sees a surrogate pair.
  for (const std::string& pw : {std::string(""), std::string("p\xc3\xa4ss\xe5\xaf\x86\xf0\x9f\x94\x91")}) {
    for (const Scheme& s : schemes(pw)) {
      SCOPED_TRACE(s.name);
      // An authSafe that is itself encryptedData holds the AuthenticatedSafe.
      Node inner = seq({data_content(seq({cert_bag(person().cert), shrouded_key_bag(s.enc, person().pkcs8)}))});
      Node auth = encrypted_content(s.enc, std::move(inner));
      // Version 3 with the encrypted authSafe written out by hand rather than through pfx().
      const Bytes file = der(seq({integer(3), std::move(auth)}));
      const Pfx p = parse_ok(file);
      auto keys = p.private_keys(pw);
      ASSERT_TRUE(keys) << keys.error().detail;
      ASSERT_EQ(keys.value().size(), 1u);
      EXPECT_EQ(as_bytes(keys.value()[0]), person().pkcs8);
      // With the whole AuthenticatedSafe behind the password, a wrong one fails even the
      // certificate walk.
      EXPECT_FALSE(p.certificates(pw + "x"));
    }
  }
}

TEST(PfxWalk, IndefiniteLengthsAndSegmentedStringsReadLikeDer) {
  for (const Scheme& s : schemes(kPw)) {
    SCOPED_TRACE(s.name);
    // The same content re-encoded with Mode::Ber must give identical certificates and keys.
    const Pfx p = parse_ok(usual_file(s.enc, s.enc, Mode::Ber));
    auto certs = p.certificates(kPw);
    ASSERT_TRUE(certs) << certs.error().detail;
    ASSERT_EQ(certs.value().size(), 1u);
    EXPECT_EQ(certs.value()[0], person().cert);
    auto keys = p.private_keys(kPw);
    ASSERT_TRUE(keys) << keys.error().detail;
    ASSERT_EQ(keys.value().size(), 1u);
    EXPECT_EQ(as_bytes(keys.value()[0]), person().pkcs8);
  }
}

TEST(PfxWalk, WrongPassword) {
  // Certificates encrypted: the walk itself fails, for both collections.
  const Pfx usual = parse_ok(usual_file(pkcs12_pbe(false, kPw), pbes2(kPw)));
  auto certs = usual.certificates("wrong");
  ASSERT_FALSE(certs);
  // A content that fails to decrypt aborts the whole walk with Invalid, so private_keys fails too.
  EXPECT_EQ(certs.error().kind, ErrorKind::Invalid);
  EXPECT_FALSE(usual.private_keys("wrong"));

  // Only the key shrouded: certificates come back, the key list is empty.
  const Pfx plain =
      parse_ok(der(pfx({data_content(seq({cert_bag(person().cert), shrouded_key_bag(pbes2(kPw), person().pkcs8)}))})));
  auto plain_certs = plain.certificates("wrong");
  ASSERT_TRUE(plain_certs);
  EXPECT_EQ(plain_certs.value().size(), 1u);
  // A shrouded key that fails to decrypt is dropped rather than failing the walk. A wrong password
  // therefore gives an empty list, not an error.
  auto keys = plain.private_keys("wrong");
  ASSERT_TRUE(keys);
  EXPECT_TRUE(keys.value().empty());
}

TEST(PfxWalk, OrderAndCountFollowTheFile) {
  const auto other = make_key_and_cert("Other");
  // A plain content with a 3DES key comes first, then a PBES2 content with a PBES2 key. Results
  // follow file order, whatever the encryption.
  const Bytes file = der(pfx({
      data_content(seq({cert_bag(other.cert), shrouded_key_bag(pkcs12_pbe(false, kPw), other.pkcs8)})),
      encrypted_content(pbes2(kPw), seq({cert_bag(person().cert), shrouded_key_bag(pbes2(kPw), person().pkcs8)})),
  }));
  const Pfx p = parse_ok(file);
  auto certs = p.certificates(kPw);
  ASSERT_TRUE(certs);
  EXPECT_EQ(certs.value(), (std::vector<Bytes>{other.cert, person().cert}));
  auto keys = p.private_keys(kPw);
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys.value().size(), 2u);
  EXPECT_EQ(as_bytes(keys.value()[0]), other.pkcs8);
  EXPECT_EQ(as_bytes(keys.value()[1]), person().pkcs8);
}

TEST(PfxWalk, OtherBagsAndSdsiCertificatesStayOutOfTheCollections) {
  // The first four bag types are kept as OtherBag with their value bytes, and the SDSI certificate
  // is a CertBag holding text. None of the five reaches certificates or private_keys. The
  // safeContentsBag is not descended into, so its nested certificate is not collected either.
  const Bytes file = der(pfx({data_content(seq({
      safe_bag(Oid{1, 2, 840, 113549, 1, 12, 10, 1, 1}, raw(person().pkcs8)),             // keyBag
      safe_bag(Oid{1, 2, 840, 113549, 1, 12, 10, 1, 4}, seq({oid(Oid{1, 2, 3})})),        // crlBag
      safe_bag(Oid{1, 2, 840, 113549, 1, 12, 10, 1, 5}, seq({oid(Oid{1, 2, 3})})),        // secretBag
      safe_bag(Oid{1, 2, 840, 113549, 1, 12, 10, 1, 6}, seq({cert_bag(person().cert)})),  // safeContentsBag
      safe_bag(oids::kCertBag, seq({oid(oids::kSdsiCertificate), ctx0(prim(0x16, bytes("sdsi")))})),
  }))}));
  const Pfx p = parse_ok(file);
  auto bags = p.safe_bags(kPw);
  ASSERT_TRUE(bags) << bags.error().detail;
  ASSERT_EQ(bags.value().size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::holds_alternative<OtherBag>(bags.value()[i].value)) << i;
  EXPECT_EQ(std::get<OtherBag>(bags.value()[0].value).value, person().pkcs8);
  auto& sdsi = std::get<CertBag>(bags.value()[4].value);
  EXPECT_EQ(std::get<CertBag::Sdsi>(sdsi.value).text, "sdsi");
  EXPECT_TRUE(p.certificates(kPw).value().empty());
  EXPECT_TRUE(p.private_keys(kPw).value().empty());
}

TEST(PfxWalk, EmptyAuthenticatedSafeAndEmptySafeContents) {
  // An AuthenticatedSafe with no contents, and one whose only content is an empty SafeContents,
  // both walk to empty lists.
  for (const Bytes& file : {der(pfx({})), der(pfx({data_content(seq({}))}))}) {
    const Pfx p = parse_ok(file);
    EXPECT_TRUE(p.certificates(kPw).value().empty());
    EXPECT_TRUE(p.private_keys(kPw).value().empty());
  }
}

TEST(PfxWalk, Attributes) {
  auto with_attrs = [](std::vector<Node> attrs) {
    return der(pfx({data_content(seq({cert_bag(person().cert, set(std::move(attrs)))}))}));
  };
  auto name = [](std::vector<Node> v) { return attribute(oids::kFriendlyName, std::move(v)); };
  auto key_id = [](std::vector<Node> v) { return attribute(oids::kLocalKeyId, std::move(v)); };

  // Multi-valued attributes keep their last value: "second …" and 0203. An attribute with no
  // values stays Other with an empty list. A BMPString holding a lone high surrogate decodes
  // leniently to U+FFFD.
  const Pfx good = parse_ok(
      with_attrs({name({bmp(u"first"), bmp(u"second \U0001F511")}), key_id({octets(hex("01")), octets(hex("0203"))}),
                  attribute(Oid{1, 2, 3, 4}, {}), name({prim(0x1e, hex("d800"))})}));
  auto bags = good.safe_bags(kPw);
  ASSERT_TRUE(bags) << bags.error().detail;
  const auto& attrs = bags.value().at(0).attributes;
  ASSERT_EQ(attrs.size(), 4u);
  EXPECT_EQ(std::get<vorel::p12::BagAttribute::FriendlyName>(attrs[0].value).text, "second \xf0\x9f\x94\x91");
  EXPECT_EQ(std::get<vorel::p12::BagAttribute::LocalKeyId>(attrs[1].value).id, hex("0203"));
  EXPECT_TRUE(std::get<vorel::p12::BagAttribute::Other>(attrs[2].value).values.empty());
  EXPECT_EQ(std::get<vorel::p12::BagAttribute::FriendlyName>(attrs[3].value).text, "\xef\xbf\xbd");

  // Each of these fails safe_bags and certificates alike: friendlyName or localKeyId with no
  // value, a friendlyName as UTF8String, a one-byte BMPString, and a localKeyId that is not an
  // OCTET STRING.
  for (auto bad :
       {name({}), key_id({}), name({prim(0x0c, bytes("utf8"))}), name({prim(0x1e, hex("00"))}), key_id({bmp(u"x")})}) {
    const Pfx p = parse_ok(with_attrs({bad}));
    EXPECT_FALSE(p.safe_bags(kPw));
    EXPECT_FALSE(p.certificates(kPw));
  }
}

TEST(PfxWalk, UnusableAlgorithms) {
  // An unsupported PKCS#12 scheme, which parses as Other. Its sixteen zero bytes of ciphertext are
  // never usable.
  const Node other_alg = seq({oid(Oid{1, 2, 840, 113549, 1, 12, 1, 5}), pbe_params(Bytes(8, 1), integer(1))});
  const Encrypt rc2_128 = [&](const Bytes&) { return Cipher{der(other_alg), Bytes(16, 0)}; };

  // As a shrouded key: left out. As an encrypted content: the walk fails.
  const Pfx key_only =
      parse_ok(der(pfx({data_content(seq({cert_bag(person().cert), shrouded_key_bag(rc2_128, person().pkcs8),
                                          shrouded_key_bag(pbes2(kPw), person().pkcs8)}))})));
  // Only the PBES2 key comes back. The key under the unusable scheme is skipped without an error.
  auto keys = key_only.private_keys(kPw);
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys.value().size(), 1u);
  const Pfx content = parse_ok(der(pfx({encrypted_content(rc2_128, seq({cert_bag(person().cert)}))})));
  // Under an encrypted content, the same scheme fails the walk with Invalid.
  EXPECT_EQ(content.certificates(kPw).error().kind, ErrorKind::Invalid);

  // A PBES2 identifier naming scrypt fails the read itself, so even a shrouded key fails the walk.
  const Node scrypt =
      seq({oid(oids::kPbes2), seq({seq({oid(Oid{1, 3, 6, 1, 4, 1, 11591, 4, 11}), seq({octets(Bytes(8, 1))})}),
                                   seq({oid(oids::kAes256Cbc), octets(Bytes(16, 0))})})});
  const Encrypt scrypt_enc = [&](const Bytes&) { return Cipher{der(scrypt), Bytes(16, 0)}; };
  const Pfx bad_kdf = parse_ok(der(pfx({data_content(seq({shrouded_key_bag(scrypt_enc, person().pkcs8)}))})));
  EXPECT_FALSE(bad_kdf.private_keys(kPw));
  EXPECT_FALSE(bad_kdf.certificates(kPw));
}

TEST(PfxWalk, ForeignContentTypesFailTheWalk) {
  const Node signed_data = seq({oid(Oid{1, 2, 840, 113549, 1, 7, 2}), ctx0(seq({integer(1)}))});
  const Node enveloped = seq({oid(Oid{1, 2, 840, 113549, 1, 7, 3}), ctx0(seq({integer(0)}))});
  // Public-key integrity mode: the authSafe is signedData. It parses; every walk fails.
  const Pfx as_auth_safe = parse_ok(der(seq({integer(3), signed_data})));
  EXPECT_EQ(as_auth_safe.certificates(kPw).error().kind, ErrorKind::Invalid);
  const Pfx inside = parse_ok(der(pfx({data_content(seq({cert_bag(person().cert)})), enveloped})));
  EXPECT_EQ(inside.certificates(kPw).error().kind, ErrorKind::Invalid);
  // A certificate bag of an unknown certificate type fails the walk as well.
  const Pfx odd_cert = parse_ok(
      der(pfx({data_content(seq({safe_bag(oids::kCertBag, seq({oid(Oid{1, 2, 3}), ctx0(octets(bytes("x")))}))}))})));
  EXPECT_EQ(odd_cert.certificates(kPw).error().kind, ErrorKind::Invalid);
}

TEST(PfxParse, OuterLayer) {
  const Bytes base = der(pfx({}));
  // The version is kept as read across 0 to 255. Values of 256 and negatives fail parse, as
  // CorruptFiles shows.
  EXPECT_EQ(parse_ok(der(pfx({}, mac_data(), 0))).version, 0);
  EXPECT_EQ(parse_ok(der(pfx({}, mac_data(), 255))).version, 255);
  EXPECT_FALSE(parse_ok(der(pfx({}, std::nullopt))).mac_data.has_value());

  Bytes trailing = base;
  trailing.push_back(0);
  EXPECT_EQ(Pfx::parse(view(trailing)).error().kind, ErrorKind::TrailingData);

  // The MAC is read and never checked; unusable iteration counts fall back to 1.
  auto mac_with = [](std::optional<Node> iterations) {
    std::vector<Node> kids{seq({seq({oid(oids::kSha1), null()}), octets(Bytes(20, 0))}), octets(Bytes(8, 1))};
    if (iterations) kids.push_back(*iterations);
    return seq(std::move(kids));
  };
  // A missing count means 1, and a negative or 33-bit count also falls back to 1. 0xffffffff, the
  // largest 32-bit value, is kept.
  const std::pair<std::optional<Node>, uint32_t> mac_cases[] = {{std::nullopt, 1u},
                                                                {integer(2048), 2048u},
                                                                {integer_bytes(hex("ff")), 1u},
                                                                {integer(0x100000000ull), 1u},
                                                                {integer(0xffffffffull), 0xffffffffu}};
  for (const auto& [iterations, expected] : mac_cases) {
    const Pfx p = parse_ok(der(pfx({}, mac_with(iterations))));
    ASSERT_TRUE(p.mac_data);
    EXPECT_EQ(p.mac_data->iterations, expected);
  }
}

TEST(PfxParse, CorruptFiles) {
  struct Case {
    const char* name;
    Bytes file;
    ErrorKind kind;
  };
  // 5000 indefinite SEQUENCE headers with no end-of-contents. The nesting cap must fire before the
  // read reaches the missing end.
  Bytes deep;
  for (int i = 0; i < 5000; ++i) deep.insert(deep.end(), {0x30, 0x80});
  // A four-byte length of 0xffffffff, far past the six bytes given, must report EndOfInput.
  Bytes huge_len = hex("3084ffffffff");
  const Case cases[] = {
      {"empty", {}, ErrorKind::EndOfInput},
      {"PEM text", bytes("-----BEGIN CERTIFICATE-----\nMIIB\n"), ErrorKind::EndOfInput},
      {"length beyond the input", huge_len, ErrorKind::EndOfInput},
      {"nine length octets", hex("3089010000000000000000"), ErrorKind::IntegerTooLarge},
      {"reserved length octet", hex("30ff"), ErrorKind::Invalid},
      {"indefinite primitive", hex("048001020000"), ErrorKind::Invalid},
      {"indefinite without end", hex("3080020103"), ErrorKind::EndOfInput},
      {"deep nesting", deep, ErrorKind::NestingTooDeep},
      {"version 256", der(pfx({}, std::nullopt, 256)), ErrorKind::IntegerTooLarge},
      {"negative version", der(seq({integer_bytes(hex("ff")), data_content(seq({}))})), ErrorKind::IntegerTooLarge},
      {"version not an INTEGER", der(seq({octets(hex("03")), data_content(seq({}))})), ErrorKind::Invalid},
      {"no authSafe", der(seq({integer(3)})), ErrorKind::EndOfInput},
      {"authSafe without content", der(seq({integer(3), seq({oid(oids::kData)})})), ErrorKind::EndOfInput},
      {"data content not OCTET STRING", der(seq({integer(3), seq({oid(oids::kData), ctx0(seq({}))})})),
       ErrorKind::Invalid},
      {"malformed MacData", der(seq({integer(3), data_content(seq({})), seq({octets({})})})), ErrorKind::Invalid},
      {"element after MacData", der(seq({integer(3), data_content(seq({})), mac_data(), integer(1)})),
       ErrorKind::Invalid},
      {"end-of-contents out of place", hex("30050201030000"), ErrorKind::Invalid},
  };
  for (const Case& c : cases) {
    auto r = Pfx::parse(view(c.file));
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().kind, c.kind) << c.name << ": " << r.error().detail;
  }
}

TEST(PfxParse, InnerDamageSurfacesFromTheWalkOnly) {
  // The data content's OCTET STRING holds a truncated SEQUENCE. Parse accepts the file, and
  // EndOfInput appears only when a walk reads the AuthenticatedSafe.
  const Bytes broken_auth_safe = der(seq({integer(3), seq({oid(oids::kData), ctx0(octets(hex("30050201")))})}));
  const Pfx p = parse_ok(broken_auth_safe);
  EXPECT_EQ(p.safe_bags(kPw).error().kind, ErrorKind::EndOfInput);

  // An empty SEQUENCE followed by a stray byte, which the walk reports as TrailingData.
  const Bytes trailing_inside = der(seq({integer(3), seq({oid(oids::kData), ctx0(octets(hex("300005")))})}));
  EXPECT_EQ(parse_ok(trailing_inside).safe_bags(kPw).error().kind, ErrorKind::TrailingData);
}

TEST(PfxParse, EveryTruncationAndEveryFlippedByteFailsCleanly) {
  // Few iterations keep the many decryptions quick; what matters is that nothing crashes or hangs.
  const Bytes file = usual_file(pkcs12_pbe(false, kPw, 1), pbes2(kPw, {.iterations = 1}));
  // Every proper prefix must fail parse.
  for (std::size_t n = 0; n < file.size(); ++n) {
    Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(Pfx::parse(view(cut))) << n;
  }
  // Every byte is XORed with 0x01, 0x80 and 0xff. Files that still parse are walked and their
  // results ignored, since only a throw, crash or hang would fail the test.
  for (std::size_t i = 0; i < file.size(); ++i) {
    for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xff}}) {
      Bytes bad = file;
      bad[i] ^= flip;
      auto p = Pfx::parse(view(bad));
      if (!p) continue;
      (void)p.value().certificates(kPw);
      (void)p.value().private_keys(kPw);
    }
  }
}

TEST(PfxWalk, AbsurdIterationCountsFailWithoutTheWork) {
  // Each of these would take hours if the stored count were used as it stands.
  const Encrypt huge_pbe = [](const Bytes& plain) {
    // A PBE count of 2^40, and a PBES2 count stored as 0xffffffff. Both are refused without
    // running the derivation: an encrypted content fails with Invalid, and a shrouded key is
    // dropped from an otherwise successful walk.
    return Cipher{der(seq({oid(oids::kPbeSha1TripleDes), pbe_params(Bytes(8, 1), integer(1ull << 40))})), Bytes(16, 0)};
  };
  const Encrypt huge_pbes2 = pbes2(kPw, {.iterations = 1, .stored_iterations = integer(0xfffffffful)});
  for (const Encrypt& e : {huge_pbe, huge_pbes2}) {
    const Pfx p = parse_ok(der(pfx({encrypted_content(e, seq({cert_bag(person().cert)}))})));
    EXPECT_EQ(p.certificates(kPw).error().kind, ErrorKind::Invalid);
    const Pfx keys = parse_ok(der(pfx({data_content(seq({shrouded_key_bag(e, person().pkcs8)}))})));
    EXPECT_TRUE(keys.private_keys(kPw).value().empty());
  }
}
