#include "util/date.hpp"

#include <ctime>

namespace vorel {
namespace {

using namespace std::chrono;

bool all_digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

int to_int(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

std::optional<Date> make_date(int y, int m, int d) {
  Date date{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
  if (!date.ok()) return std::nullopt;
  return date;
}

Date date_of(const std::tm& tm) { return *make_date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday); }

std::string pad(int v, int width) {
  std::string s = std::to_string(v);
  return std::string(s.size() < static_cast<std::size_t>(width) ? width - s.size() : 0, '0') + s;
}

Error contract_date_format_error() { return ContractError::of(ContractError::Kind::DateFormatError); }

// The span check has its own reader: a text with "/" is read in that form only.
std::optional<Date> parse_query_date(std::string_view text) {
  return text.find('/') != std::string_view::npos ? parse_slash_date(text) : parse_compact_date(text);
}

}  // namespace

std::tm local_tm(std::time_t t) {
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  return tm;
}

Date today_utc() { return Date{floor<days>(system_clock::now())}; }

Date today_local() { return date_of(local_tm(std::time(nullptr))); }

Date today_utc_plus_8() { return Date{floor<days>(system_clock::now() + hours{8})}; }

std::string compact_date(Date d) {
  return pad(static_cast<int>(d.year()), 4) + pad(static_cast<unsigned>(d.month()), 2) +
         pad(static_cast<unsigned>(d.day()), 2);
}

std::string slash_date(Date d) {
  return pad(static_cast<int>(d.year()), 4) + "/" + pad(static_cast<unsigned>(d.month()), 2) + "/" +
         pad(static_cast<unsigned>(d.day()), 2);
}

std::optional<Date> parse_slash_date(std::string_view text) {
  auto first = text.find('/');
  if (first == std::string_view::npos) return std::nullopt;
  auto second = text.find('/', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  auto y = text.substr(0, first);
  auto m = text.substr(first + 1, second - first - 1);
  auto d = text.substr(second + 1);
  if (y.size() != 4 || m.size() > 2 || d.size() > 2) return std::nullopt;
  if (!all_digits(y) || !all_digits(m) || !all_digits(d)) return std::nullopt;
  return make_date(to_int(y), to_int(m), to_int(d));
}

std::optional<Date> parse_compact_date(std::string_view text) {
  if (text.size() != 8 || !all_digits(text)) return std::nullopt;
  return make_date(to_int(text.substr(0, 4)), to_int(text.substr(4, 2)), to_int(text.substr(6, 2)));
}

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
