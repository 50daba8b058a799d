/*
 * Builds the stock query request records and writes them as JSON objects through constexpr field
 * tables. The new_* helpers fill the few members the caller supplies, and each table mixes those
 * members with fixed constants. The write_members and text_form overloads pick their table by
 * request type, so one table serves both the wire members and the log text. symbol_market_code and
 * stock_type_list turn enum values into the text codes the queries carry.
 */
#include "vorel/methods/stock_query_bodies.hpp"

#include "vorel/methods/body_writer.hpp"

namespace vorel::methods {

// An absent market type counts as Common and gives "0"; Fixing gives "30", IntradayOdd gives "20",
// and every other type yields no code.
std::optional<std::string> symbol_market_code(std::optional<MarketType> market_type) {
  switch (market_type.value_or(MarketType::Common)) {
    case MarketType::Common: return "0";
    case MarketType::Fixing: return "30";
    case MarketType::IntradayOdd: return "20";
    default: return std::nullopt;
  }
}

// Joins the type codes with commas and wraps them: {Stock, EtfAndEtn} gives ",[0,3]@JSON". An
// empty list gives ",[]@JSON", and duplicates are kept.
std::string stock_type_list(const std::vector<StockType>& stock_types) {
  std::string codes;
  for (StockType t : stock_types) {
    if (!codes.empty()) codes += ",";
    switch (t) {
      case StockType::Stock: codes += "0"; break;
      case StockType::CovertBond: codes += "1"; break;
      case StockType::EtfAndEtn: codes += "3"; break;
    }
  }
  return ",[" + codes + "]@JSON";
}

OrderResultRequest new_order_result_request(std::string date, bool with_detail) {
  OrderResultRequest r;
  r.date = std::move(date);
  // Without detail, verb keeps whatever default the struct gives it.
  if (with_detail) r.verb = "1";
  return r;
}

MarginLoanQuota new_margin_loan_quota(std::string symbol) { return {std::move(symbol)}; }

// Brace initialization follows the struct's member order, not the parameter order: market_code
// fills the first member and symbol the second.
QuerySymbolQuote new_query_symbol_quote(std::string symbol, std::string market_code, std::string today_utc) {
  return {std::move(market_code), std::move(symbol), std::move(today_utc)};
}

// Here today_utc fills the first member, then market_code, then revi.
QuerySymbolSnapshot new_query_symbol_snapshot(std::string market_code, std::string revi, std::string today_utc) {
  return {std::move(today_utc), std::move(market_code), std::move(revi)};
}

// These three requests carry no caller data; their tables send only constants.
Inventory new_inventory() { return {}; }
BankRemain new_bank_remain() { return {}; }
UnrealizedProfit new_unrealized_profit() { return {}; }
// agld and date fill the first two members, in that order.
RealizedProfit new_realized_profit(std::string agld, std::string date) { return {std::move(agld), std::move(date)}; }
MaintenanceNew new_maintenance_new(std::string ptid) { return {std::move(ptid)}; }
QuerySettlementsRequest new_query_settlements_request(std::string peri) { return {std::move(peri)}; }

namespace {

using R1 = OrderResultRequest;
// Each member is sent under its own name except symbol (symb), verb (_verb) and market_type
// (lino), plus a constant _zero of 0.
constexpr BodyField<R1> kOrderResultFields[] = {
    member<&R1::date>("date"),          member<&R1::date1>("date1"),
    member<&R1::txse>("txse"),          member<&R1::symbol>("symb", "symbol"),
    member<&R1::verb>("_verb", "verb"), member<&R1::market_type>("lino", "market_type"),
    constant<R1>("_zero", 0),
};
constexpr BodyTable<R1> kOrderResult{"OrderResultRequest", kOrderResultFields};

using R2 = OrderHistoryRequest;
// verb is not a member here: _verb is always 1 and appears as verb in the text form.
constexpr BodyField<R2> kOrderHistoryFields[] = {
    member<&R2::date>("date"),
    member<&R2::date1>("date1"),
    constant<R2>("_verb", 1, "verb"),
    constant<R2>("_zero", 0),
};
constexpr BodyTable<R2> kOrderHistory{"OrderHistoryRequest", kOrderHistoryFields};

using R3 = DealtHistoryRequest;
// Only the date range is sent, plus _zero.
constexpr BodyField<R3> kDealtHistoryFields[] = {
    member<&R3::date>("date"),
    member<&R3::date1>("date1"),
    constant<R3>("_zero", 0),
};
constexpr BodyTable<R3> kDealtHistory{"DealtHistoryRequest", kDealtHistoryFields};

using R4 = BatchOrderListRequest;
// Both batch queries send a fixed _oxtp value with the date; the detail query also sends
// batch_seq_no as txse.
constexpr BodyField<R4> kBatchOrderListFields[] = {
    fixed<R4>("_oxtp", "120", "oxtp", "BatchOrderList"),
    member<&R4::date>("date"),
};
constexpr BodyTable<R4> kBatchOrderList{"BatchOrderListRequest", kBatchOrderListFields};

using R5 = BatchOrderDetailRequest;
constexpr BodyField<R5> kBatchOrderDetailFields[] = {
    fixed<R5>("_oxtp", "100", "oxtp", "BatchOrderDetail"),
    member<&R5::date>("date"),
    member<&R5::batch_seq_no>("txse", "batch_seq_no"),
};
constexpr BodyTable<R5> kBatchOrderDetail{"BatchOrderDetailRequest", kBatchOrderDetailFields};

using R6 = MarginLoanQuota;
// Only symb comes from the caller; lino and _mref are constants.
constexpr BodyField<R6> kMarginLoanQuotaFields[] = {
    constant<R6>("lino", "0"),
    member<&R6::symb>("symb"),
    constant<R6>("_mref", "2"),
};
constexpr BodyTable<R6> kMarginLoanQuota{"MarginLoanQuota", kMarginLoanQuotaFields};

using R7 = QuerySymbolQuote;
// All three members come from new_query_symbol_quote.
constexpr BodyField<R7> kSymbolQuoteFields[] = {
    member<&R7::lino>("lino"),
    member<&R7::symb>("symb"),
    member<&R7::date>("date"),
};
constexpr BodyTable<R7> kSymbolQuote{"QuerySymbolQuote", kSymbolQuoteFields};

using R8 = QuerySymbolSnapshot;
// Seven constants surround the three caller values date, lino and revi, and the rows are written
// in this order.
constexpr BodyField<R8> kSymbolSnapshotFields[] = {
    constant<R8>("domn", "1"), constant<R8>("peri", "0"), member<&R8::date>("date"),      member<&R8::lino>("lino"),
    constant<R8>("mode", "2"), constant<R8>("comp", "0"), constant<R8>("ptid", "PUBLIC"), constant<R8>("file", "LISTS"),
    member<&R8::revi>("revi"), constant<R8>("jdst", "0"),
};
constexpr BodyTable<R8> kSymbolSnapshot{"QuerySymbolSnapshot", kSymbolSnapshotFields};

using R9 = Inventory;
// Inventory sends lino, sess and txcp, all as constants.
constexpr BodyField<R9> kInventoryFields[] = {
    constant<R9>("lino", "0"),
    constant<R9>("sess", "0"),
    constant<R9>("txcp", "IK1SBB"),
};
constexpr BodyTable<R9> kInventory{"Inventory", kInventoryFields};

using R10 = BankRemain;
constexpr BodyField<R10> kBankRemainFields[] = {
    constant<R10>("asac", "0"),
    constant<R10>("txcp", "-"),
};
constexpr BodyTable<R10> kBankRemain{"BankRemain", kBankRemainFields};

using R11 = UnrealizedProfit;
// UnrealizedProfit and RealizedProfit both send _oxtp "301", asac "0" and txcp "QDV"; the realized
// query adds peri and the date range.
constexpr BodyField<R11> kUnrealizedFields[] = {
    constant<R11>("_oxtp", "301"),
    constant<R11>("asac", "0"),
    constant<R11>("txcp", "QDV"),
};
constexpr BodyTable<R11> kUnrealized{"UnrealizedProfit", kUnrealizedFields};

// "date" is sent as "agld" and "date1" as "date".
using R12 = RealizedProfit;
constexpr BodyField<R12> kRealizedFields[] = {
    constant<R12>("_oxtp", "301"), constant<R12>("asac", "0"),         constant<R12>("peri", "9"),
    constant<R12>("txcp", "QDV"),  member<&R12::date>("agld", "date"), member<&R12::date1>("date", "date1"),
};
constexpr BodyTable<R12> kRealized{"RealizedProfit", kRealizedFields};

using R13 = MaintenanceNew;
// ptid is the only caller value, set by new_maintenance_new.
constexpr BodyField<R13> kMaintenanceFields[] = {
    constant<R13>("mode", "0"),
    constant<R13>("txcp", "1001"),
    constant<R13>("asac", "0"),
    member<&R13::ptid>("ptid"),
};
constexpr BodyTable<R13> kMaintenance{"MaintenanceNew", kMaintenanceFields};

using R14 = QuerySettlementsRequest;
// Differs from the profit queries in its _oxtp value and in taking peri from the caller.
constexpr BodyField<R14> kSettlementsFields[] = {
    constant<R14>("_oxtp", "300"),
    constant<R14>("asac", "0"),
    member<&R14::peri>("peri"),
};
constexpr BodyTable<R14> kSettlements{"QuerySettlementsRequest", kSettlementsFields};

}  // namespace

// Each overload forwards to its table's write, which writes the table's rows into the given
// object.
void write_members(const OrderResultRequest& r, nlohmann::json& o) { kOrderResult.write(r, o); }
void write_members(const OrderHistoryRequest& r, nlohmann::json& o) { kOrderHistory.write(r, o); }
void write_members(const DealtHistoryRequest& r, nlohmann::json& o) { kDealtHistory.write(r, o); }
void write_members(const BatchOrderListRequest& r, nlohmann::json& o) { kBatchOrderList.write(r, o); }
void write_members(const BatchOrderDetailRequest& r, nlohmann::json& o) { kBatchOrderDetail.write(r, o); }
void write_members(const MarginLoanQuota& r, nlohmann::json& o) { kMarginLoanQuota.write(r, o); }
void write_members(const QuerySymbolQuote& r, nlohmann::json& o) { kSymbolQuote.write(r, o); }
void write_members(const QuerySymbolSnapshot& r, nlohmann::json& o) { kSymbolSnapshot.write(r, o); }
void write_members(const Inventory& r, nlohmann::json& o) { kInventory.write(r, o); }
void write_members(const BankRemain& r, nlohmann::json& o) { kBankRemain.write(r, o); }
void write_members(const UnrealizedProfit& r, nlohmann::json& o) { kUnrealized.write(r, o); }
void write_members(const RealizedProfit& r, nlohmann::json& o) { kRealized.write(r, o); }
void write_members(const MaintenanceNew& r, nlohmann::json& o) { kMaintenance.write(r, o); }
void write_members(const QuerySettlementsRequest& r, nlohmann::json& o) { kSettlements.write(r, o); }

// The same tables give the text forms, so each log line names the members as the table does.
std::string text_form(const OrderResultRequest& r) { return kOrderResult.text(r); }
std::string text_form(const OrderHistoryRequest& r) { return kOrderHistory.text(r); }
std::string text_form(const DealtHistoryRequest& r) { return kDealtHistory.text(r); }
std::string text_form(const BatchOrderListRequest& r) { return kBatchOrderList.text(r); }
std::string text_form(const BatchOrderDetailRequest& r) { return kBatchOrderDetail.text(r); }
std::string text_form(const MarginLoanQuota& r) { return kMarginLoanQuota.text(r); }
std::string text_form(const QuerySymbolQuote& r) { return kSymbolQuote.text(r); }
std::string text_form(const QuerySymbolSnapshot& r) { return kSymbolSnapshot.text(r); }
std::string text_form(const Inventory& r) { return kInventory.text(r); }
std::string text_form(const BankRemain& r) { return kBankRemain.text(r); }
std::string text_form(const UnrealizedProfit& r) { return kUnrealized.text(r); }
std::string text_form(const RealizedProfit& r) { return kRealized.text(r); }
std::string text_form(const MaintenanceNew& r) { return kMaintenance.text(r); }
std::string text_form(const QuerySettlementsRequest& r) { return kSettlements.text(r); }

}  // namespace vorel::methods
