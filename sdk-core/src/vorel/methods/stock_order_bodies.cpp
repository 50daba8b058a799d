/*
 * Writes the single stock order and change records into JSON objects through constexpr field
 * tables. The price and quantity changes share the six key members from order_key_fields under
 * their wire keys, followed by their own change fields. The cancel request has its own table,
 * which also carries text names. Each write_members and text_form overload picks its table by the
 * argument's type.
 */
#include "vorel/methods/stock_order_bodies.hpp"

#include "vorel/methods/body_writer.hpp"

namespace vorel::methods::stock {
namespace {

using methods::BodyField;
using methods::BodyTable;
using methods::member;
using methods::sent_only;

// The members that name an earlier order, then the change itself.
template <class R, class... F>
constexpr std::array<BodyField<R>, 6 + sizeof...(F)> order_key_fields(F... change) {
  // The array size is six plus the number of change fields: eight for a price change, seven for a
  // quantity change.
  return {sent_only<&R::txse>("txse"), sent_only<&R::order_no>("comm"), sent_only<&R::date>("date"),
          sent_only<&R::asty>("asty"), sent_only<&R::stock_no>("symb"), sent_only<&R::market_type>("lino"),
          BodyField<R>(change)...};
}

constexpr auto kModifyPriceFields = order_key_fields<ModifyPrice>(sent_only<&ModifyPrice::new_price>("ttra"),
                                                                  sent_only<&ModifyPrice::new_price_type>("ttpt"));
// The table name is empty; the price change's text form comes from debug_text, not from this
// table.
constexpr BodyTable<ModifyPrice> kModifyPrice{"", kModifyPriceFields};
constexpr auto kModifyQuantityFields =
    order_key_fields<ModifyQuantity>(sent_only<&ModifyQuantity::new_quantity>("ttva"));
constexpr BodyTable<ModifyQuantity> kModifyQuantity{"", kModifyQuantityFields};

using C = CancelOrderRequest;
constexpr BodyField<C> kCancelFields[] = {
    member<&C::txse>("txse"),
    member<&C::order_no>("comm", "order_no"),
    member<&C::date>("date"),
    member<&C::asty>("asty"),
    member<&C::stock_no>("symb", "stock_no"),
    member<&C::market_type>("lino", "market_type"),
    member<&C::oxtp>("_oxtp", "oxtp"),
};
// kCancel serves both writing and text_form, so the cancel's log text uses names such as order_no
// and stock_no.
constexpr BodyTable<C> kCancel{"CancelOrderRequest", kCancelFields};

}  // namespace

void write_members(const Order& order, nlohmann::json& object) { kOrderBody.write(order, object); }
void write_members(const CancelOrderRequest& request, nlohmann::json& object) { kCancel.write(request, object); }
void write_members(const ModifyPrice& request, nlohmann::json& object) { kModifyPrice.write(request, object); }
void write_members(const ModifyQuantity& request, nlohmann::json& object) { kModifyQuantity.write(request, object); }

// The order and change records show their own record forms.
std::string text_form(const Order& order) { return debug_text(order); }
std::string text_form(const CancelOrderRequest& r) { return kCancel.text(r); }
std::string text_form(const ModifyPrice& request) { return debug_text(request); }
std::string text_form(const ModifyQuantity& request) { return debug_text(request); }

}  // namespace vorel::methods::stock
