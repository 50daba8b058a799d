// The date of today's futures/options order query: UTC+8 whatever the machine's zone, and a night
// session before 05:00 there still asks for the day before (across a month's and a year's end too).
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "vorel/vorel_sdk/futopt/futopt_result.hpp"

namespace {

using namespace std::chrono;
using vorel::FutOptMarketType;

// An instant given by its wall time at UTC+8.
system_clock::time_point at_utc8(int y, unsigned m, unsigned d, int h, int min, int s) {
  return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min} + seconds{s} - hours{8};
}

struct Case {
  const char* name;
  system_clock::time_point now;
  std::optional<FutOptMarketType> market;
  const char* date;
};

TEST(FutoptQueryDate, FollowsUtc8AndTheNightRule) {
  const Case cases[] = {
      {"night just before five", at_utc8(2024, 3, 6, 4, 59, 59), FutOptMarketType::FutureNight, "20240305"},
      {"night at five", at_utc8(2024, 3, 6, 5, 0, 0), FutOptMarketType::FutureNight, "20240306"},
      {"option night at midnight", at_utc8(2024, 3, 6, 0, 0, 0), FutOptMarketType::OptionNight, "20240305"},
      {"night before five on new year", at_utc8(2025, 1, 1, 4, 30, 0), FutOptMarketType::OptionNight, "20241231"},
      {"night on the first of march", at_utc8(2024, 3, 1, 1, 0, 0), FutOptMarketType::FutureNight, "20240229"},
      {"day market ignores the rule", at_utc8(2025, 1, 1, 4, 30, 0), FutOptMarketType::Future, "20250101"},
      {"no market ignores the rule", at_utc8(2025, 1, 1, 4, 30, 0), std::nullopt, "20250101"},
      {"sentinel ignores the rule", at_utc8(2025, 1, 1, 0, 1, 0), FutOptMarketType::UnDefined, "20250101"},
      // 23:30 UTC on 31 December is already New Year's Day at UTC+8.
      {"utc evening is the next day", sys_days{year{2024} / 12 / 31} + hours{23} + minutes{30},
       FutOptMarketType::Option, "20250101"},
  };
  for (const auto& c : cases) EXPECT_EQ(vorel::futopt::order_results_date(c.market, c.now), c.date) << c.name;
}

}  // namespace
