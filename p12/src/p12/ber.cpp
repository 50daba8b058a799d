/*
 * Decodes BER elements into Element views over the caller's buffer: a Reader steps through one
 * level of elements, and children opens the level below at one greater depth. read_element does
 * the real work: identifier octets including multi-byte tag numbers, short, long and indefinite
 * lengths, and for an indefinite length a walk over the nested children to find the
 * end-of-contents. The conversions below turn elements into octet strings, unsigned integers and
 * OIDs, each failing through fail rather than returning a partial value.
 */
#include "p12/ber.hpp"

#include <limits>

namespace vorel::p12::ber {
namespace {

// Reads one element starting at `pos`; returns it and leaves `pos` after it.
Element read_element(ByteView data, std::size_t& pos, int depth) {
  // Depth grows both through children() and through the children of indefinite elements, so deep
  // nesting along either path stops here before the recursion can run long.
  if (depth > kMaxDepth) fail(ErrorKind::NestingTooDeep, "more than " + std::to_string(kMaxDepth) + " levels");
  const std::size_t start = pos;
  auto take = [&]() -> std::uint8_t {
    if (pos >= data.size()) fail(ErrorKind::EndOfInput, "element cut short");
    return data[pos++];
  };

  Element e;
  e.depth = depth;
  const std::uint8_t id = take();
  // The top two bits give the class and bit 0x20 the constructed flag; low bits of 0x1f switch to
  // the high-tag-number form that follows.
  e.cls = static_cast<Class>(id >> 6);
  e.constructed = (id & 0x20) != 0;
  e.tag = id & 0x1f;
  if (e.tag == 0x1f) {
    e.tag = 0;
    for (;;) {
      const std::uint8_t c = take();
      // Checked before the shift, so seven more bits can never push the tag past 32 bits; any tag
      // above 0x1ffffff fails.
      if (e.tag > (std::numeric_limits<std::uint32_t>::max() >> 7)) fail(ErrorKind::IntegerTooLarge, "tag number");
      e.tag = (e.tag << 7) | (c & 0x7f);
      if (!(c & 0x80)) break;
    }
  }
  // A universal tag 0 here is an end-of-contents pair where an element was expected, for example
  // inside a definite-length content.
  if (e.cls == Class::Universal && e.tag == 0) fail(ErrorKind::Invalid, "unexpected end-of-contents");

  const std::uint8_t first = take();
  std::size_t length = 0;
  // Short form, e.g. 0x05 is five octets; in long form 0x82 0x01 0x00 gives two length octets
  // meaning 256.
  if (first < 0x80) {
    length = first;
  } else if (first == 0x80) {
    if (!e.constructed) fail(ErrorKind::Invalid, "indefinite length on a primitive element");
    e.indefinite = true;
  } else if (first == 0xff) {
    fail(ErrorKind::Invalid, "reserved length octet");
  } else {
    for (int n = first & 0x7f; n > 0; --n) {
      const std::uint8_t c = take();
      // Same guard as for the tag: another octet would shift bits out of size_t.
      if (length > (std::numeric_limits<std::size_t>::max() >> 8)) fail(ErrorKind::IntegerTooLarge, "length");
      length = (length << 8) | c;
    }
  }

  const std::size_t content_start = pos;
  if (!e.indefinite) {
    // Written as a subtraction so pos + length cannot overflow; pos never exceeds the size at this
    // point.
    if (length > data.size() - pos) fail(ErrorKind::EndOfInput, "length beyond the input");
    pos += length;
    e.content = data.subspan(content_start, length);
  } else {
    // The end is found by walking the children up to the end-of-contents octets.
    for (;;) {
      // Checked before any child is read, so an indefinite element with no children ends at the
      // first 00 00.
      if (pos + 2 <= data.size() && data[pos] == 0 && data[pos + 1] == 0) {
        e.content = data.subspan(content_start, pos - content_start);
        pos += 2;
        break;
      }
      if (pos >= data.size()) fail(ErrorKind::EndOfInput, "missing end-of-contents");
      // Children are parsed only to step over them and are then dropped, but a malformed child
      // still fails the enclosing element.
      read_element(data, pos, depth + 1);
    }
  }
  // For an indefinite element this span includes the two end-of-contents octets, which content
  // leaves out.
  e.encoded = data.subspan(start, pos - start);
  return e;
}

// Segments may themselves be segmented; every level must carry the same universal tag, and
// contents are appended in order.
void append_string(const Element& e, std::uint32_t segment_tag, Bytes& out) {
  if (!e.constructed) {
    out.insert(out.end(), e.content.begin(), e.content.end());
    return;
  }
  Reader r = children(e);
  while (!r.at_end()) {
    Element seg = r.next();
    if (!seg.is_universal(segment_tag)) fail(ErrorKind::Invalid, "string segment of another type");
    append_string(seg, segment_tag, out);
  }
}

}  // namespace

Element Reader::next() {
  if (at_end()) fail(ErrorKind::EndOfInput, "element expected");
  return read_element(data_, pos_, depth_);
}

// On a tag mismatch the position is restored so the element can be read again; a malformed element
// still throws instead of yielding nullopt.
std::optional<Element> Reader::next_if(Class cls, std::uint32_t tag) {
  if (at_end()) return std::nullopt;
  const std::size_t saved = pos_;
  Element e = next();
  if (e.is(cls, tag)) return e;
  pos_ = saved;
  return std::nullopt;
}

Element Reader::expect(Class cls, std::uint32_t tag, const char* what) {
  if (at_end()) fail(ErrorKind::EndOfInput, std::string(what) + " missing");
  Element e = next();
  if (!e.is(cls, tag)) fail(ErrorKind::Invalid, std::string(what) + " has the wrong type");
  return e;
}

void Reader::expect_end(const char* what) const {
  if (!at_end()) fail(ErrorKind::Invalid, std::string("unexpected element after ") + what);
}

Reader children(const Element& e) {
  if (!e.constructed) fail(ErrorKind::Invalid, "constructed element expected");
  return Reader(e.content, e.depth + 1);
}

Bytes string_octets(const Element& e, std::uint32_t segment_tag) {
  Bytes out;
  append_string(e, segment_tag, out);
  return out;
}

std::uint64_t to_u64(const Element& e) {
  if (e.constructed) fail(ErrorKind::Invalid, "constructed INTEGER");
  ByteView c = e.content;
  if (c.empty()) fail(ErrorKind::Invalid, "empty INTEGER");
  // A set top bit is a negative two's-complement value, reported as too large for an unsigned
  // result.
  if (c[0] & 0x80) fail(ErrorKind::IntegerTooLarge, "negative INTEGER");
  while (!c.empty() && c[0] == 0) c = c.subspan(1);
  if (c.size() > 8) fail(ErrorKind::IntegerTooLarge, "INTEGER beyond 64 bits");
  std::uint64_t v = 0;
  for (std::uint8_t b : c) v = (v << 8) | b;
  return v;
}

Oid to_oid(const Element& e) {
  if (e.constructed) fail(ErrorKind::Invalid, "constructed OBJECT IDENTIFIER");
  const ByteView c = e.content;
  // The last octet must end a subidentifier, with its high bit clear; otherwise the final arc
  // would be unfinished.
  if (c.empty() || (c.back() & 0x80)) fail(ErrorKind::Invalid, "malformed OBJECT IDENTIFIER");
  std::vector<std::uint64_t> arcs;
  std::uint64_t v = 0;
  for (std::uint8_t b : c) {
    if (v > (std::numeric_limits<std::uint64_t>::max() >> 7)) fail(ErrorKind::IntegerTooLarge, "OID arc");
    v = (v << 7) | (b & 0x7f);
    if (b & 0x80) continue;
    if (arcs.empty()) {
      // The first subidentifier holds two arcs: 42 gives 1.2 and 85 gives 2.5, and every value
      // from 80 up falls under arc 2.
      const std::uint64_t top = v < 40 ? 0 : v < 80 ? 1 : 2;
      arcs.push_back(top);
      arcs.push_back(v - top * 40);
    } else {
      arcs.push_back(v);
    }
    v = 0;
  }
  return Oid(std::move(arcs));
}

void expect_null(const Element& e, const char* what) {
  if (!e.is_universal(tag::kNull) || e.constructed || !e.content.empty())
    fail(ErrorKind::Invalid, std::string(what) + " must be NULL");
}

Element single_sequence(ByteView der, const char* what) {
  Reader r(der);
  Element e = r.expect_universal(tag::kSequence, what);
  // expect_universal checks class and tag but not the constructed bit, so a primitive SEQUENCE is
  // rejected here.
  if (!e.constructed) fail(ErrorKind::Invalid, std::string(what) + " is not constructed");
  if (!r.at_end()) fail(ErrorKind::TrailingData, std::string("bytes after ") + what);
  return e;
}

}  // namespace vorel::p12::ber
