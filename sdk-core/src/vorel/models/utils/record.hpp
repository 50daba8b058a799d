// Records described once. Next to a public record, in its namespace, one `description` names the record
// and lists its members in text order, each with its text (and Python) name and, when it is read straight
// from the wire, its wire key. From that one list come both text forms (`record_text`), the JSON reader
// (`wire::read_record<R>`, object and array form) and the binding's class (names, getters, setters, text):
//
//   constexpr auto description(wire::Tag<FilledData>) {
//     using R = FilledData;
//     using rec::member;
//     return rec::describe<R>("FilledData",
//         member<&R::date>("date", "date"),                          // text name, wire key
//         member<&R::branch_no, number_to_text>("branch_no", "comp"), // an explicit field reader
//         member<&R::account>("account", "sett").at(1),               // array position, where it differs
//         member<&R::odd>("odd"));                                    // printed, not read from the wire
//   }
//
// The array form takes the keyed members in text order unless `.at(i)` gives positions; `.read_as("X")`
// names the record "X" in decoding errors; `.kept_out_on_fault()` marks a nested optional part that a
// bad value leaves absent (with an Error line) instead of failing the record.
//
// Members that exist only on the wire sit in a small wire struct derived from the public record, with
// `using Public = R;` and a `finish()` that holds the real rules (derived market type, status, dates).
// Its table lists only those members, each at its array place when it lies among the public ones:
//
//   return rec::wire_table<OrderResult, W>("OrderResultHidden", wire::field<&W::domn>("domn").at(1),
//                                          wire::field<&W::txec>("txec").at(32));
//
// The public members fill the other places in text order (`.at(i)` where one comes later on the wire);
// a wire member without a place follows them. Members read as a group of their own, after the keyed
// ones, are marked `.grouped()` and read through `group_table`.
// `wire::read_finished<W>(json)` reads one and returns the finished public record.
//
// Text forms: `record_text(r, Style)`. `block_text` is the multi-line form (str/repr of the Python
// classes; optionals bare unless the description is `.wrapped()`); `line_text` the one-line form of
// the log lines, present optionals in Some(..), nested records and lists on the same line.
//
// Reply readers are data: see reply_reader.hpp.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "vorel/models/utils/json_reader.hpp"
#include "vorel/models/utils/text_form.hpp"
#include "vorel/types/enum_info.hpp"

namespace vorel::rec {

using wire::Json;
using wire::Presence;

// How optionals print: bare (66, "x", Buy) or wrapped (Some(66.0)).
enum class Optionals { Bare, Wrapped };

struct Style {
  bool single_line = false;
  Optionals optionals = Optionals::Bare;
  bool own_style = true;  // each record prints its optionals as its description says (not in log lines)
};

template <auto M>
struct MemberTraits;
template <class C, class T, T C::*M>
struct MemberTraits<M> {
  using Record = C;
  using Type = T;
};

template <class T>
inline constexpr bool kIsOptional = wire::kIsOptional<T>;

// One member of a description: where it is in the record, its text name, its wire key ("" when it is not
// read from the wire), its presence on the wire, and its array position (-1: its place in text order).
template <auto M, auto Reader>
struct Member {
  using Record = typename MemberTraits<M>::Record;
  using Type = typename MemberTraits<M>::Type;
  static constexpr auto pointer = M;
  static constexpr auto reader = Reader;

  std::string_view name;
  std::string_view key;
  Presence presence;
  int position = -1;
  bool optional_part = false;
  bool in_group = false;

  constexpr Member at(int array_position) const {
    Member m = *this;
    m.position = array_position;
    return m;
  }

  // A nested optional part that does not sink its record: a value that cannot be read leaves it
  // absent and writes an Error line naming it.
  constexpr Member kept_out_on_fault() const {
    Member m = *this;
    m.optional_part = true;
    return m;
  }

  // A member whose key lies in a group of its own, read after the record's keyed members (see
  // group_table).
  constexpr Member grouped() const {
    Member m = *this;
    m.in_group = true;
    return m;
  }
};

// Whether the JSON reader layer has a reader for T (members that are never read need none).
template <class T>
inline constexpr bool kReadable = requires {
  &wire::Read<T>::read;
};
template <class T>
inline constexpr bool kReadable<std::optional<T>> = kReadable<T>;
template <class T>
inline constexpr bool kReadable<std::vector<T>> = kReadable<T>;

template <class T>
constexpr auto default_reader() {
  if constexpr (kReadable<T>)
    return &wire::Read<T>::read;
  else
    return nullptr;
}

template <auto M, auto Reader = default_reader<typename MemberTraits<M>::Type>()>
constexpr Member<M, Reader> member(std::string_view name, std::string_view key = {},
                                   Presence presence = kIsOptional<typename MemberTraits<M>::Type>
                                                           ? Presence::Optional
                                                           : Presence::Required) {
  return {name, key, presence};
}

template <class R, class... Ms>
struct Description {
  std::string_view name;
  std::tuple<Ms...> members;
  Optionals optionals = Optionals::Bare;  // how the multi-line form prints optionals
  std::string_view wire_name = {};        // the name in decoding errors, when it is not `name`
  std::string_view lead = {};             // a member shown before the others (a view's own order)

  // The same description with optionals printed Some(..) in the multi-line form too.
  constexpr Description wrapped() const {
    Description d = *this;
    d.optionals = Optionals::Wrapped;
    return d;
  }

  // A view of the same record that shows the member `first` before the others.
  constexpr Description led_by(std::string_view first) const {
    Description d = *this;
    d.lead = first;
    return d;
  }

  // The same description under another name in decoding errors.
  constexpr Description read_as(std::string_view wire) const {
    Description d = *this;
    d.wire_name = wire;
    return d;
  }
};

template <class R, class... Ms>
constexpr Description<R, Ms...> describe(std::string_view name, Ms... members) {
  return {name, {members...}};
}

template <class R>
concept Described = requires {
  description(wire::Tag<R>{});
};

template <Described R>
constexpr auto description_of() {
  return description(wire::Tag<R>{});
}

// ---- text forms -------------------------------------------------------------------------------------

template <Described R>
std::string record_text(const R& r, Style s);

template <class T>
struct Text;  // value_text for one kind of value

template <class T>
std::string value_text(const T& v, const Style& s, bool bare) {
  return Text<T>::form(v, s, bare);
}

template <>
struct Text<std::string> {
  static std::string form(const std::string& v, const Style&, bool) { return text::quoted(v); }
};
template <std::integral I>
requires(!std::same_as<I, bool>) struct Text<I> {
  static std::string form(I v, const Style&, bool) { return std::to_string(v); }
};
template <>
struct Text<double> {
  static std::string form(double v, const Style&, bool bare) {
    return bare ? text::float_short(v) : text::float_general(v);
  }
};
template <>
struct Text<bool> {
  static std::string form(bool v, const Style&, bool bare) {
    return bare ? (v ? "True" : "False") : (v ? "true" : "false");
  }
};
template <Enumeration E>
struct Text<E> {
  static std::string form(E v, const Style&, bool) { return std::string(member_name(v)); }
};
template <class T>
struct Text<std::optional<T>> {
  static std::string form(const std::optional<T>& v, const Style& s, bool) {
    if (!v) return "None";
    if (s.optionals == Optionals::Bare) return value_text(*v, s, true);
    std::string inner = value_text(*v, s, false);
    if (s.single_line) return "Some(" + inner + ")";
    return text::block("Some(", {std::move(inner)}, ")");
  }
};
template <class T>
struct Text<std::vector<T>> {
  static std::string form(const std::vector<T>& v, const Style& s, bool) {
    std::vector<std::string> rows;
    rows.reserve(v.size());
    for (const T& item : v) rows.push_back(value_text(item, s, false));
    if (!s.single_line) return text::list_text(rows);
    std::string out = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i > 0) out += ", ";
      out += rows[i];
    }
    return out + "]";
  }
};
template <Described R>
struct Text<R> {
  static std::string form(const R& v, Style s, bool bare) {
    s.single_line = s.single_line || bare;
    return record_text(v, s);
  }
};

template <class T>
concept Printable = requires(const T& v, const Style& s) {
  Text<T>::form(v, s, false);
};

// Calls `f` with every named member in shown order: the lead first, then the others in text order.
template <class D, class F>
constexpr void for_each_shown(const D& d, F&& f) {
  auto lead = [&](const auto& m) {
    if (!m.name.empty() && m.name == d.lead) f(m);
  };
  auto rest = [&](const auto& m) {
    if (!m.name.empty() && m.name != d.lead) f(m);
  };
  std::apply([&](const auto&... m) { (lead(m), ...); }, d.members);
  std::apply([&](const auto&... m) { (rest(m), ...); }, d.members);
}

// The text of a record through description `d`: its name, then every named member in shown order.
template <class D, class R>
std::string described_text(const D& d, const R& r, Style s) {
  if (s.own_style) s.optionals = d.optionals;
  auto each = [&](auto& t) {
    for_each_shown(d, [&](const auto& m) {
      using M = std::remove_cvref_t<decltype(m)>;
      t.raw(m.name, value_text(r.*M::pointer, s, false));
    });
  };
  if (s.single_line) {
    text::OneLine t(d.name);
    each(t);
    return t.finish();
  }
  text::MultiLine t(d.name);
  each(t);
  return std::move(t).finish();
}

// The record's text through its own description.
template <Described R>
std::string record_text(const R& r, Style s) {
  static constexpr auto d = description_of<R>();
  return described_text(d, r, s);
}

// The multi-line form (str/repr).
template <Described R>
std::string block_text(const R& r) {
  return record_text(r, Style{});
}

// The one-line form of the log lines: present optionals as Some(..).
template <Described R>
std::string line_text(const R& r) {
  return record_text(r, Style{true, Optionals::Wrapped, false});
}

// ---- the reader ---------------------------------------------------------------------------------------

namespace detail {

// The keyed members outside a group, or those in the group.
template <class... Ms>
constexpr std::size_t keyed_count(const std::tuple<Ms...>& ms, bool grouped = false) {
  return std::apply(
      [&](const auto&... m) { return (std::size_t{0} + ... + (!m.key.empty() && m.in_group == grouped ? 1u : 0u)); },
      ms);
}

template <class W, auto M, auto Reader>
Status read_member_in(const Json& v, W& r) {
  return Reader(v, r.*M);
}

template <class W, auto M>
void clear_member(W& r) {
  r.*M = {};
}

template <class W, class M>
constexpr wire::Field<W> wire_field(const M& m) {
  return {m.key, m.presence, &read_member_in<W, M::pointer, M::reader>,
          m.optional_part ? &clear_member<W, M::pointer> : nullptr};
}

}  // namespace detail

// The wire table of a wire struct W derived from the described record R, in array order: the members
// with a position (`.at(i)`, R's or W's own) at theirs, then R's other keyed members in text order and
// W's other own members filling the free places. A place given twice or out of range does not compile.
template <Described R, class W, class... Own>
constexpr auto wire_table(std::string_view name, Own... own) {
  constexpr std::size_t n = detail::keyed_count(description_of<R>().members) + sizeof...(Own);
  std::array<wire::Field<W>, n> fields{};
  std::array<bool, n> taken{};
  auto place = [&](std::size_t at, const wire::Field<W>& f) {
    if (at >= n || taken[at]) throw "a wire position given twice or out of range";
    fields[at] = f;
    taken[at] = true;
  };
  std::size_t next = 0;
  auto fill = [&](const wire::Field<W>& f) {
    while (taken[next]) ++next;
    place(next, f);
  };
  auto described = [&](bool positioned) {
    auto one = [&](const auto& m) {
      using M = std::remove_cvref_t<decltype(m)>;
      // Tested by type: GCC cannot fold a function pointer's comparison with null under UBSan.
      if constexpr (!std::is_null_pointer_v<std::remove_cv_t<decltype(M::reader)>>) {
        if (m.key.empty() || m.in_group || (m.position >= 0) != positioned) return;
        wire::Field<W> f = detail::wire_field<W>(m);
        if (positioned)
          place(static_cast<std::size_t>(m.position), f);
        else
          fill(f);
      }
    };
    std::apply([&](const auto&... m) { (one(m), ...); }, description_of<R>().members);
  };
  ((own.position >= 0 ? place(static_cast<std::size_t>(own.position), own) : void()), ...);
  described(true);
  described(false);
  ((own.position < 0 ? fill(own) : void()), ...);
  for (auto& f : fields) f.position = -1;
  return wire::RecordSpec<W, n>{name, fields};
}

// The table of the members marked `.grouped()`, in text order, under the group's own name: the group
// entry of a wire struct W reads them (wire::group<W, &fn>() with fn returning this table).
template <Described R, class W>
constexpr auto group_table(std::string_view name) {
  constexpr std::size_t n = detail::keyed_count(description_of<R>().members, true);
  std::array<wire::Field<W>, n> fields{};
  std::size_t i = 0;
  auto one = [&](const auto& m) {
    using M = std::remove_cvref_t<decltype(m)>;
    if constexpr (!std::is_null_pointer_v<std::remove_cv_t<decltype(M::reader)>>)
      if (!m.key.empty() && m.in_group) fields[i++] = detail::wire_field<W>(m);
  };
  std::apply([&](const auto&... m) { (one(m), ...); }, description_of<R>().members);
  return wire::RecordSpec<W, n>{name, fields};
}

// The wire table of a described record alone. W: the record the table fills, R itself or a wire struct
// derived from it.
template <Described R, class W = R>
constexpr auto wire_spec() {
  constexpr auto d = description_of<R>();
  return wire_table<R, W>(d.wire_name.empty() ? d.name : d.wire_name);
}

}  // namespace vorel::rec

namespace vorel::wire {

// A described record reads through its description unless it has a hand table of its own.
template <rec::Described R>
constexpr auto wire_record(Tag<R>) {
  return rec::wire_spec<R>();
}

// Reads a wire struct W (derived from its public record) and applies its rules; the error is the
// decoding text.
template <class W>
auto read_finished(const Json& v) -> Result<typename W::Public> {
  auto w = read_record<W>(v);
  if (!w) return std::move(w).error();
  w->finish();
  return typename W::Public(std::move(static_cast<typename W::Public&>(w.value())));
}

}  // namespace vorel::wire
