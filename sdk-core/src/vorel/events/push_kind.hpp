// The push kinds, listed once: the classification of an incoming text names them, the enumeration is
// made from this list, and push_routes.hpp checks at compile time that each kind in it has exactly one
// route, which names its callback slot.
#pragma once

#include <string_view>

namespace vorel {

#define VOREL_PUSH_KINDS(X) \
  X(OnOrder)                \
  X(OnOrderChanged)         \
  X(OnFilled)               \
  X(OnFutoptOrder)          \
  X(OnOrderFutoptChanged)   \
  X(OnFutoptFilled)

#define VOREL_PUSH_KIND_MEMBER(kind) kind,
enum class PushKind { VOREL_PUSH_KINDS(VOREL_PUSH_KIND_MEMBER) };
#undef VOREL_PUSH_KIND_MEMBER

std::string_view push_kind_name(PushKind kind);

}  // namespace vorel
