// The envelope's hooks for the single stock order requests: their wire members are written from tables
// here; the order and change records keep their own text forms.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "vorel/methods/body_writer.hpp"
#include "vorel/methods/stock_cancel_order.hpp"
#include "vorel/methods/stock_modify_price.hpp"
#include "vorel/methods/stock_modify_quantity.hpp"
#include "vorel/methods/stock_order.hpp"

namespace vorel::models::stock {

// The order's writer table, which is also what the Python class shows: its named rows in the class's
// text order. No price is sent as null; the session flag and the user's text only when set.
inline constexpr methods::BodyField<Order> kOrderFields[] = {
    methods::member<&Order::buy_sell>("losh", "buy_sell"),
    methods::member<&Order::stock_no>("symb", "symbol"),
    methods::member<&Order::price>("txpr", "price").or_null(),
    methods::member<&Order::quantity>("txsh", "quantity"),
    methods::member<&Order::market_type>("lino", "market_type"),
    methods::member<&Order::price_type>("txpt", "price_type"),
    methods::member<&Order::time_in_force>("txcn", "time_in_force"),
    methods::member<&Order::order_type>("txtr", "order_type"),
    methods::member<&Order::user_def>("clor", "user_def"),
    methods::sent_only<&Order::oxtp>("_oxtp"),
    methods::sent_only<&Order::sess>("sess"),
};
inline constexpr methods::BodyTable<Order> kOrderBody{"Order", kOrderFields};

void write_members(const Order& order, nlohmann::json& object);
void write_members(const CancelOrderRequest& request, nlohmann::json& object);
void write_members(const ModifyPrice& request, nlohmann::json& object);
void write_members(const ModifyQuantity& request, nlohmann::json& object);

std::string text_form(const Order& order);
std::string text_form(const CancelOrderRequest& request);
std::string text_form(const ModifyPrice& request);
std::string text_form(const ModifyQuantity& request);

}  // namespace vorel::models::stock
