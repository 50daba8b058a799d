// Direction of a trailing-profit order.
#pragma once

#include <string_view>

#include "vorel/types/enum_info.hpp"

namespace vorel {

enum class Direction : int { Up, Down };

template <>
struct EnumInfo<Direction> {
  static constexpr std::string_view name = "Direction";
  static constexpr std::string_view members[] = {"Up", "Down"};
};

// Last field of the trailing condition string: stock "U"/"D", futures/options "UT"/"DT".
constexpr std::string_view stock_direction_code(Direction v) { return v == Direction::Up ? "U" : "D"; }
constexpr std::string_view futopt_direction_code(Direction v) { return v == Direction::Up ? "UT" : "DT"; }

}  // namespace vorel
