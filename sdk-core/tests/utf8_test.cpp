#include "util/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace vorel;

namespace {

struct Case {
  std::string bytes;
  std::size_t decoded;  // what decode gives at 0 (0: no well-formed character there)
  std::size_t length;   // what char_length gives at 0
};

// The edges of well-formedness: each length's smallest and largest, overlong forms, surrogates, beyond
// U+10FFFF, a cut-short sequence and stray bytes. char_length only counts lead and continuation bytes.
const Case kCases[] = {
    {"A", 1, 1},
    {"\xC2\x80", 2, 2},
    {"\xDF\xBF", 2, 2},
    {"\xC0\xAF", 0, 2},  // overlong "/"
    {"\xE0\xA0\x80", 3, 3},
    {"\xE0\x80\xAF", 0, 3},  // overlong
    {"\xED\xA0\x80", 0, 3},  // a surrogate
    {"\xE5\x8F\xB0", 3, 3},  // 台
    {"\xF0\x90\x80\x80", 4, 4},
    {"\xF4\x8F\xBF\xBF", 4, 4},
    {"\xF4\x90\x80\x80", 0, 4},  // beyond U+10FFFF
    {"\xE5\x8F", 0, 1},          // cut short
    {"\xE5\x41\xB0", 0, 1},      // a continuation byte missing
    {"\x80", 0, 1},
    {"\xFF", 0, 1},
};

TEST(Utf8, DecodeAndLengthAtTheEdges) {
  for (const auto& c : kCases) {
    std::uint32_t cp = 0;
    EXPECT_EQ(utf8::decode(c.bytes, 0, cp), c.decoded) << testing::PrintToString(c.bytes);
    EXPECT_EQ(utf8::char_length(c.bytes, 0), c.length) << testing::PrintToString(c.bytes);
    EXPECT_EQ(utf8::valid(c.bytes), c.decoded == c.bytes.size()) << testing::PrintToString(c.bytes);
  }
  std::uint32_t cp = 0;
  ASSERT_EQ(utf8::decode("x\xF0\x9F\x98\x80", 1, cp), 4u);
  EXPECT_EQ(cp, 0x1F600u);
}

TEST(Utf8, AppendWritesWhatDecodeReadsAtEveryLengthsEdges) {
  for (std::uint32_t cp : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string s = "x";
    utf8::append(s, cp);
    std::uint32_t back = 0;
    EXPECT_EQ(utf8::decode(s, 1, back), s.size() - 1) << cp;
    EXPECT_EQ(back, cp);
  }
}

TEST(Utf8, ValidNeedsEveryCharacterWellFormed) {
  EXPECT_TRUE(utf8::valid(""));
  EXPECT_TRUE(utf8::valid("台積電 2330"));
  EXPECT_FALSE(utf8::valid("台積電\xE9"));
  EXPECT_FALSE(utf8::valid(std::string("ok\x80ok")));
}

TEST(Utf8, CharStartBacksOverContinuationBytesOnly) {
  const std::string s = "a台b";  // a, then three bytes, then b
  EXPECT_EQ(utf8::char_start(s, 0), 0u);
  for (std::size_t i : {1u, 2u, 3u}) EXPECT_EQ(utf8::char_start(s, i), 1u);
  EXPECT_EQ(utf8::char_start(s, 4), 4u);
  EXPECT_EQ(utf8::char_start("\x80\x80", 1), 0u);  // never before the start
}

}  // namespace
