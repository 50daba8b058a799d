// One source per enumeration: its class name, its member names in discriminant order and, where the
// gateway has them, its codes in both directions. The discriminant of a member is its position in the
// member list, so the binding converts by static_cast; the Python class, the request writers and the
// reply readers all read this one specialisation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace vorel {

// A reply code and the member it reads as.
template <class E>
struct ReplyCode {
  std::int64_t code;
  E member;
};

// Specialised once per enumeration with
//   name, members        the class name and the member names (string literals);
//   requests (optional)  the request code of each member before the sentinels, in member order; the
//                        sentinels UnSupported and UnDefined write their own names;
//   replies (optional)   the reply codes of the regular members; any other code reads as UnDefined,
//   unsupported          except these, which read as UnSupported (optional, only with replies).
template <class E>
struct EnumInfo;

template <class E>
concept Enumeration = std::is_enum_v<E> && requires {
  { EnumInfo<E>::name } -> std::convertible_to<std::string_view>;
  EnumInfo<E>::members;
};

template <class E>
concept WithRequestCodes = Enumeration<E> && requires {
  EnumInfo<E>::requests;
};

template <class E>
concept WithReplyCodes = Enumeration<E> && requires {
  EnumInfo<E>::replies;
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

// True when the list ends with UnSupported and UnDefined.
template <Enumeration E>
constexpr bool has_sentinels() {
  constexpr auto n = member_count<E>();
  return n >= 2 && EnumInfo<E>::members[n - 2] == "UnSupported" && EnumInfo<E>::members[n - 1] == "UnDefined";
}

// The request code of a member; a sentinel writes its own name; empty for a value outside the list.
template <WithRequestCodes E>
constexpr std::string_view request_code(E v) {
  static_assert(std::size(EnumInfo<E>::requests) == member_count<E>() - (has_sentinels<E>() ? 2 : 0),
                "one request code per member before the sentinels");
  auto i = static_cast<std::size_t>(static_cast<std::underlying_type_t<E>>(v));
  return i < std::size(EnumInfo<E>::requests) ? EnumInfo<E>::requests[i] : member_name(v);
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
