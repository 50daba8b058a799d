/*
 * Checks the BER reader on hand-written encodings: definite and indefinite lengths, segmented
 * strings, the nesting cap, malformed headers, and the INTEGER and OBJECT IDENTIFIER conversions.
 * Each case wraps hex() bytes in a Reader, then checks either the decoded value or the ErrorKind
 * of the thrown Pkcs12Error.
 */
#include "p12/ber.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

using namespace p12test;
using vorel::p12::ErrorKind;
using vorel::p12::Pkcs12Error;
using vorel::p12::view;
namespace ber = vorel::p12::ber;

namespace {

// Runs f and returns the ErrorKind of the Pkcs12Error it throws. If f returns normally, a test
// failure is recorded and Invalid comes back, so the miss is still reported when Invalid was the
// expected kind.
template <class F>
ErrorKind failure_of(F&& f) {
  try {
    f();
  } catch (const Pkcs12Error& e) {
    return e.kind;
  }
  ADD_FAILURE() << "no failure";
  return ErrorKind::Invalid;
}

// Reads one element and does not check that the input ends after it.
ber::Element first(const Bytes& data) {
  ber::Reader r(view(data));
  return r.next();
}

}  // namespace

TEST(BerReader, LengthForms) {
  // Short form, long form below 128, and an indefinite length closed by end-of-contents.
  for (const char* h : {"0403616263", "048103616263", "04820003616263"}) {
    const Bytes data = hex(h);
    ber::Reader r(view(data));
    EXPECT_EQ(ber::string_octets(r.next(), ber::tag::kOctetString), bytes("abc")) << h;
    EXPECT_TRUE(r.at_end());
  }
  // An indefinite SEQUENCE of INTEGERs 1 and 2 closed by 00 00, then INTEGER 10. The encoded size
  // is 2 header + 3 + 3 + 2 end-of-contents = 10 bytes. So the closing octets belong to the
  // element, and r resumes at the INTEGER.
  const Bytes indefinite = hex("3080020101020102000002010a");
  ber::Reader r(view(indefinite));
  const auto seq = r.next();
  EXPECT_TRUE(seq.indefinite);
  EXPECT_EQ(seq.encoded.size(), 10u);
  ber::Reader kids = ber::children(seq);
  EXPECT_EQ(ber::to_u64(kids.next()), 1u);
  EXPECT_EQ(ber::to_u64(kids.next()), 2u);
  EXPECT_TRUE(kids.at_end());
  EXPECT_EQ(ber::to_u64(r.next()), 10u);
  EXPECT_TRUE(r.at_end());
}

TEST(BerReader, SegmentedStrings) {
  // Segments are joined, nested segments too; a segment of another type is refused.
  EXPECT_EQ(ber::string_octets(first(hex("24800401610402626324800401640000"
                                         "0000")),
                               ber::tag::kOctetString),
            bytes("abcd"));
  EXPECT_EQ(ber::string_octets(first(hex("240a04016104026263040164")), ber::tag::kOctetString), bytes("abcd"));
  EXPECT_EQ(ber::string_octets(first(hex("3e0a1e0200611e0400620063")), ber::tag::kBmpString), hex("006100620063"));
  EXPECT_EQ(failure_of([] {
              ber::string_octets(first(hex("2480160161"
                                           "0000")),
                                 ber::tag::kOctetString);
            }),
            ErrorKind::Invalid);
}

TEST(BerReader, NestingCap) {
  auto nested = [](int levels) {
    Bytes b;
    for (int i = 0; i < levels; ++i) b.insert(b.end(), {0x30, 0x80});
    for (int i = 0; i < levels; ++i) b.insert(b.end(), {0x00, 0x00});
    return b;
  };
  const Bytes ok = nested(ber::kMaxDepth + 1);  // innermost element at depth kMaxDepth
  EXPECT_NO_THROW(first(ok));
  const Bytes deep = nested(ber::kMaxDepth + 2);
  EXPECT_EQ(failure_of([&] { first(deep); }), ErrorKind::NestingTooDeep);
  const Bytes very_deep = nested(100000);
  EXPECT_EQ(failure_of([&] { first(very_deep); }), ErrorKind::NestingTooDeep);

  // Segmented strings descend too, and are capped the same way.
  Bytes strings;
  // 0x24 0x80 opens an indefinite constructed OCTET STRING. first() only calls next(), so the cap
  // is enforced while reading, before string_octets would join anything.
  for (int i = 0; i < 200; ++i) strings.insert(strings.end(), {0x24, 0x80});
  for (int i = 0; i < 200; ++i) strings.insert(strings.end(), {0x00, 0x00});
  EXPECT_EQ(failure_of([&] { first(strings); }), ErrorKind::NestingTooDeep);
}

TEST(BerReader, MalformedHeaders) {
  struct Case {
    const char* hex;
    ErrorKind kind;
  };
  // Truncation gives EndOfInput. A length or tag number too wide to hold gives IntegerTooLarge.
  // Forbidden forms (length octet 0xff, an indefinite primitive, a bare end-of-contents) give
  // Invalid.
  const Case cases[] = {
      {"", ErrorKind::EndOfInput},
      {"30", ErrorKind::EndOfInput},
      {"3005020101", ErrorKind::EndOfInput},
      {"3082", ErrorKind::EndOfInput},
      {"30890100000000000000000000", ErrorKind::IntegerTooLarge},
      {"30ff", ErrorKind::Invalid},
      {"0480", ErrorKind::Invalid},
      {"0000", ErrorKind::Invalid},
      {"1f", ErrorKind::EndOfInput},
      {"1f8fffffffff7f00", ErrorKind::IntegerTooLarge},
      {"30800201", ErrorKind::EndOfInput},
  };
  for (const Case& c : cases) {
    const Bytes data = hex(c.hex);
    EXPECT_EQ(failure_of([&] { first(data); }), c.kind) << c.hex;
  }
  // A high tag number within range reads.
  const auto high = first(hex("bf8a3b00"));
  EXPECT_EQ(high.cls, ber::Class::Context);
  EXPECT_EQ(high.tag, 0x53bu);
}

TEST(BerReader, IntegersAndIdentifiers) {
  // A leading zero octet may widen the encoding as long as the value fits, so nine octets give ~0.
  // Negative values and 65-bit values are IntegerTooLarge, and empty content is Invalid.
  const std::pair<const char*, uint64_t> ints[] = {
      {"020100", 0}, {"02017f", 127}, {"02020080", 128}, {"0203000001", 1}, {"020900ffffffffffffffff", ~0ull}};
  for (const auto& [h, v] : ints) EXPECT_EQ(ber::to_u64(first(hex(h))), v) << h;
  EXPECT_EQ(failure_of([] { ber::to_u64(first(hex("0200"))); }), ErrorKind::Invalid);
  EXPECT_EQ(failure_of([] { ber::to_u64(first(hex("0201ff"))); }), ErrorKind::IntegerTooLarge);
  EXPECT_EQ(failure_of([] { ber::to_u64(first(hex("0209010000000000000000"))); }), ErrorKind::IntegerTooLarge);

  EXPECT_EQ(ber::to_oid(first(hex("06092a864886f70d010701"))).dotted(), "1.2.840.113549.1.7.1");
  // 0x88 0x37 is 8*128 + 55 = 1079. As the first subidentifier, a value of 80 or more means arc 2,
  // and 1079 - 80 = 999.
  EXPECT_EQ(ber::to_oid(first(hex("0603883703"))).dotted(), "2.999.3");
  EXPECT_EQ(ber::to_oid(first(hex("06020001"))).dotted(), "0.0.1");
  EXPECT_EQ(failure_of([] { ber::to_oid(first(hex("0600"))); }), ErrorKind::Invalid);
  EXPECT_EQ(failure_of([] { ber::to_oid(first(hex("06022a86"))); }), ErrorKind::Invalid);
  EXPECT_EQ(failure_of([] { ber::to_oid(first(hex("060b2affffffffffffffffff7f"))); }), ErrorKind::IntegerTooLarge);
}
