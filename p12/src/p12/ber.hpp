// A BER reader (X.690) over a byte span: definite and indefinite lengths, long-form lengths of any
// size that fits, segmented strings, and a cap on nesting so hostile input cannot exhaust the stack.
// Elements are views into the caller's buffer, which must outlive them. Failures are thrown as
// Pkcs12Error; the public entry points of the reader catch them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "p12/bytes.hpp"
#include "p12/error.hpp"
#include "p12/oid.hpp"

namespace vorel::p12::ber {

enum class Class : std::uint8_t { Universal = 0, Application = 1, Context = 2, Private = 3 };

namespace tag {
inline constexpr std::uint32_t kInteger = 2;
inline constexpr std::uint32_t kBitString = 3;
inline constexpr std::uint32_t kOctetString = 4;
inline constexpr std::uint32_t kNull = 5;
inline constexpr std::uint32_t kOid = 6;
inline constexpr std::uint32_t kUtf8String = 12;
inline constexpr std::uint32_t kSequence = 16;
inline constexpr std::uint32_t kSet = 17;
inline constexpr std::uint32_t kPrintableString = 19;
inline constexpr std::uint32_t kTeletexString = 20;
inline constexpr std::uint32_t kIa5String = 22;
inline constexpr std::uint32_t kBmpString = 30;
}  // namespace tag

// Deepest nesting accepted in one buffer. The layouts read here need fewer than ten levels; the rest
// is room for foreign elements that are only skipped.
inline constexpr int kMaxDepth = 64;

struct Element {
  Class cls = Class::Universal;
  bool constructed = false;
  std::uint32_t tag = 0;
  bool indefinite = false;
  int depth = 0;
  ByteView content;  // for an indefinite length: everything before the end-of-contents octets
  ByteView encoded;  // identifier octets to the last octet, end-of-contents included

  bool is(Class c, std::uint32_t t) const { return cls == c && tag == t; }
  bool is_universal(std::uint32_t t) const { return is(Class::Universal, t); }
};

class Reader {
 public:
  explicit Reader(ByteView data, int depth = 0) : data_(data), depth_(depth) {}

  bool at_end() const { return pos_ == data_.size(); }
  std::size_t position() const { return pos_; }
  Element next();
  // Reads the next element only when it carries the given tag (constructed or not).
  std::optional<Element> next_if(Class cls, std::uint32_t tag);
  // Reads the next element, which must carry the given tag; `what` names it in the failure.
  Element expect(Class cls, std::uint32_t tag, const char* what);
  Element expect_universal(std::uint32_t tag, const char* what) { return expect(Class::Universal, tag, what); }
  // Fails when anything is left: every layout read here has a fixed number of elements.
  void expect_end(const char* what) const;

 private:
  ByteView data_;
  std::size_t pos_ = 0;
  int depth_;
};

// The elements inside a constructed element.
Reader children(const Element& e);
// The octets of a string element, primitive or segmented; segments must carry `segment_tag`.
Bytes string_octets(const Element& e, std::uint32_t segment_tag);
// An INTEGER as an unsigned 64-bit value; negative or wider values fail with IntegerTooLarge.
std::uint64_t to_u64(const Element& e);
// An OBJECT IDENTIFIER.
Oid to_oid(const Element& e);
// A NULL: primitive with empty contents.
void expect_null(const Element& e, const char* what);

// Reads a SEQUENCE from the whole of `der`; nothing may follow it.
Element single_sequence(ByteView der, const char* what);

}  // namespace vorel::p12::ber
