// The envelope's hooks for the single stock order requests: their wire members are written from tables
// here; the order and change records keep their own text forms.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "vorel/methods/stock_cancel_order.hpp"
#include "vorel/methods/stock_modify_price.hpp"
#include "vorel/methods/stock_modify_quantity.hpp"
#include "vorel/methods/stock_order.hpp"

namespace vorel::models::stock {

void write_members(const Order& order, nlohmann::json& object);
void write_members(const CancelOrderRequest& request, nlohmann::json& object);
void write_members(const ModifyPrice& request, nlohmann::json& object);
void write_members(const ModifyQuantity& request, nlohmann::json& object);

std::string text_form(const Order& order);
std::string text_form(const CancelOrderRequest& request);
std::string text_form(const ModifyPrice& request);
std::string text_form(const ModifyQuantity& request);

}  // namespace vorel::models::stock
