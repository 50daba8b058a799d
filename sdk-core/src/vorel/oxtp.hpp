// The kind of request operation, written under "_oxtp".
#pragma once

#include <cstdint>
#include <string_view>

namespace vorel {

enum class Oxtp : std::uint8_t {
  NewOrder,
  ModifyPrice,
  ModifyQuantity,
  CancelOrder,
  BatchOrderList,
  BatchOrderDetail,
  EstimateMargin,
  UnSupported,
  UnDefined,
};

// The wire code; the two sentinels write their own names.
std::string_view oxtp_code(Oxtp o);
std::string_view oxtp_name(Oxtp o);

}  // namespace vorel
