// The exchange's price-stabilisation notice: an order report whose "ttck" is "9090" had the rest of its
// quantity cancelled by the exchange, and carries this text as its message.
#pragma once

#include <string_view>

namespace vorel::models {

inline constexpr std::string_view kStabilisationText = "交易所穩定價格機制啟動，剩餘口數已取消";

constexpr bool is_price_stabilisation(std::string_view ttck) { return ttck == "9090"; }

}  // namespace vorel::models
