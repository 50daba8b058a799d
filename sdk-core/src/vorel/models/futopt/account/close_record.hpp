// Closed futures/options positions: one row per close, the fee and the tax taken from the row's
// journal entries.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "util/error.hpp"
#include "vorel/models/futopt/account/account_rows.hpp"
#include "vorel/models/utils/enum_readers.hpp"
#include "vorel/models/utils/field_readers.hpp"
#include "vorel/models/utils/record.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::models::futopt {

// One journal entry of a closed position; only jono, joco and jodo are used, the rest must still read.
struct InventoryCell {
  std::int64_t jono = 0;
  std::string curr;
  std::string acco;
  double joco = 0;
  double jocr = 0;
  double jocv = 0;
  double joci = 0;
  double jodo = 0;
  double jodr = 0;
  double jodv = 0;
  double jodi = 0;
};

constexpr auto wire_record(wire::Tag<InventoryCell>) {
  using R = InventoryCell;
  using wire::field;
  return wire::record<R>("InventoryCell", field<&R::jono>("jono"), field<&R::curr>("curr"), field<&R::acco>("acco"),
                         field<&R::joco>("joco"), field<&R::jocr>("jocr"), field<&R::jocv>("jocv"),
                         field<&R::joci>("joci"), field<&R::jodo>("jodo"), field<&R::jodr>("jodr"),
                         field<&R::jodv>("jodv"), field<&R::jodi>("jodi"));
}

struct CloseRecord {
  std::string date;
  std::string branch_no;
  std::string account;
  std::int32_t position_kind = 0;
  std::string order_no;
  FutOptOrderType order_type = FutOptOrderType::New;
  std::string market;
  std::string symbol;
  std::string expiry_date;
  std::optional<double> strike_price;
  std::optional<CallPut> call_put;
  BSAction buy_sell = BSAction::Buy;
  double price = 0;
  std::int32_t orig_lots = 0;
  std::optional<double> transaction_fee;
  std::optional<double> tax;
};

constexpr auto description(wire::Tag<CloseRecord>) {
  using R = CloseRecord;
  using rec::member;
  return rec::describe<R>(
      "CloseRecord", member<&R::date>("date"), member<&R::branch_no>("branch_no"), member<&R::account>("account"),
      member<&R::position_kind>("position_kind"), member<&R::order_no>("order_no"),
      member<&R::order_type>("order_type"), member<&R::market>("market"), member<&R::symbol>("symbol"),
      member<&R::expiry_date>("expiry_date"), member<&R::strike_price>("strike_price"),
      member<&R::call_put>("call_put"), member<&R::buy_sell>("buy_sell"), member<&R::price>("price"),
      member<&R::orig_lots>("orig_lots"), member<&R::transaction_fee>("transaction_fee"), member<&R::tax>("tax"));
}

// A row as sent, its journal kept undecoded until the row itself has been read.
struct InventoryInner : CloseRecord {
  using Public = CloseRecord;
  std::optional<nlohmann::json> cafjourns;
  // Fee from the journal entries with "jono" 10, tax from those with 20 ("joco" minus "jodo", the last
  // entry winning). A journal entry that does not decode, or a journal value that holds no readable
  // list, fails the row with the decoding text.
  Status finish();
};

constexpr auto wire_record(wire::Tag<InventoryInner>) {
  using W = InventoryInner;
  using wire::field;
  using wire::field_of;
  using wire::Presence;
  return wire::record<W>("InventoryInner", field_of<W, &W::date>("date"),
                         field_of<W, &W::branch_no, number_to_text>("comp"),
                         field_of<W, &W::account, number_to_text>("sett"), field_of<W, &W::position_kind>("coli"),
                         field_of<W, &W::order_no>("comm"),
                         field_of<W, &W::order_type, parse_futopt_order_type>("ortr"), field_of<W, &W::market>("mark"),
                         field_of<W, &W::symbol>("symb"), field_of<W, &W::expiry_date, number_to_text>("exdt"),
                         field_of<W, &W::strike_price, parse_opt_tenths>("stpr", Presence::Defaulted),
                         field_of<W, &W::call_put, parse_opt_call_put>("capu", Presence::Defaulted),
                         field_of<W, &W::buy_sell, parse_bs_action>("losh"), field_of<W, &W::price>("pric"),
                         field_of<W, &W::orig_lots>("lots"), field<&W::cafjourns>("CAFJOURNS"));
}

// One row, read and finished; the error is the decoding text.
Result<CloseRecord> read_close_record_row(const nlohmann::json& row);

// Rows at "/OBBINVOIS/OBBINVOIS". Nothing there, or no list: EmptyTargetResponseError; a bad row or
// journal entry: OtherError with the decoding text.
inline constexpr rec::Reply kCloseRecordReply = account_rows_reply("/OBBINVOIS/OBBINVOIS");
Result<std::vector<CloseRecord>> parse_close_record_response(const nlohmann::json& body);

// The multi-line form that str() and repr() show.
std::string text_form(const CloseRecord& r);

}  // namespace vorel::models::futopt
