#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "util/text.hpp"
#include "vorel/models/stock/text_rules.hpp"

namespace {

using vorel::check_alphanumeric;
using vorel::cut_to_10_bytes;
using vorel::models::stock::is_valid_price_text;

TEST(StockTextRules, CutTo10BytesKeepsWholeCharacters) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"abcdefghij", "abcdefghij"},
      {"abcdefghijk", "abcdefghij"},
      // Four three-byte characters: the fourth would end at byte 12.
      {"\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B", "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89"},
      // A two-byte character that would straddle byte 10 is left out whole.
      {"abcdefghi\xC3\xA9", "abcdefghi"},
      // A broken sequence at the end never reads past the text.
      {"ab\xE4", "ab\xE4"},
  };
  for (const auto& c : cases) EXPECT_EQ(cut_to_10_bytes(c.in), c.out) << c.in;
}

TEST(StockTextRules, CheckAlphanumericCollectsRejectedCharacters) {
  EXPECT_EQ(check_alphanumeric(""), std::nullopt);
  EXPECT_EQ(check_alphanumeric("Ab09zZ"), std::nullopt);
  EXPECT_EQ(check_alphanumeric("ab-c d"), std::optional<std::string>("- "));
  EXPECT_EQ(check_alphanumeric("a--b"), std::optional<std::string>("--"));
  // Whole Unicode characters, not bytes.
  EXPECT_EQ(check_alphanumeric("x\xE4\xB8\x80y"), std::optional<std::string>("\xE4\xB8\x80"));
}

TEST(StockTextRules, PriceText) {
  for (const char* ok : {"10", "10.5", "10.25", "10.", ".5", "0", "500"}) EXPECT_TRUE(is_valid_price_text(ok)) << ok;
  for (const char* bad : {"10.125", "10,5", "1e3", "-1", "", ".", "1.2.3", " 10", "1.234.5", "10.."})
    EXPECT_FALSE(is_valid_price_text(bad)) << bad;
}

}  // namespace
