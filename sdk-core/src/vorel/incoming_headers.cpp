/*
 * Reads a gateway header object into one of four records. Each reader pulls keys through text and
 * integer, which tell an absent key from a present one of the wrong type; required keys must be
 * present and well typed, optional ones may be absent but never wrong. deserialize_headers tries
 * the readers in a fixed order and keeps the first that succeeds.
 */
#include "vorel/incoming_headers.hpp"

#include <limits>

namespace vorel {

namespace {

using nlohmann::json;

// A key of a header: absent (or null), present with its declared type, or present with another.
enum class Field { Absent, Ok, Wrong };

const json* member(const json& object, const char* key) {
  auto it = object.find(key);
  // A null value counts as absent, so an optional key may be null but a required one may not.
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

Field text(const json& object, const char* key, std::optional<std::string>& out) {
  const json* v = member(object, key);
  if (!v) return Field::Absent;
  if (!v->is_string()) return Field::Wrong;
  out = v->get<std::string>();
  return Field::Ok;
}

// Integers are JSON numbers without fraction or exponent that fit a signed 64-bit integer.
Field integer(const json& object, const char* key, std::optional<std::int64_t>& out) {
  const json* v = member(object, key);
  if (!v) return Field::Absent;
  // Unsigned values above the int64 maximum are Wrong, e.g. 9223372036854775808; fractional
  // numbers fail is_number_integer and are Wrong too.
  if (v->is_number_unsigned()) {
    auto u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return Field::Wrong;
    out = static_cast<std::int64_t>(u);
    return Field::Ok;
  }
  if (!v->is_number_integer()) return Field::Wrong;
  out = v->get<std::int64_t>();
  return Field::Ok;
}

bool required(Field f) { return f == Field::Ok; }
bool optional(Field f) { return f != Field::Wrong; }

std::optional<ResponseHeader> read_response(const json& o) {
  std::optional<std::string> oprn, id, mesg, time, content_type;
  std::optional<std::int64_t> z, code;
  // Stops at the first failing key; _requestID, Z and _code must be present.
  if (!optional(text(o, "_oprn", oprn)) || !required(text(o, "_requestID", id)) || !required(integer(o, "Z", z)) ||
      !required(integer(o, "_code", code)) || !optional(text(o, "_mesg", mesg)) || !optional(text(o, "_time", time)) ||
      !optional(text(o, "Content-Type", content_type)))
    return std::nullopt;
  std::optional<json> value;
  // value may be any non-null JSON and is copied whole.
  if (const json* v = member(o, "value")) value = *v;
  return ResponseHeader{std::move(oprn),         std::move(*id),  *z, *code, std::move(mesg), std::move(time),
                        std::move(content_type), std::move(value)};
}

std::optional<NotifyHeader> read_notify(const json& o) {
  std::optional<std::string> c, t, u;
  if (!required(text(o, "_c", c)) || !required(text(o, "_t", t)) || !required(text(o, "U", u))) return std::nullopt;
  return NotifyHeader{std::move(*c), std::move(*t), std::move(*u)};
}

std::optional<SystemHeader> read_system(const json& o) {
  std::optional<std::string> c, t, mesg, time;
  std::optional<std::int64_t> z, code;
  if (!required(text(o, "_c", c)) || !required(text(o, "_t", t)) || !required(integer(o, "Z", z)) ||
      !required(integer(o, "_code", code)) || !optional(text(o, "_mesg", mesg)) || !required(text(o, "_time", time)))
    return std::nullopt;
  return SystemHeader{std::move(*c), std::move(*t), *z, *code, std::move(mesg), std::move(*time)};
}

std::optional<Header> read_other(const json& o) {
  // Every key is optional, so an empty object reads as a Header; only a key of the wrong type
  // rejects it.
  Header h;
  if (!optional(text(o, "_intf", h.intf)) || !optional(text(o, "_oprn", h.oprn)) ||
      !optional(text(o, "_atom", h.atom)) || !optional(text(o, "_c", h.c)) || !optional(text(o, "_t", h.t)) ||
      !optional(integer(o, "Z", h.z)) || !optional(integer(o, "_code", h.code)) ||
      !optional(text(o, "_mesg", h.mesg)) || !optional(text(o, "_time", h.time)))
    return std::nullopt;
  return h;
}

}  // namespace

std::optional<Headers> deserialize_headers(const nlohmann::json& value) {
  // Order decides ambiguous objects: one with _requestID, Z and _code is a reply even if it also
  // has _c, _t and U; a notify header wins over a system one.
  if (!value.is_object()) return std::nullopt;
  if (auto r = read_response(value)) return Headers(std::move(*r));
  if (auto n = read_notify(value)) return Headers(PushHeaders(std::move(*n)));
  if (auto s = read_system(value)) return Headers(PushHeaders(std::move(*s)));
  if (auto h = read_other(value)) return Headers(std::move(*h));
  return std::nullopt;
}

}  // namespace vorel
