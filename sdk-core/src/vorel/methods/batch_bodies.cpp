#include "vorel/methods/batch_bodies.hpp"

#include "vorel/methods/batch_items.hpp"
#include "vorel/models/utils/text_form.hpp"
#include "vorel/vorel_sdk/stock/order_requests.hpp"

namespace vorel::methods {

namespace {

void write_change_fixed(nlohmann::json& o, const char* oxtp) {
  o["_oxtp"] = oxtp;
  o["domn"] = "1";
  o["sbdm"] = "0";
  o["sess"] = "0";
}

}  // namespace

Result<BatchModifyPrice> make_batch_modify_price(std::vector<models::stock::ModifyPrice> orders) {
  for (const auto& item : orders)
    if (!item.new_price && !item.new_price_type) return Error::message("modify price must use new_price");
  return BatchModifyPrice{std::move(orders)};
}

void write_members(const BatchPlaceOrders& b, nlohmann::json& o) {
  o["_oxtp"] = "10";
  std::size_t n = 0;
  for (const auto& order : b.orders) {
    ++n;
    o[item_key("lino", n)] = std::string(request_code(order.market_type));
    o[item_key("sess", n)] = order.sess.value_or("0");
    o[item_key("losh", n)] = std::string(request_code(order.buy_sell));
    o[item_key("symb", n)] = order.stock_no;
    o[item_key("txpt", n)] = std::string(request_code(order.price_type));
    o[item_key("txpr", n)] = order.price ? nlohmann::json(*order.price) : nlohmann::json(nullptr);
    o[item_key("txsh", n)] = order.quantity;
    o[item_key("txcn", n)] = std::string(request_code(order.time_in_force));
    o[item_key("txtr", n)] = std::string(request_code(order.order_type));
    if (order.user_def) o[item_key("clor", n)] = *order.user_def;
  }
}

void write_members(const BatchCancelOrders& b, nlohmann::json& o) {
  write_change_fixed(o, "30");
  std::size_t n = 0;
  for (const auto& r : b.orders) {
    ++n;
    o[item_key("txse", n)] = r.seq_no;
    o[item_key("lino", n)] = std::string(request_code(r.market_type));
  }
}

void write_members(const BatchModifyQuantity& b, nlohmann::json& o) {
  write_change_fixed(o, "20");
  std::size_t n = 0;
  for (const auto& r : b.orders) {
    ++n;
    o[item_key("txse", n)] = r.txse;
    o[item_key("ttva", n)] = r.new_quantity;
    o[item_key("lino", n)] = std::string(request_code(r.market_type));
  }
}

void write_members(const BatchModifyPrice& b, nlohmann::json& o) {
  write_change_fixed(o, "15");
  std::size_t n = 0;
  for (const auto& r : b.orders) {
    ++n;
    o[item_key("lino", n)] = std::string(request_code(r.market_type));
    o[item_key("txse", n)] = r.txse;
    if (r.new_price) o[item_key("ttra", n)] = *r.new_price;
    if (r.new_price_type) o[item_key("ttpt", n)] = std::string(request_code(*r.new_price_type));
  }
}

std::string text_form(const BatchPlaceOrders& b) {
  return items_text(b.orders, [](const auto& x) { return models::stock::debug_text(x); });
}
std::string text_form(const BatchCancelOrders& b) {
  return items_text(b.orders, [](const auto& x) { return stock::debug_text(x); });
}
std::string text_form(const BatchModifyQuantity& b) {
  return items_text(b.orders, [](const auto& x) { return models::stock::debug_text(x); });
}
std::string text_form(const BatchModifyPrice& b) {
  return items_text(b.orders, [](const auto& x) { return models::stock::debug_text(x); });
}

}  // namespace vorel::methods
