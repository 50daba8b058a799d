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
  using wire::Presence;
  return rec::describe<R>(
      "CloseRecord", member<&R::date>("date", "date"), member<&R::branch_no, number_to_text>("branch_no", "comp"),
      member<&R::account, number_to_text>("account", "sett"), member<&R::position_kind>("position_kind", "coli"),
      member<&R::order_no>("order_no", "comm"), member<&R::order_type, parse_futopt_order_type>("order_type", "ortr"),
      member<&R::market>("market", "mark"), member<&R::symbol>("symbol", "symb"),
      member<&R::expiry_date, number_to_text>("expiry_date", "exdt"),
      member<&R::strike_price, parse_opt_tenths>("strike_price", "stpr", Presence::Defaulted),
      member<&R::call_put, parse_opt_call_put>("call_put", "capu", Presence::Defaulted),
      member<&R::buy_sell, parse_bs_action>("buy_sell", "losh"), member<&R::price>("price", "pric"),
      member<&R::orig_lots>("orig_lots", "lots"), member<&R::transaction_fee>("transaction_fee"),
      member<&R::tax>("tax"));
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
  return rec::wire_table<CloseRecord, W>("InventoryInner", wire::field<&W::cafjourns>("CAFJOURNS"));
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
