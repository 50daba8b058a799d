// Bodies of the futures/options batch changes: cancellations, lot changes and price changes, one signed
// call for the whole list. Each item's members carry its position as a key suffix (lino1, txse1, ...);
// the batch writes today's local date.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "util/error.hpp"
#include "vorel/methods/futopt_modify.hpp"
#include "vorel/models/futopt/order_result.hpp"

namespace vorel::methods::futopt {

struct FutOptBatchCancel {
  std::vector<models::futopt::FutOptOrderResult> orders;
};

struct FutOptBatchModifyLot {
  std::vector<methods::futopt::FutOptModifyLot> orders;
};

// Made only through `make_futopt_batch_modify_price`, so every item has something to change.
struct FutOptBatchModifyPrice {
  std::vector<methods::futopt::FutOptModifyPrice> orders;
};

// Refuses a list with an item that has neither a new price nor a new price type.
Result<FutOptBatchModifyPrice> make_futopt_batch_modify_price(std::vector<methods::futopt::FutOptModifyPrice> orders);

void write_members(const FutOptBatchCancel& b, nlohmann::json& o);
void write_members(const FutOptBatchModifyLot& b, nlohmann::json& o);
void write_members(const FutOptBatchModifyPrice& b, nlohmann::json& o);

std::string text_form(const FutOptBatchCancel& b);
std::string text_form(const FutOptBatchModifyLot& b);
std::string text_form(const FutOptBatchModifyPrice& b);

}  // namespace vorel::methods::futopt
