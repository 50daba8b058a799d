/*
 * Writes the single futures/options change requests from field tables. Both requests first send
 * the five members that name the working order: txse, comm, date, asty and symb. Their change
 * members follow. The price change fills "symb" from stock_no, and the lot change fills it from
 * symbol.
 */
#include "vorel/methods/futopt_change_bodies.hpp"

#include "vorel/methods/body_writer.hpp"

namespace vorel::methods::futopt {
namespace {

using methods::BodyField;
using methods::BodyTable;
using methods::sent_only;

// The members that name the working order, then the change; the market type and the current price
// type stay in the record.
template <class R, auto Symbol, class... F>
constexpr std::array<BodyField<R>, 5 + sizeof...(F)> order_key_fields(F... change) {
  // The market type and the current price type have no entry here, so they are never written.
  return {sent_only<&R::txse>("txse"), sent_only<&R::order_no>("comm"), sent_only<&R::date>("date"),
          sent_only<&R::asty>("asty"), sent_only<Symbol>("symb"),       BodyField<R>(change)...};
}

constexpr auto kPriceFields = order_key_fields<FutOptModifyPrice, &FutOptModifyPrice::stock_no>(
    sent_only<&FutOptModifyPrice::new_price>("ttra"), sent_only<&FutOptModifyPrice::new_price_type>("ttpt"));
constexpr BodyTable<FutOptModifyPrice> kPrice{"", kPriceFields};
constexpr auto kLotFields =
    order_key_fields<FutOptModifyLot, &FutOptModifyLot::symbol>(sent_only<&FutOptModifyLot::new_quantity>("ttva"));
constexpr BodyTable<FutOptModifyLot> kLot{"", kLotFields};

}  // namespace

void write_members(const FutOptModifyPrice& request, nlohmann::json& object) { kPrice.write(request, object); }
void write_members(const FutOptModifyLot& request, nlohmann::json& object) { kLot.write(request, object); }

// The text form reuses the record's one-line debug text.
std::string text_form(const FutOptModifyPrice& request) { return debug_text(request); }
std::string text_form(const FutOptModifyLot& request) { return debug_text(request); }

}  // namespace vorel::methods::futopt
