// The dates a user gives to queries and condition orders, checked and brought into the forms the gateway
// expects; a refused one is the order check's or the condition order's failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/date.hpp"
#include "vorel/errors/domain_errors.hpp"

namespace vorel {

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
