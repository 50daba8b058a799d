#include "util/json_quick.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <string>

#include "same_json.hpp"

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
  std::mt19937 rng(1214);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  const std::string pieces[] = {"a", "Z", " ", "\"", "\\", "/", "\x01", "\x1f", "\x7f", "\n", "中", "é", "😀", std::string(1, '\0')};
  auto text = [&] {
    std::string s;
    for (std::size_t i = pick(5); i > 0; --i) s += pieces[pick(std::size(pieces))];
    return s;
  };
  std::function<json(int)> make = [&](int depth) -> json {
    switch (pick(depth > 3 ? 6 : 8)) {
      case 0: return text();
      case 1: return json(static_cast<std::int64_t>(rng()) - (1ll << 31));
      case 2: return json(static_cast<std::uint64_t>(rng()) << pick(40));
      case 3: {
        const double floats[] = {0.0, -0.0, 580.0, 0.1, -1e300, 5e-324, 1.0 / 3, 123456.789};
        return floats[pick(std::size(floats))] * (pick(2) ? 1.0 : static_cast<double>(rng()));
      }
      case 4: return pick(2) ? json(true) : json(false);
      case 5: return nullptr;
      case 6: {
        json o = json::object();
        for (std::size_t i = pick(4); i > 0; --i) o[text()] = make(depth + 1);
        return o;
      }
      default: {
        json a = json::array();
        for (std::size_t i = pick(4); i > 0; --i) a.push_back(make(depth + 1));
        return a;
      }
    }
  };
  const char noise[] = {'"', '\\', ',', ':', '{', '}', '[', ']', '0', '9', '-', '.', 'e', 'u', 'x', ' ',
                        '\n', '\x80', '\xff', '\xe4', '\xed', 'n', 't'};
  for (int i = 0; i < 4000; ++i) {
    const json v = make(0);
    const std::string written = pick(2) ? v.dump() : v.dump(pick(3), ' ', pick(2) == 0);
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
