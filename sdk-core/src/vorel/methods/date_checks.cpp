#include "vorel/methods/date_checks.hpp"

namespace vorel {
namespace {

using namespace std::chrono;

Error contract_date_format_error() { return ContractError::of(ContractError::Kind::DateFormatError); }

// The span check has its own reader: a text with "/" is read in that form only.
std::optional<Date> parse_query_date(std::string_view text) {
  return text.find('/') != std::string_view::npos ? parse_slash_date(text) : parse_compact_date(text);
}

}  // namespace

Result<DateRange> normalize_date_range(const std::optional<std::string>& start, const std::optional<std::string>& end) {
  const auto format_error = [] { return Error(OrderCheckError::of(OrderCheckError::Kind::DateFormatError)); };
  std::optional<Date> s, e;
  if (start) {
    s = parse_query_date(*start);
    if (!s) return format_error();
  }
  if (end) {
    e = parse_query_date(*end);
    if (!e) return format_error();
  }
  // 31 whole days (2678400 seconds) or more is refused; an end before the start is not.
  if (s && e && (sys_days(*e) - sys_days(*s)).count() >= 31)
    return Error(OrderCheckError::of(OrderCheckError::Kind::DateRangeError));
  DateRange out;
  if (s) out.start = compact_date(*s);
  if (e) out.end = compact_date(*e);
  return out;
}

Result<std::string> normalize_slash_date(std::string_view text) {
  auto d = parse_slash_date(text);
  if (!d) d = parse_compact_date(text);
  if (!d) return contract_date_format_error();
  return slash_date(*d);
}

Result<std::string> check_date_window(std::string_view text, std::uint64_t days_allowed, std::string_view name) {
  return check_date_window(text, days_allowed, name, today_local());
}

Result<std::string> check_date_window(std::string_view text, std::uint64_t days_allowed, std::string_view name,
                                      Date today) {
  auto d = parse_slash_date(text);
  if (!d) d = parse_compact_date(text);
  if (!d) return contract_date_format_error();
  // Any readable date is at most 9999-12-31, so a longer window changes nothing and must not overflow.
  const std::int64_t span = days_allowed > 10'000'000 ? 10'000'000 : static_cast<std::int64_t>(days_allowed);
  const auto first = sys_days(today);
  const auto last = first + days{span};
  const auto date = sys_days(*d);
  if (date < first || date > last)
    return Error(
        ContractError{ContractError::Kind::DateOutOfRangeError, std::string(name), std::to_string(days_allowed)});
  return slash_date(*d);
}

}  // namespace vorel
