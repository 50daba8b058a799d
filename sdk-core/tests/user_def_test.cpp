/*
 * Tests two text helpers and the user_def rules built on them. cut_to_10_bytes trims to ten bytes
 * without splitting a character. check_alphanumeric collects the characters that are not ASCII
 * letters or digits. apply_user_def_rules checks first and cuts second, and it returns events
 * carrying a code and text.
 */
#include "vorel/vorel_sdk/user_def.hpp"

#include <gtest/gtest.h>

#include "util/text.hpp"

using namespace vorel;

TEST(TextHelpers, CutTo10BytesKeepsWholeCharacters) {
  struct Case {
    std::string in, out;
  };
  // A malformed byte counts as a character of its own, so "abcdefghi\xff\xfe" keeps \xff as its
  // tenth byte.
  const Case cases[] = {
      {"abcdefghijkl", "abcdefghij"},
      {"abcdefghij", "abcdefghij"},
      {"", ""},
      {"委託單資", "委託單"},    // four 3-byte characters: three fit (9 bytes)
      {"a委託單資", "a委託單"},  // 10 bytes exactly
      {"ab委託單資", "ab委託"},  // the third wide character would end at byte 11
      {"😀😀😀", "😀😀"},             // 4-byte characters
      {std::string("abcdefghi\xff\xfe"), std::string("abcdefghi\xff")},  // malformed bytes count alone
  };
  for (const auto& c : cases) EXPECT_EQ(cut_to_10_bytes(c.in), c.out) << c.in;
}

// The result is nullopt when every character is an ASCII letter or digit. Otherwise it holds each
// offending character in order, duplicates included ("--"). Non-ASCII letters such as 單 count as
// offending.
TEST(TextHelpers, CheckAlphanumericCollectsOffendingCharacters) {
  struct Case {
    std::string in;
    std::optional<std::string> bad;
  };
  const Case cases[] = {
      {"abcXYZ019", std::nullopt}, {"", std::nullopt},        {"ab-12_cd", std::string("-_")},
      {"a b", std::string(" ")},   {"--", std::string("--")}, {"單a號", std::string("單號")},
      {"x\n", std::string("\n")},
  };
  for (const auto& c : cases) EXPECT_EQ(check_alphanumeric(c.in), c.bad) << c.in;
}

// A cut gives code 400 carrying the full original text. A bad character clears the field and gives
// code 401 carrying the offending characters. Absent and empty values pass through with no events.
TEST(UserDef, CleaningThenCuttingWithTheirEvents) {
  using O = std::optional<std::string>;
  struct Case {
    O in;
    O out;
    std::vector<std::pair<std::string, std::string>> events;  // code, text carried
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, {}},
      {"order01", "order01", {}},
      {"abcdefghij", "abcdefghij", {}},
      {"12345678901", "1234567890", {{"400", "12345678901"}}},
      {"ab-12", std::nullopt, {{"401", "-"}}},
      // Cleared first, so a long text with a bad character is not also cut.
      {"abcdefghij_klm", std::nullopt, {{"401", "_"}}},
      {"自訂欄位", std::nullopt, {{"401", "自訂欄位"}}},
      {"", "", {}},
  };
  for (const auto& c : cases) {
    O user_def = c.in;
    auto events = apply_user_def_rules(user_def);
    EXPECT_EQ(user_def, c.out) << c.in.value_or("None");
    ASSERT_EQ(events.size(), c.events.size()) << c.in.value_or("None");
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(event_code(events[i]), c.events[i].first);
      EXPECT_EQ(events[i].text, c.events[i].second);
    }
  }
}
