// Dates typed by the user ("%Y/%m/%d" or "%Y%m%d") brought into the forms the gateway expects, and the
// "today" of each clock that the operations name.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace vorel {

using Date = std::chrono::year_month_day;

// Broken-down local time of `t` in the machine's zone.
std::tm local_tm(std::time_t t);

Date today_utc();
Date today_local();
Date today_utc_plus_8();

std::string compact_date(Date d);  // "%Y%m%d"
std::string slash_date(Date d);    // "%Y/%m/%d"

// Exact forms only: four-digit year, "/", one or two digits for month and day; or eight digits.
std::optional<Date> parse_slash_date(std::string_view text);
std::optional<Date> parse_compact_date(std::string_view text);

struct DateRange {
  std::optional<std::string> start;  // "%Y%m%d"
  std::optional<std::string> end;    // "%Y%m%d"
};

// Query spans: each given date is read by its form (with "/" or eight digits); a span of 31 days or
// more fails with OrderCheckError DateRangeError, an unreadable date with DateFormatError.
Result<DateRange> normalize_date_range(const std::optional<std::string>& start, const std::optional<std::string>& end);

// Either form in, "%Y/%m/%d" out; ContractError DateFormatError otherwise.
Result<std::string> normalize_slash_date(std::string_view text);

// The date must lie within [today, today + days] of the local clock; outside it fails with ContractError
// DateOutOfRangeError naming `name` and `days`.
Result<std::string> check_date_window(std::string_view text, std::uint64_t days, std::string_view name);
Result<std::string> check_date_window(std::string_view text, std::uint64_t days, std::string_view name, Date today);

}  // namespace vorel
