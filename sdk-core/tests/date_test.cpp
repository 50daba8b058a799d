/*
 * Tests the date helpers used by query ranges and order validity windows: normalize_date_range,
 * normalize_slash_date, check_date_window and the three today_* clocks. Every date is built from
 * the current local year or day, so the cases stay valid in any year they run. Each table case
 * goes through the function under test and is compared with either the expected normalized text or
 * the expected error text. Range errors are checked both as raw error text and after
 * into_sdk_error, so the two renderings must agree.
 */
#include "util/date.hpp"

#include <gtest/gtest.h>

#include "vorel/methods/date_checks.hpp"

using namespace vorel;
using namespace std::chrono;

namespace {

// A fixed calendar year for the pure rules, taken from the clock rather than written down.
int this_year() { return static_cast<int>(today_local().year()); }

// slash and compact render one calendar date in the two forms the helpers accept; slash output is
// zero-padded, as the expected "/01/05" results show.
std::string slash(int y, unsigned m, unsigned d) { return slash_date(Date{year{y}, month{m}, day{d}}); }
std::string compact(int y, unsigned m, unsigned d) { return compact_date(Date{year{y}, month{m}, day{d}}); }

// Reads like the user would type it: "2024/1/5".
std::string short_slash(int y, unsigned m, unsigned d) {
  // Built by hand because slash_date always pads; normalize_slash_date must accept this unpadded
  // form and pad it.
  return std::to_string(y) + "/" + std::to_string(m) + "/" + std::to_string(d);
}

}  // namespace

// A null error means the case must succeed with exactly want_start and want_end, each of which may
// be nullopt.
TEST(NormalizeDateRange, SpansAndForms) {
  const int y = this_year();
  using O = std::optional<std::string>;
  struct Case {
    O start, end;
    O want_start, want_end;
    const char* error;  // display text of the failure, or null
  };
  const char* kFormat = "日期格式錯誤";
  const char* kRange = "Maximum query period is 30 days. Please adjust the parameters.";
  // The limit is 30 days between the ends: 1 to 31 January is 30 days and passes, 1 January to 1
  // February is 31 days and fails. Slash input comes out compact, and an end before its start
  // passes unchanged. An empty string is a format error, not a missing side. Dashes, 30 February,
  // a trailing space and the mixed "/0105" form all fail.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, nullptr},
      {slash(y, 1, 1), compact(y, 1, 31), compact(y, 1, 1), compact(y, 1, 31), nullptr},    // 30 days pass
      {slash(y, 1, 1), slash(y, 2, 1), {}, {}, kRange},                                     // 31 days fail
      {compact(y, 3, 31), compact(y, 3, 1), compact(y, 3, 31), compact(y, 3, 1), nullptr},  // end before start
      {short_slash(y, 1, 5), std::nullopt, compact(y, 1, 5), std::nullopt, nullptr},
      {std::nullopt, compact(y, 12, 31), std::nullopt, compact(y, 12, 31), nullptr},
      {std::to_string(y) + "-01-05", std::nullopt, {}, {}, kFormat},
      {std::nullopt, std::to_string(y) + "0230", {}, {}, kFormat},
      {std::to_string(y) + "/02/30", compact(y, 3, 1), {}, {}, kFormat},
      {compact(y, 1, 1), "", {}, {}, kFormat},
      {std::to_string(y) + "0105 ", std::nullopt, {}, {}, kFormat},
      {std::to_string(y) + "/0105", std::nullopt, {}, {}, kFormat},  // a "/" text is read in that form only
      {"abc", slash(y, 1, 1), {}, {}, kFormat},
  };
  for (const auto& c : cases) {
    auto r = normalize_date_range(c.start, c.end);
    // "-" marks a missing side, so a failing case can be told apart in the output.
    std::string label = c.start.value_or("-") + " .. " + c.end.value_or("-");
    if (c.error) {
      ASSERT_FALSE(r.ok()) << label;
      EXPECT_EQ(r.error().text(), c.error) << label;
      // The error must keep its text after conversion to an SdkError.
      EXPECT_EQ(into_sdk_error(r.error()).display(), c.error) << label;
    } else {
      // gtest builds the streamed message only when the assertion fails, and then r does hold an
      // error to print.
      ASSERT_TRUE(r.ok()) << label << ": " << r.error().text();
      EXPECT_EQ(r->start, c.want_start) << label;
      EXPECT_EQ(r->end, c.want_end) << label;
    }
  }
}

// The loop stops at the first leap year from this one onward. From 29 February, 30 March is 30
// days away and 31 March is 31.
TEST(NormalizeDateRange, LeapDayCountsInTheSpan) {
  // Find a leap year near now: 29 February through 30 March is 30 days there.
  int y = this_year();
  while (!year{y}.is_leap()) ++y;
  EXPECT_TRUE(normalize_date_range(compact(y, 2, 29), compact(y, 3, 30)).ok());
  EXPECT_FALSE(normalize_date_range(compact(y, 2, 29), compact(y, 3, 31)).ok());
  // Leap years are at least four years apart, so y + 1 has no 29 February and the start alone is a
  // format error.
  EXPECT_FALSE(normalize_date_range(compact(y + 1, 2, 29), std::nullopt).ok());
}

// A non-null out is the expected error text. Null cases must succeed. Invalid months, a missing
// day and the empty string all fail.
TEST(NormalizeSlashDate, EitherFormInSlashesOut) {
  const int y = this_year();
  struct Case {
    std::string in;
    const char* out;  // null: DateFormatError
  };
  const std::string ys = std::to_string(y);
  const Case cases[] = {
      {compact(y, 1, 5), nullptr},   {short_slash(y, 1, 5), nullptr},
      {slash(y, 12, 31), nullptr},   {ys + "-01-05", "日期格式錯誤"},
      {ys + "0230", "日期格式錯誤"}, {ys + "/13/01", "日期格式錯誤"},
      {ys + "/1/", "日期格式錯誤"},  {"", "日期格式錯誤"},
  };
  for (const auto& c : cases) {
    auto r = normalize_slash_date(c.in);
    if (c.out) {
      ASSERT_FALSE(r.ok()) << c.in;
      EXPECT_EQ(r.error().text(), c.out);
    } else {
      ASSERT_TRUE(r.ok()) << c.in;
    }
  }
  EXPECT_EQ(normalize_slash_date(compact(y, 1, 5)).value(), ys + "/01/05");
  EXPECT_EQ(normalize_slash_date(short_slash(y, 1, 5)).value(), ys + "/01/05");
}

// The window is inclusive at both ends: today through today plus days. With 90, day 90 passes, and
// day 91 and yesterday fail. With 0, only today passes. With UINT64_MAX, a date ten years ahead is
// expected to pass.
TEST(CheckDateWindow, BothLimitsInclusiveOnTheLocalClock) {
  const Date today = today_local();
  // Offsets go through sys_days, so chrono handles month and year boundaries.
  const auto at = [&](int offset) { return Date{sys_days(today) + days{offset}}; };
  struct Case {
    std::string text;
    std::uint64_t days;
    bool ok;
  };
  const Case cases[] = {
      {slash_date(today), 90, true},     {compact_date(today), 0, true},           {slash_date(at(90)), 90, true},
      {compact_date(at(91)), 90, false}, {slash_date(at(-1)), 90, false},          {slash_date(at(180)), 180, true},
      {slash_date(at(181)), 180, false}, {slash_date(at(3650)), UINT64_MAX, true},
  };
  for (const auto& c : cases) {
    auto r = check_date_window(c.text, c.days, "Conditional orders");
    EXPECT_EQ(r.ok(), c.ok) << c.text << " within " << c.days;
    if (r.ok()) {
      // On success the value is the input normalized to slash form.
      EXPECT_EQ(r.value(), normalize_slash_date(c.text).value());
    }
  }
  // The message is built from the name argument and the limit. A date too late (day 91) and a date
  // too early (yesterday) get the same wording.
  auto late = check_date_window(slash_date(at(91)), 90, "Conditional orders");
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error().text(), "Conditional orders only support 90-day validity period.");
  auto sliced = check_date_window(slash_date(at(-1)), 180, "Time Slice Order condition orders");
  EXPECT_EQ(sliced.error().text(), "Time Slice Order condition orders only support 180-day validity period.");
  // Unreadable text fails with the format error before any window check.
  auto bad = check_date_window("tomorrow", 90, "Conditional orders");
  EXPECT_EQ(bad.error().text(), "日期格式錯誤");
}

TEST(CheckDateWindow, TodayIsGivenByTheCaller) {
  // The window follows the `today` passed in, here the day after the local one.
  const Date tomorrow{sys_days(today_local()) + days{1}};
  // Measured from tomorrow, the local today is yesterday, so it falls outside even a 90-day
  // window.
  EXPECT_FALSE(check_date_window(slash_date(today_local()), 90, "Conditional orders", tomorrow).ok());
  EXPECT_EQ(check_date_window(compact_date(tomorrow), 0, "x", tomorrow).value(), slash_date(tomorrow));
}

TEST(Today, EachClockAgreesWithItsOwnOffset) {
  // The expected days are taken by flooring system_clock to whole days, with 8 hours added first
  // for the UTC+8 clock.
  const auto now = system_clock::now();
  const Date utc{floor<days>(now)};
  const Date utc8{floor<days>(now + hours{8})};
  // Around midnight the call may land on the next day; one day of slack covers it.
  EXPECT_LE((sys_days(today_utc()) - sys_days(utc)).count(), 1);
  EXPECT_GE((sys_days(today_utc()) - sys_days(utc)).count(), 0);
  EXPECT_LE((sys_days(today_utc_plus_8()) - sys_days(utc8)).count(), 1);
  EXPECT_GE((sys_days(today_utc_plus_8()) - sys_days(utc8)).count(), 0);
  // The local zone may be ahead of or behind UTC, so only the size of the difference is bounded.
  EXPECT_LE(std::abs((sys_days(today_local()) - sys_days(utc)).count()), 1);
}
