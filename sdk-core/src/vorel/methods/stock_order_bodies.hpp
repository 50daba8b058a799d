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

namespace vorel::methods::stock {

// The order's writer table, which is also its description: its rows in the log lines' text order, each
// with its wire key, its name in the text form and its place in the Python class's text. No price is
// sent as null; the session flag and the user's text only when set; the date is never sent.
inline constexpr methods::BodyField<Order> kOrderFields[] = {
    methods::member<&Order::oxtp>("_oxtp", "oxtp"),
    methods::member<&Order::market_type>("lino", "market_type").in_view(4),
    methods::member<&Order::sess>("sess"),
    methods::shown_only<&Order::date>("date"),
    methods::member<&Order::buy_sell>("losh", "buy_sell").in_view(0),
    methods::member<&Order::stock_no>("symb", "stock_no").in_view(1, "symbol"),
    methods::member<&Order::price_type>("txpt", "price_type").in_view(5),
    methods::member<&Order::price>("txpr", "price").or_null().in_view(2),
    methods::member<&Order::quantity>("txsh", "quantity").in_view(3),
    methods::member<&Order::time_in_force>("txcn", "time_in_force").in_view(6),
    methods::member<&Order::order_type>("txtr", "order_type").in_view(7),
    methods::member<&Order::user_def>("clor", "user_def").in_view(8),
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

}  // namespace vorel::methods::stock
