/*
 * Reads and writes calendar dates as std::chrono::year_month_day in the slash form "%Y/%m/%d" and
 * the eight-digit form "%Y%m%d", and gives today's date on three clocks. Parsing first checks each
 * part's length and digits, then make_date rejects dates that do not exist. Formatting zero-pads
 * each field.
 */
#include "util/date.hpp"

#include <ctime>

namespace vorel {
namespace {

using namespace std::chrono;

bool all_digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  // An empty part is refused, so "2024//05" fails.
  return !s.empty();
}

// No overflow check; callers pass at most four digits.
int to_int(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

std::optional<Date> make_date(int y, int m, int d) {
  Date date{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
  // ok() rejects impossible dates: 2023/02/29, month 0 or day 0 give nullopt.
  if (!date.ok()) return std::nullopt;
  return date;
}

// The dereference relies on tm holding a real calendar date, as localtime output does.
Date date_of(const std::tm& tm) { return *make_date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday); }

std::string pad(int v, int width) {
  std::string s = std::to_string(v);
  // pad(7, 2) gives "07"; a value wider than `width` is kept whole: pad(12345, 4) gives "12345".
  return std::string(s.size() < static_cast<std::size_t>(width) ? width - s.size() : 0, '0') + s;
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

// Eight hours are added before flooring, so 17:00 UTC on 1 January gives 2 January.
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
  // A third slash stays inside d and then fails all_digits.
  auto d = text.substr(second + 1);
  if (y.size() != 4 || m.size() > 2 || d.size() > 2) return std::nullopt;
  if (!all_digits(y) || !all_digits(m) || !all_digits(d)) return std::nullopt;
  // "2024/3/5" splits into "2024", "3", "5" and gives 2024-03-05.
  return make_date(to_int(y), to_int(m), to_int(d));
}

std::optional<Date> parse_compact_date(std::string_view text) {
  if (text.size() != 8 || !all_digits(text)) return std::nullopt;
  return make_date(to_int(text.substr(0, 4)), to_int(text.substr(4, 2)), to_int(text.substr(6, 2)));
}

}  // namespace vorel
