// What every enumeration shares: its class name and its member names in discriminant order. The
// discriminant of a member is its position in that list, so the binding converts by static_cast.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>

namespace vorel {

// Specialised once per enumeration with `name` and `members`.
template <class E>
struct EnumInfo;

template <class E>
concept Enumeration = std::is_enum_v<E> && requires {
  { EnumInfo<E>::name } -> std::convertible_to<std::string_view>;
  EnumInfo<E>::members;
};

template <Enumeration E>
constexpr std::size_t member_count() {
  return std::size(EnumInfo<E>::members);
}

// The member's declared name ("Buy", "UnDefined"); empty for a value outside the member list.
template <Enumeration E>
constexpr std::string_view member_name(E e) {
  auto i = static_cast<std::size_t>(static_cast<std::underlying_type_t<E>>(e));
  return i < member_count<E>() ? EnumInfo<E>::members[i] : std::string_view{};
}

template <Enumeration E>
constexpr std::string_view enum_name() {
  return EnumInfo<E>::name;
}

template <Enumeration E>
constexpr std::span<const std::string_view> member_names() {
  return EnumInfo<E>::members;
}

// The member of the given position, for values that come back from Python as integers.
template <Enumeration E>
constexpr bool is_member_value(long long v) {
  return v >= 0 && static_cast<unsigned long long>(v) < member_count<E>();
}

// The code of a member from a table indexed by member value (one entry per member); empty for a value
// outside the member list.
template <Enumeration E, std::size_t N>
constexpr std::string_view code_of(E v, const std::array<std::string_view, N>& codes) {
  static_assert(N == member_count<E>());
  auto i = static_cast<std::size_t>(v);
  return i < N ? codes[i] : std::string_view{};
}

}  // namespace vorel
