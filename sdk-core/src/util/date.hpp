// Dates typed by the user ("%Y/%m/%d" or "%Y%m%d") brought into the forms the gateway expects, and the
// "today" of each clock that the operations name.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace vorel
