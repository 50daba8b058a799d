#include "vorel/methods/stock_order_bodies.hpp"

#include "vorel/models/utils/text_form.hpp"

namespace vorel::models::stock {

namespace {

template <class R>
void merge(const R& record, nlohmann::json& object) {
  nlohmann::json own;
  to_json(own, record);
  for (auto& [key, value] : own.items()) object[key] = value;
}

}  // namespace

void write_members(const Order& order, nlohmann::json& object) { merge(order, object); }
void write_members(const CancelOrderRequest& request, nlohmann::json& object) { merge(request, object); }
void write_members(const ModifyPrice& request, nlohmann::json& object) { merge(request, object); }
void write_members(const ModifyQuantity& request, nlohmann::json& object) { merge(request, object); }

std::string text_form(const Order& order) { return debug_text(order); }
std::string text_form(const CancelOrderRequest& r) {
  return text::OneLine("CancelOrderRequest")
      .text("txse", r.txse)
      .text("order_no", r.order_no)
      .text("date", r.date)
      .text("asty", r.asty)
      .text("stock_no", r.stock_no)
      .member("market_type", r.market_type)
      .member("oxtp", r.oxtp)
      .finish();
}
std::string text_form(const ModifyPrice& request) { return debug_text(request); }
std::string text_form(const ModifyQuantity& request) { return debug_text(request); }

}  // namespace vorel::models::stock
