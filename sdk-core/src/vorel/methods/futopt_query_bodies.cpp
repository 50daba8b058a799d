/*
 * Each query or account request gets a constant table that names the keys its record writes and
 * the fixed codes sent with it, and write_members and text_form bind every record type to its
 * table. The equity, hybrid and single-position records are empty and take their whole body from
 * constant rows. The estimate-margin table reuses the order's wire keys, so the margin query
 * receives the same contract description as an order. Nothing here keeps state between calls.
 */
#include "vorel/methods/futopt_query_bodies.hpp"

#include "vorel/methods/body_writer.hpp"

namespace vorel::methods::futopt {
namespace {

// "lino": the market code, or, when market_type2 is set, the list that replaces it (written later).
using R1 = FutOptOrderResultRequest;
// market_type2 must stay below market_type because both rows write "lino". Moving it up would let
// the single code overwrite the list. Every request of this kind also carries the number 0 under
// "_zero".
constexpr BodyField<R1> kOrderResultFields[] = {
    member<&R1::date>("date"),
    member<&R1::date1>("date1"),
    member<&R1::txse>("txse"),
    member<&R1::symbol>("symb", "symbol"),
    member<&R1::verb>("_verb", "verb"),
    member<&R1::market_type>("lino", "market_type"),
    member<&R1::market_type2>("lino", "market_type2"),
    constant<R1>("_zero", 0),
};
constexpr BodyTable<R1> kOrderResult{"FutOptOrderResultRequest", kOrderResultFields};

using R2 = DealtHistoryRequest;
// Here "lino" comes from a plain enum rather than an optional, and date is required text, so only
// date1 can be missing.
constexpr BodyField<R2> kDealtHistoryFields[] = {
    member<&R2::market_type>("lino", "market_type"),
    member<&R2::date>("date"),
    member<&R2::date1>("date1"),
    constant<R2>("_zero", 0),
};
constexpr BodyTable<R2> kDealtHistory{"DealtHistoryRequest", kDealtHistoryFields};

using R3 = EquityRequest;
constexpr BodyField<R3> kEquityFields[] = {
    constant<R3>("qcategory", "200"),
    constant<R3>("bkma", "0"),
    constant<R3>("qlookup", "1"),
};
constexpr BodyTable<R3> kEquity{"EquityRequest", kEquityFields};

using R4 = InventoryRequest;
// qlookup is the text "31" here but the number 31 in the single-position table. Keep each
// literal's kind when editing, since a JSON string and a JSON number are different values.
constexpr BodyField<R4> kInventoryFields[] = {
    member<&R4::date>("date"), member<&R4::date1>("date1"),   constant<R4>("qcategory", "9"),
    constant<R4>("dwel", 3),   constant<R4>("qlookup", "31"),
};
constexpr BodyTable<R4> kInventory{"InventoryRequest", kInventoryFields};

using R5 = SinglePositionRequest;
// All six rows are constants, so every single-position body sent is identical.
constexpr BodyField<R5> kSinglePositionFields[] = {
    constant<R5>("qcategory", "100"), constant<R5>("lino", 0), constant<R5>("polt", 1),
    constant<R5>("polt1", 99999),     constant<R5>("dwel", 4), constant<R5>("qlookup", 31),
};
constexpr BodyTable<R5> kSinglePosition{"SinglePositionRequest", kSinglePositionFields};

using R6 = HybridPositionRequest;
constexpr BodyField<R6> kHybridPositionFields[] = {
    constant<R6>("qcategory", "800"),
};
constexpr BodyTable<R6> kHybridPosition{"HybridPositionRequest", kHybridPositionFields};

using R7 = FutOptItems;
constexpr BodyField<R7> kItemsFields[] = {
    member<&R7::market_type>("lino", "market_type"),
    member<&R7::mark>("mark"),
};
constexpr BodyTable<R7> kItems{"FutOptItems", kItemsFields};

// The futures/options order's contract keys; no lot is sent as null.
using R8 = EstimateMarginRequest;
// "_oxtp" comes first, followed by the contract, side and lot keys shared with kOrderFields.
// Price, user_def, time in force, price type and order type have no rows here, so the margin query
// never receives them.
constexpr BodyField<R8> kEstimateMarginFields[] = {
    member<&R8::oxtp>("_oxtp", "oxtp"),
    member<&R8::market_type>("lino", "market_type"),
    member<&R8::buy_sell>("losh", "buy_sell"),
    member<&R8::symbol>("symb", "symbol"),
    member<&R8::market>("mark", "market"),
    member<&R8::expired_date>("exdt", "expired_date"),
    member<&R8::lot>("txsh", "lot").or_null(),
    member<&R8::call_put>("capu", "call_put"),
    member<&R8::exercise_price>("stpr", "exercise_price"),
    member<&R8::second_symbol>("sesy", "second_symbol"),
    member<&R8::second_call_put>("secp", "second_call_put"),
    member<&R8::second_exercise_price>("sesp", "second_exercise_price"),
    member<&R8::second_expired_date>("seed", "second_expired_date"),
    member<&R8::second_buy_sell>("sels", "second_buy_sell"),
};
constexpr BodyTable<R8> kEstimateMargin{"EstimateMarginRequest", kEstimateMarginFields};

}  // namespace

// These three builders return default records, because every key these records send comes from the
// constant rows above.
EquityRequest new_equity_request() { return {}; }

// Both dates are moved in as given. date1 may be absent, and date is not checked.
InventoryRequest new_inventory_request(std::string date, std::optional<std::string> date1) {
  return {std::move(date), std::move(date1)};
}

HybridPositionRequest new_hybrid_position_request() { return {}; }

SinglePositionRequest new_single_position_request() { return {}; }

void write_members(const FutOptOrderResultRequest& r, nlohmann::json& o) { kOrderResult.write(r, o); }
void write_members(const DealtHistoryRequest& r, nlohmann::json& o) { kDealtHistory.write(r, o); }
void write_members(const EquityRequest& r, nlohmann::json& o) { kEquity.write(r, o); }
void write_members(const InventoryRequest& r, nlohmann::json& o) { kInventory.write(r, o); }
void write_members(const SinglePositionRequest& r, nlohmann::json& o) { kSinglePosition.write(r, o); }
void write_members(const HybridPositionRequest& r, nlohmann::json& o) { kHybridPosition.write(r, o); }
void write_members(const FutOptItems& r, nlohmann::json& o) { kItems.write(r, o); }
void write_members(const EstimateMarginRequest& r, nlohmann::json& o) { kEstimateMargin.write(r, o); }

std::string text_form(const FutOptOrderResultRequest& r) { return kOrderResult.text(r); }
std::string text_form(const DealtHistoryRequest& r) { return kDealtHistory.text(r); }
std::string text_form(const EquityRequest& r) { return kEquity.text(r); }
std::string text_form(const InventoryRequest& r) { return kInventory.text(r); }
std::string text_form(const SinglePositionRequest& r) { return kSinglePosition.text(r); }
std::string text_form(const HybridPositionRequest& r) { return kHybridPosition.text(r); }
std::string text_form(const FutOptItems& r) { return kItems.text(r); }
std::string text_form(const EstimateMarginRequest& r) { return kEstimateMargin.text(r); }

}  // namespace vorel::methods::futopt
