#include "util/json_quick.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "json_values.hpp"

using nlohmann::json;
using vorel::quick_json;
using vorel::testing::same_json;

namespace {

std::optional<json> library(std::string_view text) {
  try {
    return json::parse(text.begin(), text.end());
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

// What the quick reader takes, the library reads alike; what the library refuses, the quick reader
// leaves to it.
::testing::AssertionResult agrees(std::string_view text) {
  auto quick = quick_json(text);
  if (!quick) return ::testing::AssertionSuccess();
  auto lib = library(text);
  if (!lib) return ::testing::AssertionFailure() << "taken, but the library refuses: " << text;
  if (!same_json(*quick, *lib))
    return ::testing::AssertionFailure() << "read as " << quick->dump() << ", the library reads " << lib->dump()
                                         << ": " << text;
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(QuickJson, ReadsWhatTheGatewaySendsAsTheLibraryDoes) {
  const char* texts[] = {
      R"({"_c":"1","_t":"TASP.XBFTXFIL","U":"1"})",
      R"({"TAStatus":{"code":"0","msg":"成功"},"RECs":{"RECs":[]}})",
      R"( { "a" : [ 1 , -2 , 3.5 , -0 , 0.0 , -0.0 , 1e2 , 1E-2 , 2.5e+3 ] , "b" : { } , "c" : [ ] } )",
      R"({"s":"\"\\\/\b\f\n\r\t\u0000\u00e9\u4e2d\ud83d\ude00 tail"})",
      R"({"big":18446744073709551615,"over":18446744073709551616,"min":-9223372036854775808,"under":-9223372036854775809})",
      R"({"tiny":5e-324,"denormal":2.2250738585072011e-308,"third":0.333333333333333314829616256247})",
      R"({"k":1,"k":{"x":2}})",  // a key met twice keeps its last value
      R"([true,false,null,"",{"":""}])",
      "\"\xe4\xb8\xad\xf0\x9f\x98\x80\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbf\"",
      "0", "-1", "\"x\"", "  null  ",
  };
  for (const char* t : texts) {
    ASSERT_TRUE(quick_json(t).has_value()) << t;  // the common forms never fall back
    EXPECT_TRUE(agrees(t));
  }
}

TEST(QuickJson, LeavesWhatItIsNotSureOfToTheLibrary) {
  const char* texts[] = {
      "",           "{",        "}",          "[1,]",        "{\"a\":1,}",  "{\"a\" 1}",  "{a:1}",      "01",
      "-",          "1.",       ".5",         "1e",          "+1",          "1e400",      "-1e400",     "1e-400",
      "tru",        "nulls",    "\"\\x\"",    "\"\\u12\"",   "\"\\ud800\"", "\"\\udc00\"", "\"\\ud800\\u0041\"",
      "\"a\x01\"",  "\"\xff\"", "\"\xc0\xaf\"", "\"\xe0\x80\x80\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"",
      "\"\xe4\xb8\"", "\"open",  "1 2",        "{} x",        "\xef\xbb\xbf{}", "/*c*/1",   "NaN",        "[1]]",
  };
  for (const char* t : texts) {
    EXPECT_FALSE(quick_json(t).has_value()) << t;
    EXPECT_TRUE(agrees(t));
  }
  // Nesting past its bound goes to the library, which keeps its own stack.
  std::string deep(200, '[');
  deep += std::string(200, ']');
  EXPECT_FALSE(quick_json(deep).has_value());
  EXPECT_TRUE(quick_json(std::string(100, '[') + std::string(100, ']')).has_value());
}

// Random values written by the library in every style must be read back by the quick reader exactly;
// every mutation of them (a byte changed, dropped, doubled, or the text cut) is either read as the
// library reads it or left to the library.
TEST(QuickJson, RandomTextsAndTheirMutations) {
  vorel::testing::RandomJson make(1214);
  auto pick = [&](std::size_t n) { return make.pick(n); };
  const char noise[] = {'"', '\\', ',', ':', '{', '}', '[', ']', '0', '9', '-', '.', 'e', 'u', 'x', ' ',
                        '\n', '\x80', '\xff', '\xe4', '\xed', 'n', 't'};
  for (int i = 0; i < 4000; ++i) {
    const json v = make();
    // Texts the library could not write whole are written with replacements.
    const std::string written = v.dump(pick(2) ? -1 : static_cast<int>(pick(3)), ' ', pick(2) == 0,
                                       json::error_handler_t::replace);
    auto quick = quick_json(written);
    ASSERT_TRUE(quick.has_value()) << written;
    ASSERT_TRUE(same_json(*quick, *library(written))) << written;
    for (int m = 0; m < 8; ++m) {
      std::string t = written;
      const std::size_t at = t.empty() ? 0 : pick(t.size());
      switch (pick(4)) {
        case 0: if (!t.empty()) t[at] = noise[pick(std::size(noise))]; break;
        case 1: if (!t.empty()) t.erase(at, 1); break;
        case 2: t.insert(at, 1, noise[pick(std::size(noise))]); break;
        default: t.resize(at); break;
      }
      ASSERT_TRUE(agrees(t));
    }
  }
}
