// The envelope's hooks for the single stock order requests: the records of the stock models write
// themselves into a fresh object, so their members are copied into the envelope's object here.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "vorel/models/stock/cancel_order.hpp"
#include "vorel/models/stock/modify_price.hpp"
#include "vorel/models/stock/modify_quantity.hpp"
#include "vorel/models/stock/order.hpp"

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
