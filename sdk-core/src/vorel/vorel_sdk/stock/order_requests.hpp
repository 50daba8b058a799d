// The pure steps of the stock order operations: change requests made from an order result, the
// quantity rule of a quantity change and the batch size limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "util/error.hpp"
#include "vorel/methods/stock_cancel_order.hpp"
#include "vorel/methods/stock_modify_price.hpp"
#include "vorel/methods/stock_modify_quantity.hpp"
#include "vorel/models/stock/order_result.hpp"

namespace vorel::stock {

inline constexpr std::size_t kMaxBatchItems = 30;

// Each refuses an order result without a stock number (CanNotModifyError); to_modify_price also one
// without a price type.
Result<methods::stock::CancelOrderRequest> to_cancel_order(const models::stock::OrderResult& r);
Result<methods::stock::ModifyPrice> to_modify_price(const models::stock::OrderResult& r,
                                                    std::optional<std::string> price,
                                                    std::optional<PriceType> price_type);
Result<methods::stock::ModifyQuantity> to_modify_quantity(const models::stock::OrderResult& r, std::int64_t quantity);

// Odd boards at most 999; Emg below 1000 or whole lots; the rest whole lots. No lower or upper bound.
Status check_modify_quantity(MarketType market_type, std::int64_t quantity);

// BatchOrderLengthTooLong(30) for more than 30 items.
Status check_batch_length(std::size_t items);

// "5" for exactly "3d", "0" for every other range.
std::string settlement_period_code(const std::string& range);

// OrderResult { function_type: Some(0), date: "...", ... } for the entry lines of the order operations.
std::string debug_text(const models::stock::OrderResult& r);

}  // namespace vorel::stock
