// Request bodies as data: a body is a table of fields, and one writer turns the table into the body's
// JSON members and its one-line text form `Name { field: value, ... }`.
//
// A field has a wire key, a text-form name, or both. The table lists fields in text-form order; the
// wire order does not matter (the object sorts its keys), except that a key written twice keeps the
// later value. Member types map by themselves: texts and integers as they are, enumerations as their
// request code on the wire and their member name in the text, optionals as absent (or null) / None or
// Some(...), lists of integers as arrays / [1, 2].
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/text.hpp"
#include "vorel/models/utils/record.hpp"
#include "vorel/types/enum_info.hpp"

namespace vorel::methods {

// What the wire gets for an absent optional member.
enum class WhenAbsent { LeftOut, Null };

template <class B>
struct BodyField {
  std::string_view key;   // wire key (a batch item's position is appended); empty: shown only
  std::string_view name;  // name in the text form; empty: sent only
  // The member's wire value; false when the member is absent.
  bool (*wire)(const B&, nlohmann::json&) = nullptr;
  std::string (*shown)(const B&) = nullptr;
  WhenAbsent absent = WhenAbsent::LeftOut;
  std::string_view fixed_wire;               // the value sent when there is no member (a text)
  std::string_view fixed_shown;              // the value shown when there is no member (as it is printed)
  bool fixed_quoted = false;                 // the fixed text is shown as a quoted text
  std::optional<std::int64_t> fixed_number;  // a fixed number, sent and shown as one
  // Members written straight into the object (a batch's items).
  void (*spread)(const B&, nlohmann::json&) = nullptr;
  // The member as the record texts print it, its place and name in the Python view of a body the user
  // builds (-1: not shown there; no name: the text form's).
  std::string (*value)(const B&, const rec::Style&) = nullptr;
  int view_place = -1;
  std::string_view view_name;

  constexpr BodyField or_null() const {
    BodyField f = *this;
    f.absent = WhenAbsent::Null;
    return f;
  }

  // The member shown at `place` in the Python view, under `python_name` when it differs.
  constexpr BodyField in_view(int place, std::string_view python_name = {}) const {
    BodyField f = *this;
    f.view_place = place;
    f.view_name = python_name;
    return f;
  }
};

namespace body_value {

inline nlohmann::json wire(const std::string& v) { return v; }
template <std::integral I>
nlohmann::json wire(I v) {
  return v;
}
template <Enumeration E>
nlohmann::json wire(E v) {
  return std::string(request_code(v));
}
inline nlohmann::json wire(const std::vector<std::int64_t>& v) { return v; }

inline std::string shown(const std::string& v) { return text::quoted(v); }
template <std::integral I>
std::string shown(I v) {
  return std::to_string(v);
}
template <Enumeration E>
std::string shown(E v) {
  return std::string(member_name(v));
}
inline std::string shown(const std::vector<std::int64_t>& v) {
  std::string out = "[";
  for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + std::to_string(v[i]);
  return out + "]";
}
template <class T>
std::string shown(const std::optional<T>& v) {
  return v ? "Some(" + shown(*v) + ")" : "None";
}

template <class P>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
  using Body = C;
};

template <class T>
inline constexpr bool kOptional = false;
template <class T>
inline constexpr bool kOptional<std::optional<T>> = true;

template <auto M>
using BodyOf = typename MemberOf<decltype(M)>::Body;

template <auto M>
bool wire_of(const BodyOf<M>& b, nlohmann::json& out) {
  const auto& v = b.*M;
  if constexpr (kOptional<std::remove_cvref_t<decltype(v)>>) {
    if (!v) return false;
    out = wire(*v);
  } else {
    out = wire(v);
  }
  return true;
}

// A member written through its own conversion (always present).
template <auto M, auto Convert>
bool converted_of(const BodyOf<M>& b, nlohmann::json& out) {
  out = Convert(b.*M);
  return true;
}

template <auto M>
std::string shown_of(const BodyOf<M>& b) {
  return shown(b.*M);
}

template <auto M>
std::string value_of(const BodyOf<M>& b, const rec::Style& s) {
  return rec::value_text(b.*M, s, false);
}

template <class B>
std::string masked(const B&) {
  return "\"***\"";
}

template <class B>
constexpr BodyField<B> field(std::string_view key, std::string_view name, bool (*wire)(const B&, nlohmann::json&),
                             std::string (*shown)(const B&)) {
  BodyField<B> f;
  f.key = key;
  f.name = name;
  f.wire = wire;
  f.shown = shown;
  return f;
}

}  // namespace body_value

// A member sent under `key` and shown under `name` (the key when no name is given).
template <auto M>
constexpr BodyField<body_value::BodyOf<M>> member(std::string_view key, std::string_view name = {}) {
  auto f = body_value::field<body_value::BodyOf<M>>(key, name.empty() ? key : name, &body_value::wire_of<M>,
                                                    &body_value::shown_of<M>);
  f.value = &body_value::value_of<M>;
  return f;
}

// A member sent only, through `Convert` (member value → JSON) instead of its type's own wire form.
template <auto M, auto Convert>
constexpr BodyField<body_value::BodyOf<M>> converted(std::string_view key) {
  return body_value::field<body_value::BodyOf<M>>(key, {}, &body_value::converted_of<M, Convert>, nullptr);
}

// A member only sent (the text form leaves it out).
template <auto M>
constexpr BodyField<body_value::BodyOf<M>> sent_only(std::string_view key) {
  return body_value::field<body_value::BodyOf<M>>(key, {}, &body_value::wire_of<M>, nullptr);
}

// A member only shown (never sent).
template <auto M>
constexpr BodyField<body_value::BodyOf<M>> shown_only(std::string_view name) {
  return body_value::field<body_value::BodyOf<M>>({}, name, nullptr, &body_value::shown_of<M>);
}

// A member whose value the text form shows as "***" (passwords, keys, signatures).
template <auto M>
constexpr BodyField<body_value::BodyOf<M>> secret(std::string_view key, std::string_view name) {
  return body_value::field<body_value::BodyOf<M>>(key, name, &body_value::wire_of<M>,
                                                  &body_value::masked<body_value::BodyOf<M>>);
}

// A fixed text sent under `key`; shown as `shown_value` under `name` when a name is given.
template <class B>
constexpr BodyField<B> fixed(std::string_view key, std::string_view value, std::string_view name = {},
                             std::string_view shown_value = {}) {
  BodyField<B> f = body_value::field<B>(key, name, nullptr, nullptr);
  f.fixed_wire = value;
  f.fixed_shown = shown_value;
  return f;
}

// A fixed code of the body, sent under `key` and shown under `name` (the key when no name is given) as
// a member of its kind would be: a quoted text, or a number.
template <class B>
constexpr BodyField<B> constant(std::string_view key, std::string_view text, std::string_view name = {}) {
  BodyField<B> f = fixed<B>(key, text, name.empty() ? key : name);
  f.fixed_quoted = true;
  return f;
}
template <class B>
constexpr BodyField<B> constant(std::string_view key, std::int64_t number, std::string_view name = {}) {
  BodyField<B> f = fixed<B>(key, {}, name.empty() ? key : name);
  f.fixed_number = number;
  return f;
}

// A value computed when the body is written (today's date); sent only.
template <class B>
constexpr BodyField<B> computed(std::string_view key, bool (*value)(const B&, nlohmann::json&)) {
  return body_value::field<B>(key, {}, value, nullptr);
}

template <class B>
struct BodyTable;

namespace body_value {

template <auto M, const auto* ItemTable>
void write_items(const BodyOf<M>& b, nlohmann::json& object) {
  const auto& items = b.*M;
  for (std::size_t i = 0; i < items.size(); ++i) ItemTable->write(items[i], object, std::to_string(i + 1));
}

}  // namespace body_value

// A batch's items: each item's members written by `ItemTable`, with the item's position counted from 1
// as key suffix (lino1, lino2, ..., lino12).
template <auto M, const auto* ItemTable>
constexpr BodyField<body_value::BodyOf<M>> items() {
  BodyField<body_value::BodyOf<M>> f;
  f.spread = &body_value::write_items<M, ItemTable>;
  return f;
}

// A body's name (for its text form) and its fields in text-form order.
template <class B>
struct BodyTable {
  std::string_view name;
  std::span<const BodyField<B>> fields;

  // Adds the body's members to `object`; `suffix` follows every key (a batch item's position).
  void write(const B& b, nlohmann::json& object, std::string_view suffix = {}) const {
    for (const auto& f : fields) {
      if (f.spread) f.spread(b, object);
      if (f.key.empty()) continue;
      nlohmann::json value;
      if (!f.wire) {
        value = f.fixed_number ? nlohmann::json(*f.fixed_number) : nlohmann::json(std::string(f.fixed_wire));
      } else if (!f.wire(b, value)) {
        if (f.absent == WhenAbsent::LeftOut) continue;
        value = nullptr;
      }
      std::string key(f.key);
      key += suffix;
      object[key] = std::move(value);
    }
  }

  nlohmann::json json(const B& b) const {
    nlohmann::json object = nlohmann::json::object();
    write(b, object);
    return object;
  }

  std::string text(const B& b) const {
    std::string out(name);
    out += " { ";
    bool first = true;
    for (const auto& f : fields) {
      if (f.name.empty()) continue;
      if (!first) out += ", ";
      first = false;
      out += f.name;
      out += ": ";
      if (f.shown)
        out += f.shown(b);
      else if (f.fixed_number)
        out += std::to_string(*f.fixed_number);
      else
        out += f.fixed_quoted ? text::quoted(f.fixed_wire) : std::string(f.fixed_shown);
    }
    return out + " }";
  }

  // The members of the Python view in the record texts' layout (str/repr of a body the user builds).
  std::string record_text(const B& b, const rec::Style& s) const {
    std::vector<const BodyField<B>*> shown;
    for (const auto& f : fields)
      if (f.view_place >= 0 && f.value) shown.push_back(&f);
    std::sort(shown.begin(), shown.end(), [](auto* x, auto* y) { return x->view_place < y->view_place; });
    auto each = [&](auto& t) {
      for (const auto* f : shown) t.raw(f->view_name.empty() ? f->name : f->view_name, f->value(b, s));
    };
    if (s.single_line) {
      text::OneLine t(name);
      each(t);
      return t.finish();
    }
    text::MultiLine t(name);
    each(t);
    return std::move(t).finish();
  }
};

// The same fields with the one sent under `key` shown only (a batch item leaves its own "_oxtp" out).
template <class B, std::size_t N>
constexpr std::array<BodyField<B>, N> not_sending(const BodyField<B> (&fields)[N], std::string_view key) {
  std::array<BodyField<B>, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    out[i] = fields[i];
    if (out[i].key == key) out[i].key = {};
  }
  return out;
}

// The same fields with the one sent under `key` replaced by `row`.
template <class B, std::size_t N>
constexpr std::array<BodyField<B>, N> replacing(std::array<BodyField<B>, N> fields, std::string_view key,
                                                BodyField<B> row) {
  for (auto& f : fields)
    if (f.key == key) f = row;
  return fields;
}

// "[item, item]" of the items' text forms.
template <class T, class F>
std::string items_text(const std::vector<T>& items, F&& one) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += one(items[i]);
  }
  return out + "]";
}

}  // namespace vorel::methods
