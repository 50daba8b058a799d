#include "vorel/methods/futopt_batch_change_bodies.hpp"

#include <string>

#include "util/date.hpp"
#include "vorel/methods/batch_items.hpp"
#include "vorel/methods/futopt_order_bodies.hpp"

namespace vorel::methods::futopt {
namespace {

void write_batch_header(const char* oxtp, nlohmann::json& o) {
  o["_oxtp"] = oxtp;
  o["date"] = compact_date(today_local());
}

}  // namespace

Result<FutOptBatchModifyPrice> make_futopt_batch_modify_price(std::vector<models::futopt::FutOptModifyPrice> orders) {
  for (const auto& item : orders)
    if (!item.new_price && !item.new_price_type) return Error::message("modify price must use new_price");
  return FutOptBatchModifyPrice{std::move(orders)};
}

void write_members(const FutOptBatchCancel& b, nlohmann::json& o) {
  write_batch_header("30", o);
  for (std::size_t n = 1; n <= b.orders.size(); ++n) {
    const auto& item = b.orders[n - 1];
    o[item_key("lino", n)] = std::string(batch_change_market_text(item.market_type));
    o[item_key("comm", n)] = item.order_no ? nlohmann::json(*item.order_no) : nlohmann::json(nullptr);
  }
}

void write_members(const FutOptBatchModifyLot& b, nlohmann::json& o) {
  write_batch_header("20", o);
  for (std::size_t n = 1; n <= b.orders.size(); ++n) {
    const auto& item = b.orders[n - 1];
    o[item_key("lino", n)] = std::string(batch_change_market_text(item.market_type));
    o[item_key("txse", n)] = item.txse;
    o[item_key("ttva", n)] = item.new_quantity;
  }
}

void write_members(const FutOptBatchModifyPrice& b, nlohmann::json& o) {
  write_batch_header("15", o);
  for (std::size_t n = 1; n <= b.orders.size(); ++n) {
    const auto& item = b.orders[n - 1];
    o[item_key("lino", n)] = std::string(batch_change_market_text(item.market_type));
    o[item_key("txse", n)] = item.txse;
    if (item.new_price) o[item_key("ttra", n)] = *item.new_price;
    if (item.new_price_type) o[item_key("ttpt", n)] = std::string(request_code(*item.new_price_type));
  }
}

std::string text_form(const FutOptBatchCancel& b) {
  return items_text(b.orders, [](const auto& x) { return models::futopt::futopt_order_result_debug(x); });
}
std::string text_form(const FutOptBatchModifyLot& b) {
  return items_text(b.orders, [](const auto& x) { return models::futopt::debug_text(x); });
}
std::string text_form(const FutOptBatchModifyPrice& b) {
  return items_text(b.orders, [](const auto& x) { return models::futopt::debug_text(x); });
}

}  // namespace vorel::methods::futopt
