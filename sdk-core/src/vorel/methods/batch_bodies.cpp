/*
 * Describes the four stock batch bodies as field tables and writes them through those tables. Each
 * body lists its fixed members and then an items field that spreads every item's members into the
 * same object, with the item's position from 1 appended to each key. The place batch reuses the
 * single order's fields, and the three change batches share their fixed members through
 * change_batch.
 */
#include "vorel/methods/batch_bodies.hpp"

#include "vorel/methods/body_writer.hpp"
#include "vorel/methods/stock_order_bodies.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::methods {
namespace {

using methods::stock::ModifyPrice;
using methods::stock::ModifyQuantity;
using methods::stock::Order;
using models::stock::OrderResult;

// A batch item always carries "sess": the order's own flag, else "0".
nlohmann::json sess_or_regular(const std::optional<std::string>& sess) { return sess.value_or("0"); }

// An item is the order without its own "_oxtp".
constexpr auto kPlaceItemFields = replacing(not_sending(methods::stock::kOrderFields, "_oxtp"), "sess",
                                            converted<&Order::sess, &sess_or_regular>("sess"));
// An item table has an empty name because only its members are written; the first order's "sess"
// goes out as "sess1", and its other keys likewise.
constexpr BodyTable<Order> kPlaceItem{"", kPlaceItemFields};

// A cancel item is built from an earlier order's result: its seq_no goes out as "txse" and its
// market_type as "lino", nothing else.
constexpr BodyField<OrderResult> kCancelItemFields[] = {
    sent_only<&OrderResult::seq_no>("txse"),
    sent_only<&OrderResult::market_type>("lino"),
};
constexpr BodyTable<OrderResult> kCancelItem{"", kCancelItemFields};

constexpr BodyField<ModifyQuantity> kQuantityItemFields[] = {
    sent_only<&ModifyQuantity::txse>("txse"),
    sent_only<&ModifyQuantity::new_quantity>("ttva"),
    sent_only<&ModifyQuantity::market_type>("lino"),
};
constexpr BodyTable<ModifyQuantity> kQuantityItem{"", kQuantityItemFields};

constexpr BodyField<ModifyPrice> kPriceItemFields[] = {
    sent_only<&ModifyPrice::market_type>("lino"),
    sent_only<&ModifyPrice::txse>("txse"),
    sent_only<&ModifyPrice::new_price>("ttra"),
    sent_only<&ModifyPrice::new_price_type>("ttpt"),
};
constexpr BodyTable<ModifyPrice> kPriceItem{"", kPriceItemFields};

// The change batches name the stock domain and session in the body itself.
template <class B>
constexpr std::array<BodyField<B>, 5> change_batch(std::string_view oxtp, BodyField<B> items) {
  // The fixed members come before the items, and every item key carries a position suffix, so an
  // item never overwrites the body-level "sess" or "_oxtp".
  return {fixed<B>("_oxtp", oxtp), fixed<B>("domn", "1"), fixed<B>("sbdm", "0"), fixed<B>("sess", "0"), items};
}

// The place batch sends only its own "_oxtp" at body level; not_sending drops each item's "_oxtp",
// and the session flag stays per item.
constexpr BodyField<BatchPlaceOrders> kPlaceFields[] = {
    fixed<BatchPlaceOrders>("_oxtp", "10"),
    items<&BatchPlaceOrders::orders, &kPlaceItem>(),
};
constexpr BodyTable<BatchPlaceOrders> kPlace{"", kPlaceFields};
constexpr auto kCancelFields = change_batch<BatchCancelOrders>("30", items<&BatchCancelOrders::orders, &kCancelItem>());
constexpr BodyTable<BatchCancelOrders> kCancel{"", kCancelFields};
constexpr auto kQuantityFields =
    change_batch<BatchModifyQuantity>("20", items<&BatchModifyQuantity::orders, &kQuantityItem>());
constexpr BodyTable<BatchModifyQuantity> kQuantity{"", kQuantityFields};
constexpr auto kPriceFields = change_batch<BatchModifyPrice>("15", items<&BatchModifyPrice::orders, &kPriceItem>());
constexpr BodyTable<BatchModifyPrice> kPrice{"", kPriceFields};

}  // namespace

Result<BatchModifyPrice> make_batch_modify_price(std::vector<methods::stock::ModifyPrice> orders) {
  // Checks every item before building; the first item with neither value ends the call with the
  // error, and an empty list passes with no items.
  for (const auto& item : orders)
    if (!item.new_price && !item.new_price_type) return Error::message("modify price must use new_price");
  return BatchModifyPrice{std::move(orders)};
}

// Each writer adds members to the given object without clearing it, so a key already there under
// the same name takes the table's value.
void write_members(const BatchPlaceOrders& b, nlohmann::json& o) { kPlace.write(b, o); }
void write_members(const BatchCancelOrders& b, nlohmann::json& o) { kCancel.write(b, o); }
void write_members(const BatchModifyQuantity& b, nlohmann::json& o) { kQuantity.write(b, o); }
void write_members(const BatchModifyPrice& b, nlohmann::json& o) { kPrice.write(b, o); }

// The items show their own record forms.
std::string text_form(const BatchPlaceOrders& b) {
  return items_text(b.orders, [](const auto& x) { return methods::stock::debug_text(x); });
}
std::string text_form(const BatchCancelOrders& b) {
  // Cancel items are order results, so they use the record's line text rather than the order debug
  // text.
  return items_text(b.orders, [](const auto& x) { return rec::line_text(x); });
}
std::string text_form(const BatchModifyQuantity& b) {
  return items_text(b.orders, [](const auto& x) { return methods::stock::debug_text(x); });
}
std::string text_form(const BatchModifyPrice& b) {
  return items_text(b.orders, [](const auto& x) { return methods::stock::debug_text(x); });
}

}  // namespace vorel::methods
