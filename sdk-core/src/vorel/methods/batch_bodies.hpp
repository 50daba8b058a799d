// Batch request bodies: a few fixed members, then one group of members per item whose keys carry the
// item's position counted from 1 (lino1, lino2, ..., lino30). Sent signed through "BatXBFTXOrd".
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "util/error.hpp"
#include "vorel/methods/stock_modify_price.hpp"
#include "vorel/methods/stock_modify_quantity.hpp"
#include "vorel/methods/stock_order.hpp"
#include "vorel/models/stock/order_result.hpp"

namespace vorel::methods {

struct BatchPlaceOrders {
  std::vector<methods::stock::Order> orders;
};
struct BatchCancelOrders {
  std::vector<models::stock::OrderResult> orders;
};
struct BatchModifyQuantity {
  std::vector<methods::stock::ModifyQuantity> orders;
};
struct BatchModifyPrice {
  std::vector<methods::stock::ModifyPrice> orders;
};

// The price-change body refuses an item with neither a new price nor a new price type, so that the
// writer itself can never fail.
Result<BatchModifyPrice> make_batch_modify_price(std::vector<methods::stock::ModifyPrice> orders);

void write_members(const BatchPlaceOrders& b, nlohmann::json& o);
void write_members(const BatchCancelOrders& b, nlohmann::json& o);
void write_members(const BatchModifyQuantity& b, nlohmann::json& o);
void write_members(const BatchModifyPrice& b, nlohmann::json& o);

// "[item, item]" of the items' one-line debug forms.
std::string text_form(const BatchPlaceOrders& b);
std::string text_form(const BatchCancelOrders& b);
std::string text_form(const BatchModifyQuantity& b);
std::string text_form(const BatchModifyPrice& b);

}  // namespace vorel::methods
