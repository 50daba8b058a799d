// The trading-calendar push ("NGCCALND"): read to accept or reject the body, then dropped.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "util/error.hpp"
#include "vorel/models/utils/json_reader.hpp"

namespace vorel {

// The unit nested under "c15"; its start, finish, next and prev times are kept as the texts sent,
// without parsing.
struct CalendarUnit {
  std::int32_t tmno = 0;
  std::int32_t stts = 0;
  std::int32_t sust = 0;
  std::string next;
  std::string prev;
  std::string start;
  std::string finish;
};

// c15 is the only optional member; all the others are plain integers and texts.
struct Calendar {
  std::int32_t domn = 0;
  std::int32_t sbdm = 0;
  std::int32_t lino = 0;
  std::string mark;
  std::int32_t sess = 0;
  std::optional<CalendarUnit> c15;
};

// Each field key equals its member name, so the record's keys are exactly those of the body.
constexpr auto wire_record(wire::Tag<CalendarUnit>) {
  using wire::field;
  using U = CalendarUnit;
  return wire::record<U>("CalendarUnit", field<&U::tmno>("tmno"), field<&U::stts>("stts"), field<&U::sust>("sust"),
                         field<&U::next>("next"), field<&U::prev>("prev"), field<&U::start>("start"),
                         field<&U::finish>("finish"));
}

// The nested unit is read through CalendarUnit's own record when "c15" is present.
constexpr auto wire_record(wire::Tag<Calendar>) {
  using wire::field;
  return wire::record<Calendar>("Calendar", field<&Calendar::domn>("domn"), field<&Calendar::sbdm>("sbdm"),
                                field<&Calendar::lino>("lino"), field<&Calendar::mark>("mark"),
                                field<&Calendar::sess>("sess"), field<&Calendar::c15>("c15"));
}

// Returns the reader's error for a body that does not fit Calendar.
Result<Calendar> read_calendar(const nlohmann::json& body);

}  // namespace vorel
