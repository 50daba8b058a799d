// The one JSON reader layer: every wire record (reply body, list row, push body) is decoded through it,
// so every decoding error has the same exact text ("invalid type: string \"x\", expected i32",
// "missing field `date`", "invalid length 4, expected struct TAStatus with 6 elements", ...).
//
// A record is read from a JSON object by wire key or from a JSON array by position. Object form: the
// members are visited in byte order of their keys (nlohmann keeps them sorted), unknown keys are
// skipped, the first value its reader refuses ends the read; then the first required field missing,
// in declaration order, fails with "missing field `key`". Array form: element i goes to field i; an
// array that ends early fails with "invalid length N, expected struct Name with M elements" unless the
// remaining fields are defaulted; leftovers fail with "invalid length N, expected fewer elements in
// array". Any other JSON type fails with "invalid type: ..., expected struct Name".
//
// Declaring a record: next to the struct, in its namespace, define `wire_record` for its tag. The
// field order is the declaration order (= the array order):
//
//   struct BatchResult {
//     std::int32_t oxtp = 0;
//     std::string date, comp, sett, txse;
//     std::optional<BSAction> side;     // optional member: absent or null reads as no value
//   };
//   constexpr auto wire_record(vorel::wire::Tag<BatchResult>) {
//     using vorel::wire::field;
//     return vorel::wire::record<BatchResult>("BatchResult",
//         field<&BatchResult::oxtp>("_oxtp"),                      // reader chosen from the type: i32
//         field<&BatchResult::date>("date"),                       // text: "a string"
//         field<&BatchResult::comp, number_to_text>("comp"),       // an explicit field reader
//         field<&BatchResult::sett>("sett"),
//         field<&BatchResult::txse>("txse"),
//         field<&BatchResult::side, parse_opt_bs_action>("losh"),
//         field<&BatchResult::details, read_details>("XBFTXSTTS", vorel::wire::Presence::Defaulted));
//   }
//
// then `vorel::wire::read_record<BatchResult>(json)` gives `Result<BatchResult>` whose error is
// `Error::json(text)`, `read_value<std::vector<BatchResult>>(array)` a list with the same kind of error,
// and `read_rows<BatchResult>(array)` a list or a ResponseParseError.
//
// Readers chosen from the member type: std::string (JSON string), std::int8_t..std::int64_t and
// std::uint8_t..std::uint64_t (a JSON integer within range), double (any JSON number), bool,
// nlohmann::json (the value as it is, null included), std::optional<T> (null gives no value, else T's
// reader), std::vector<T> (a JSON array of T, "a sequence"), and any type with a `wire_record`.
// An explicit reader is any function `vorel::Status f(const nlohmann::json&, T&)` for the member type T.
// It receives null as well; optional readers such as parse_opt_tenths turn it into no value themselves.
//
// Presence: a std::optional member is Optional (a missing key gives no value; the array element must
// still be there), anything else Required (a missing key fails). Defaulted fields keep the member's
// initial value when the key is missing or the array has ended before them.
//
// Also in a table: `group<R, &spec_fn>()`, `flat_base<R, B>()` and `flat_member<R, &R::m>()` read
// members whose keys lie flat in the record's own object, group by group after the keyed members, so a
// row with faults in several groups reports the first group's (object form only). A Field with
// `leave_absent` set is a nested optional part: a value it cannot read clears the member and writes an
// Error line naming it, and the record is kept.
//
// Records described once (their text forms and Python classes too) are in record.hpp.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "vorel/errors/domain_errors.hpp"

namespace vorel::wire {

using Json = nlohmann::json;

// The JSON reader's description of a refused value: null, boolean `true`, integer `5`,
// floating point `1.5`, string "x", sequence, map.
std::string describe(const Json& v);

// The error texts, as Error::json values.
Error invalid_type(const Json& found, std::string_view expected);
Error invalid_value(std::string_view found, std::string_view expected);
Error invalid_length(std::size_t n, std::string_view expected);
Error missing_field(std::string_view key);

// Plain readers.
Status read_string(const Json& v, std::string& out);
Status read_bool(const Json& v, bool& out);
Status read_f64(const Json& v, double& out);
Status read_raw(const Json& v, Json& out);
Status read_i64(const Json& v, std::int64_t& out);

// Short names of the integer kinds, as the messages spell them.
template <std::integral T>
constexpr std::string_view integer_kind_name() {
  constexpr bool s = std::is_signed_v<T>;
  switch (sizeof(T)) {
    case 1: return s ? "i8" : "u8";
    case 2: return s ? "i16" : "u16";
    case 4: return s ? "i32" : "u32";
    default: return s ? "i64" : "u64";
  }
}

namespace detail {
Status integer_out_of_range(const Json& v, std::string_view kind);
}

// A JSON integer that fits T; floats are refused as a wrong type, integers out of range as a wrong value.
template <std::integral T>
requires(!std::same_as<T, bool>) Status read_integer(const Json& v, T& out) {
  constexpr auto kind = integer_kind_name<T>();
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return detail::integer_out_of_range(v, kind);
    out = static_cast<T>(u);
    return {};
  }
  if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    if constexpr (std::is_signed_v<T>) {
      if (i < std::numeric_limits<T>::min() || i > std::numeric_limits<T>::max())
        return detail::integer_out_of_range(v, kind);
    } else {
      if (i < 0 || static_cast<std::uint64_t>(i) > std::numeric_limits<T>::max())
        return detail::integer_out_of_range(v, kind);
    }
    out = static_cast<T>(i);
    return {};
  }
  return invalid_type(v, kind);
}

enum class Presence { Required, Optional, Defaulted };

template <class R>
struct Tag {};

template <class R>
struct Field {
  std::string_view key;
  Presence presence;
  Status (*read)(const Json&, R&);
  // Set for a nested optional part that must not sink its record: a value it cannot read leaves the
  // member cleared by this function and writes an Error line naming the member.
  void (*leave_absent)(R&) = nullptr;
  // Set for a group of members that lie flat in the record's own object (no key of its own): `read`
  // then gets the whole object, after the keyed members.
  bool flat = false;
  // The array position of a wire struct's own member among its public record's (rec::wire_table); -1:
  // the next free place.
  int position = -1;

  constexpr Field at(int array_position) const {
    Field f = *this;
    f.position = array_position;
    return f;
  }
};

template <class R, std::size_t N>
struct RecordSpec {
  std::string_view name;
  std::array<Field<R>, N> fields;
};

// The Error line of a nested part left out, and the target it goes to.
void log_part_left_out(std::string_view record, std::string_view key, const Error& fault);

template <class R, class... F>
constexpr RecordSpec<R, sizeof...(F)> record(std::string_view name, F... fields) {
  return {name, {fields...}};
}

template <class R>
concept WireRecord = requires {
  wire_record(Tag<R>{});
};

template <class T>
struct Read;  // the reader chosen from a member type

template <>
struct Read<std::string> {
  static Status read(const Json& v, std::string& out) { return read_string(v, out); }
};
template <>
struct Read<bool> {
  static Status read(const Json& v, bool& out) { return read_bool(v, out); }
};
template <>
struct Read<double> {
  static Status read(const Json& v, double& out) { return read_f64(v, out); }
};
template <>
struct Read<Json> {
  static Status read(const Json& v, Json& out) { return read_raw(v, out); }
};
template <std::integral T>
requires(!std::same_as<T, bool>) struct Read<T> {
  static Status read(const Json& v, T& out) { return read_integer(v, out); }
};
template <class T>
struct Read<std::optional<T>> {
  static Status read(const Json& v, std::optional<T>& out) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    T value{};
    if (auto s = Read<T>::read(v, value); !s) return s;
    out = std::move(value);
    return {};
  }
};

template <WireRecord R>
Status read_into(const Json& v, R& out);

template <WireRecord R>
struct Read<R> {
  static Status read(const Json& v, R& out) { return read_into(v, out); }
};

template <class T>
struct Read<std::vector<T>> {
  static Status read(const Json& v, std::vector<T>& out) {
    if (!v.is_array()) return invalid_type(v, "a sequence");
    std::vector<T> items;
    items.reserve(v.size());
    for (const auto& e : v) {
      T item{};
      if (auto s = Read<T>::read(e, item); !s) return s;
      items.push_back(std::move(item));
    }
    out = std::move(items);
    return {};
  }
};

template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
  using record = C;
  using type = T;
};

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

namespace detail {
template <auto Member, auto Reader>
Status read_member(const Json& v, typename MemberOf<decltype(Member)>::record& r) {
  return Reader(v, r.*Member);
}
}  // namespace detail

// One entry of a record table: the wire key, the member it fills and the reader (chosen from the member
// type unless given).
template <auto Member, auto Reader = &Read<typename MemberOf<decltype(Member)>::type>::read>
constexpr Field<typename MemberOf<decltype(Member)>::record> field(
    std::string_view key, Presence presence = kIsOptional<typename MemberOf<decltype(Member)>::type>
                                                  ? Presence::Optional
                                                  : Presence::Required) {
  return {key, presence, &detail::read_member<Member, Reader>};
}

namespace detail {
std::string struct_expectation(std::string_view name);
std::string array_expectation(std::string_view name, std::size_t count);
}  // namespace detail

namespace detail {
template <class R>
Status read_field(std::string_view record, const Field<R>& f, const Json& v, R& out) {
  auto s = f.read(v, out);
  if (s || !f.leave_absent) return s;
  f.leave_absent(out);
  log_part_left_out(record, f.key, s.error());
  return {};
}
}  // namespace detail

// The keyed fields of a table in byte order of their keys (fields with the same key in table order), so
// that an object's members, which come sorted too, meet their fields in one walk of both.
template <std::size_t N>
struct KeyOrder {
  std::array<std::size_t, N> index{};
  std::size_t count = 0;
};

template <class R, std::size_t N>
constexpr KeyOrder<N> key_order(const RecordSpec<R, N>& spec) {
  KeyOrder<N> order;
  for (std::size_t i = 0; i < N; ++i) {
    if (spec.fields[i].flat) continue;
    std::size_t at = order.count++;
    for (; at > 0 && spec.fields[order.index[at - 1]].key > spec.fields[i].key; --at)
      order.index[at] = order.index[at - 1];
    order.index[at] = i;
  }
  return order;
}

// Reads `v` into `out` by `spec` (object or array form, as described at the top); `order` is
// key_order(spec).
template <class R, std::size_t N>
Status read_with(const RecordSpec<R, N>& spec, const KeyOrder<N>& order, const Json& v, R& out) {
  constexpr std::size_t n = N;
  if (v.is_object()) {
    std::array<bool, n> seen{};
    // A key of the object matches the first field with that key; the others with it are never read.
    std::size_t next = 0;
    for (const auto& [key, value] : v.template get_ref<const Json::object_t&>()) {
      const std::string_view k = key;
      while (next < order.count && spec.fields[order.index[next]].key < k) ++next;
      if (next == order.count) break;
      const std::size_t i = order.index[next];
      if (spec.fields[i].key != k) continue;
      seen[i] = true;
      if (auto s = detail::read_field(spec.name, spec.fields[i], value, out); !s) return s;
    }
    for (std::size_t i = 0; i < n; ++i)
      if (!spec.fields[i].flat && !seen[i] && spec.fields[i].presence == Presence::Required)
        return missing_field(spec.fields[i].key);
    for (std::size_t i = 0; i < n; ++i)
      if (spec.fields[i].flat)
        if (auto s = spec.fields[i].read(v, out); !s) return s;
    return {};
  }
  // Flat groups need the record's own object: a table with one has no array form.
  bool has_groups = false;
  for (const auto& f : spec.fields) has_groups = has_groups || f.flat;
  if (v.is_array() && !has_groups) {
    for (std::size_t i = 0; i < n; ++i) {
      if (i >= v.size()) {
        if (spec.fields[i].presence == Presence::Defaulted) continue;
        return invalid_length(i, detail::array_expectation(spec.name, n));
      }
      if (auto s = detail::read_field(spec.name, spec.fields[i], v[i], out); !s) return s;
    }
    if (v.size() > n) return invalid_length(v.size(), "fewer elements in array");
    return {};
  }
  return invalid_type(v, detail::struct_expectation(spec.name));
}

template <class R, std::size_t N>
Status read_with(const RecordSpec<R, N>& spec, const Json& v, R& out) {
  return read_with(spec, key_order(spec), v, out);
}

template <WireRecord R>
Status read_into(const Json& v, R& out) {
  static constexpr auto spec = wire_record(Tag<R>{});
  static constexpr auto order = key_order(spec);
  return read_with(spec, order, v, out);
}

// A group of members read from the record's own object by the table that `Spec()` returns (its name
// is the expectation text of its faults).
template <class R, auto Spec>
Status read_group(const Json& v, R& out) {
  static constexpr auto spec = Spec();
  static constexpr auto order = key_order(spec);
  return read_with(spec, order, v, out);
}

// An entry for a flat group: object form only (records with groups are read from objects).
template <class R, auto Spec>
constexpr Field<R> group() {
  return {{}, Presence::Defaulted, &read_group<R, Spec>, nullptr, true};
}

namespace detail {
template <class R, class B>
Status read_base(const Json& v, R& out) {
  return Read<B>::read(v, static_cast<B&>(out));
}
template <class R, auto M>
Status read_flat_member(const Json& v, R& out) {
  return Read<typename MemberOf<decltype(M)>::type>::read(v, out.*M);
}
}  // namespace detail

// A flat group made of the keyed members of the record R derives from, read by B's own table.
template <class R, class B>
constexpr Field<R> flat_base() {
  return {{}, Presence::Defaulted, &detail::read_base<R, B>, nullptr, true};
}

// A member record whose keys lie flat in the record's own object.
template <class R, auto M>
constexpr Field<R> flat_member() {
  return {{}, Presence::Defaulted, &detail::read_flat_member<R, M>, nullptr, true};
}

// Reads any value the layer has a reader for (a record, a list of records, an optional, a plain type);
// the error is the plain decoding text. On failure nothing of it is kept.
template <class T>
Result<T> read_value(const Json& v) {
  T out{};
  if (auto s = Read<T>::read(v, out); !s) return std::move(s).error();
  return out;
}

template <WireRecord R>
Result<R> read_record(const Json& v) {
  return read_value<R>(v);
}

// Reads a JSON array element by element with `one` (JSON value -> Result<T>), in order; a value that
// is not an array, or the first element that fails, is the result.
template <class T, class F>
Result<std::vector<T>> read_each(const Json& v, F&& one) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  std::vector<T> out;
  out.reserve(v.size());
  for (const auto& element : v) {
    auto r = one(element);
    if (!r) return std::move(r).error();
    out.push_back(std::move(r.value()));
  }
  return out;
}

// Reads a JSON array of records, each from its own element, in order. The first row that cannot be read
// fails the whole list with ResponseParseError carrying that row's text and no call identifier.
template <WireRecord R>
Result<std::vector<R>> read_rows(const Json& rows) {
  std::vector<R> out;
  if (auto s = Read<std::vector<R>>::read(rows, out); !s) return SdkError::parse_error(s.error().text(), std::nullopt);
  return out;
}

}  // namespace vorel::wire
