// Closed futures/options positions: one row per close, the fee and the tax taken from the row's
// journal entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/error.hpp"
#include "vorel/models/utils/enum_readers.hpp"
#include "vorel/models/utils/field_readers.hpp"
#include "vorel/models/utils/json_reader.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::models::futopt {

struct InventoryInner {
  std::string date;
  std::string comp;
  std::string sett;
  std::int32_t coli = 0;
  std::string comm;
  FutOptOrderType ortr = FutOptOrderType::New;
  std::string mark;
  std::string symb;
  std::string exdt;
  std::optional<double> stpr;
  std::optional<CallPut> capu;
  BSAction losh = BSAction::Buy;
  double pric = 0;
  std::int32_t lots = 0;
  std::optional<nlohmann::json> cafjourns;
};

constexpr auto wire_record(wire::Tag<InventoryInner>) {
  using R = InventoryInner;
  using wire::field;
  using wire::Presence;
  return wire::record<R>(
      "InventoryInner", field<&R::date>("date"), field<&R::comp, number_to_text>("comp"),
      field<&R::sett, number_to_text>("sett"), field<&R::coli>("coli"), field<&R::comm>("comm"),
      field<&R::ortr, parse_futopt_order_type>("ortr"), field<&R::mark>("mark"), field<&R::symb>("symb"),
      field<&R::exdt, number_to_text>("exdt"), field<&R::stpr, parse_opt_tenths>("stpr", Presence::Defaulted),
      field<&R::capu, parse_opt_call_put>("capu", Presence::Defaulted), field<&R::losh, parse_bs_action>("losh"),
      field<&R::pric>("pric"), field<&R::lots>("lots"), field<&R::cafjourns>("CAFJOURNS"));
}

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

// Fee from the journal entries with "jono" 10, tax from those with 20 ("joco" minus "jodo", the last
// entry winning). A journal entry that does not decode, or a journal value that holds no readable
// list, is OtherError with the decoding text.
Result<CloseRecord> close_record_from_inner(InventoryInner inner);

// Rows at "/OBBINVOIS/OBBINVOIS". Nothing there: EmptyTargetResponseError; a bad row or journal entry
// (or a value there that is not a list): OtherError with the decoding text.
Result<std::vector<CloseRecord>> parse_close_record_response(const nlohmann::json& body);

// The multi-line form that str() and repr() show.
std::string text_form(const CloseRecord& r);

}  // namespace vorel::models::futopt
