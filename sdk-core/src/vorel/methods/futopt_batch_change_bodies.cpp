/*
 * Writes the futures/options batch change bodies from field tables. Each batch writes a fixed
 * _oxtp code, today's date and its item list, and each item is written through its own item table.
 * Cancellations use code "30", lot changes "20" and price changes "15". A price batch is only made
 * through make_futopt_batch_modify_price, so its items are checked before any body is written. The
 * text forms list the items using each item's own record text.
 */
#include "vorel/methods/futopt_batch_change_bodies.hpp"

#include <string>

#include "util/date.hpp"
#include "vorel/methods/body_writer.hpp"
#include "vorel/methods/futopt_order_bodies.hpp"

namespace vorel::methods::futopt {
namespace {

using models::futopt::FutOptOrderResult;

// The market type goes out under "lino" as the batch form of the market text.
nlohmann::json change_market(FutOptMarketType market_type) {
  return std::string(batch_change_market_text(market_type));
}

// Takes the date at write time from the local clock, in compact form; it does not use any date
// held by the batch.
bool today(const auto&, nlohmann::json& out) {
  out = compact_date(today_local());
  return true;
}

// A missing order number is sent as null.
constexpr BodyField<FutOptOrderResult> kCancelItemFields[] = {
    converted<&FutOptOrderResult::market_type, &change_market>("lino"),
    sent_only<&FutOptOrderResult::order_no>("comm").or_null(),
};
// Cancel items send the market under "lino" and the order number under "comm".
constexpr BodyTable<FutOptOrderResult> kCancelItem{"", kCancelItemFields};

constexpr BodyField<FutOptModifyLot> kLotItemFields[] = {
    converted<&FutOptModifyLot::market_type, &change_market>("lino"),
    sent_only<&FutOptModifyLot::txse>("txse"),
    sent_only<&FutOptModifyLot::new_quantity>("ttva"),
};
constexpr BodyTable<FutOptModifyLot> kLotItem{"", kLotItemFields};

constexpr BodyField<FutOptModifyPrice> kPriceItemFields[] = {
    converted<&FutOptModifyPrice::market_type, &change_market>("lino"),
    sent_only<&FutOptModifyPrice::txse>("txse"),
    sent_only<&FutOptModifyPrice::new_price>("ttra"),
    sent_only<&FutOptModifyPrice::new_price_type>("ttpt"),
};
constexpr BodyTable<FutOptModifyPrice> kPriceItem{"", kPriceItemFields};

// Every change batch carries today's local date.
template <class B>
constexpr std::array<BodyField<B>, 3> change_batch(std::string_view oxtp, BodyField<B> items) {
  // The three fields are written in this order: the fixed code, the date, then the items.
  return {fixed<B>("_oxtp", oxtp), computed<B>("date", &today<B>), items};
}

constexpr auto kCancelFields = change_batch<FutOptBatchCancel>("30", items<&FutOptBatchCancel::orders, &kCancelItem>());
constexpr BodyTable<FutOptBatchCancel> kCancel{"", kCancelFields};
constexpr auto kLotFields = change_batch<FutOptBatchModifyLot>("20", items<&FutOptBatchModifyLot::orders, &kLotItem>());
constexpr BodyTable<FutOptBatchModifyLot> kLot{"", kLotFields};
constexpr auto kPriceFields =
    change_batch<FutOptBatchModifyPrice>("15", items<&FutOptBatchModifyPrice::orders, &kPriceItem>());
constexpr BodyTable<FutOptBatchModifyPrice> kPrice{"", kPriceFields};

}  // namespace

// A single item with neither a new price nor a new price type refuses the whole list. An empty
// list passes and yields an empty batch.
Result<FutOptBatchModifyPrice> make_futopt_batch_modify_price(std::vector<methods::futopt::FutOptModifyPrice> orders) {
  for (const auto& item : orders)
    if (!item.new_price && !item.new_price_type) return Error::message("modify price must use new_price");
  return FutOptBatchModifyPrice{std::move(orders)};
}

void write_members(const FutOptBatchCancel& b, nlohmann::json& o) { kCancel.write(b, o); }
void write_members(const FutOptBatchModifyLot& b, nlohmann::json& o) { kLot.write(b, o); }
void write_members(const FutOptBatchModifyPrice& b, nlohmann::json& o) { kPrice.write(b, o); }

// The items show their own record forms.
std::string text_form(const FutOptBatchCancel& b) {
  // Cancel items are order results, so they use the order-result debug text; the other batches use
  // the change records' debug_text.
  return items_text(b.orders, [](const auto& x) { return models::futopt::futopt_order_result_debug(x); });
}
std::string text_form(const FutOptBatchModifyLot& b) {
  return items_text(b.orders, [](const auto& x) { return methods::futopt::debug_text(x); });
}
std::string text_form(const FutOptBatchModifyPrice& b) {
  return items_text(b.orders, [](const auto& x) { return methods::futopt::debug_text(x); });
}

}  // namespace vorel::methods::futopt
