/*
 * Each futures/options order record is tied to a constant table that turns it into JSON members
 * through write_members and into trace text through text_form. The single-order rows are reused
 * for batch items with "_oxtp" removed, and the batch's top level adds a fixed "_oxtp" of "10".
 * The tables are immutable, so the calls keep no state and may come in any order.
 */
#include "vorel/methods/futopt_order_bodies.hpp"

#include "vorel/methods/body_writer.hpp"

namespace vorel::methods::futopt {
namespace {

// No lot and no price are sent as null; date, strike and second_strike are shown only.
using O = FutOptOrderRequest;
// Each row pairs a member with its short wire key, such as "txsh" for lot or "symb" for symbol,
// and the name its text shows.
constexpr BodyField<O> kOrderFields[] = {
    member<&O::lot>("txsh", "lot").or_null(),
    shown_only<&O::date>("date"),
    member<&O::symbol>("symb", "symbol"),
    member<&O::market>("mark", "market"),
    member<&O::expired_date>("exdt", "expired_date"),
    member<&O::price>("txpr", "price").or_null(),
    member<&O::exercise_price>("stpr", "exercise_price"),
    member<&O::second_symbol>("sesy", "second_symbol"),
    member<&O::second_exercise_price>("sesp", "second_exercise_price"),
    member<&O::second_expired_date>("seed", "second_expired_date"),
    member<&O::user_def>("clor", "user_def"),
    member<&O::buy_sell>("losh", "buy_sell"),
    member<&O::time_in_force>("txcn", "time_in_force"),
    member<&O::second_buy_sell>("sels", "second_buy_sell"),
    member<&O::market_type>("lino", "market_type"),
    member<&O::price_type>("txpt", "price_type"),
    member<&O::order_type>("txtr", "order_type"),
    shown_only<&O::strike>("strike"),
    shown_only<&O::second_strike>("second_strike"),
    member<&O::call_put>("capu", "call_put"),
    member<&O::second_call_put>("secp", "second_call_put"),
    member<&O::oxtp>("_oxtp", "oxtp"),
};
constexpr BodyTable<O> kOrder{"FutOptOrderRequest", kOrderFields};

// A batch item sends neither its own "_oxtp" nor its date.
constexpr auto kBatchItemFields = not_sending(kOrderFields, "_oxtp");
constexpr BodyTable<O> kBatchItem{"FutOptOrderRequest", kBatchItemFields};

using C = FutOptCancelOrderRequest;
constexpr BodyField<C> kCancelFields[] = {
    member<&C::txse>("txse"), member<&C::comm>("comm"),          member<&C::date>("date"),
    member<&C::symb>("symb"), member<&C::oxtp>("_oxtp", "oxtp"),
};
constexpr BodyTable<C> kCancel{"FutOptCancelOrderRequest", kCancelFields};

using P = FutOptBatchPlaceOrders;
// The batch body has no name of its own. It holds the fixed "_oxtp" and the orders, which are
// written through kBatchItem, so no item carries its own oxtp.
constexpr BodyField<P> kBatchPlaceFields[] = {
    fixed<P>("_oxtp", "10"),
    items<&P::orders, &kBatchItem>(),
};
constexpr BodyTable<P> kBatchPlace{"", kBatchPlaceFields};

}  // namespace

// Only the four real market types get a code, for example OptionNight gives "32" and Future "1".
// Every other value gives an empty view, which points at a literal and so stays valid after the
// call returns.
std::string_view batch_change_market_text(FutOptMarketType market_type) {
  switch (market_type) {
    case FutOptMarketType::Future: return "1";
    case FutOptMarketType::Option: return "2";
    case FutOptMarketType::FutureNight: return "31";
    case FutOptMarketType::OptionNight: return "32";
    default: return "";
  }
}

void write_members(const FutOptOrderRequest& r, nlohmann::json& o) { kOrder.write(r, o); }
void write_members(const FutOptCancelOrderRequest& r, nlohmann::json& o) { kCancel.write(r, o); }
void write_members(const FutOptBatchPlaceOrders& b, nlohmann::json& o) { kBatchPlace.write(b, o); }

std::string text_form(const FutOptOrderRequest& r) { return kOrder.text(r); }
std::string text_form(const FutOptCancelOrderRequest& r) { return kCancel.text(r); }
// Each order's text is built from the full kOrder table rather than kBatchItem, so the trace shows
// each order's oxtp. The batch's own fixed "_oxtp" never appears in this text.
std::string text_form(const FutOptBatchPlaceOrders& b) {
  return items_text(b.orders, [](const O& x) { return kOrder.text(x); });
}

}  // namespace vorel::methods::futopt
