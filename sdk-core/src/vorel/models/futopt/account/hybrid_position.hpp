// Hybrid positions: single and spread positions in one reply; a spread row carries its legs under
// "OBBPOSIT", each leg a full row of the same wire record.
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

// The gateway names this row "PositionInner" too; it differs from the single-position row.
struct HybridPositionInner {
  std::string date;
  std::string comp;
  std::string sett;
  std::int32_t lino = 0;
  std::int32_t coli = 0;
  std::string symb;
  std::string exdt;
  std::optional<double> stpr;
  std::optional<CallPut> capu;
  BSAction losh = BSAction::Buy;
  std::optional<double> pric;
  std::int64_t lots = 0;
  std::int64_t polt = 0;
  std::optional<FutOptOrderType> ortr;
  std::optional<std::string> curr;
  std::optional<double> joco;
  std::optional<std::string> jocd360;
  std::optional<double> jocr500, jodr500, jocv500, jodv500, joci500, jodi500, jodo1060, joco1060, jodo1070, joco1070;
  std::optional<std::string> jocd1060;
  std::optional<double> jodo1360, joco1360, jodo70, joco70;
};

constexpr auto wire_record(wire::Tag<HybridPositionInner>) {
  using R = HybridPositionInner;
  using wire::field;
  using wire::Presence;
  return wire::record<R>(
      "PositionInner", field<&R::date>("date"), field<&R::comp, number_to_text>("comp"),
      field<&R::sett, number_to_text>("sett"), field<&R::lino>("lino"), field<&R::coli>("coli"),
      field<&R::symb>("symb"), field<&R::exdt, number_to_text>("exdt"),
      field<&R::stpr, parse_opt_tenths>("stpr", Presence::Defaulted),
      field<&R::capu, parse_opt_call_put_strict>("capu", Presence::Defaulted),
      field<&R::losh, parse_bs_action>("losh"), field<&R::pric>("pric"), field<&R::lots>("lots"),
      field<&R::polt>("polt"), field<&R::ortr, parse_opt_futopt_order_type>("ortr", Presence::Defaulted),
      field<&R::curr>("curr"), field<&R::joco>("joco"), field<&R::jocd360>("jocd360"),
      field<&R::jocr500>("jocr500"), field<&R::jodr500>("jodr500"), field<&R::jocv500>("jocv500"),
      field<&R::jodv500>("jodv500"), field<&R::joci500>("joci500"), field<&R::jodi500>("jodi500"),
      field<&R::jodo1060>("jodo1060"), field<&R::joco1060>("joco1060"), field<&R::jodo1070>("jodo1070"),
      field<&R::joco1070>("joco1070"), field<&R::jocd1060>("jocd1060"), field<&R::jodo1360>("jodo1360"),
      field<&R::joco1360>("joco1360"), field<&R::jodo70>("jodo70"), field<&R::joco70>("joco70"));
}

struct SpreadPosition {
  std::string date;
  std::string branch_no;
  std::string account;
  std::int32_t position_kind = 0;
  std::string symbol;
  std::string expiry_date;
  std::optional<double> strike_price;
  std::optional<CallPut> call_put;
  BSAction buy_sell = BSAction::Buy;
  std::optional<double> price;
  std::int64_t orig_lots = 0;
  std::int64_t tradable_lot = 0;
  std::optional<FutOptOrderType> order_type;
  std::optional<std::string> currency;
  std::string market_price;
  double initial_margin = 0;
  double maintenance_margin = 0;
  double clearing_margin = 0;
  double initial_margin_all_single = 0;
  double opt_value = 0;
  double opt_long_value = 0;
  double opt_short_value = 0;
  double profit_or_loss = 0;
  double premium = 0;
};

struct HybridPosition {
  std::string date;
  std::string branch_no;
  std::string account;
  bool is_spread = false;
  std::int32_t position_kind = 0;
  std::string symbol;
  std::string expiry_date;
  std::optional<double> strike_price;
  std::optional<CallPut> call_put;
  BSAction buy_sell = BSAction::Buy;
  std::optional<double> price;
  std::int64_t orig_lots = 0;
  std::int64_t tradable_lot = 0;
  std::optional<FutOptOrderType> order_type;
  std::optional<std::string> currency;
  std::string market_price;
  double initial_margin = 0;
  double maintenance_margin = 0;
  double clearing_margin = 0;
  double initial_margin_all_single = 0;
  double opt_value = 0;
  double opt_long_value = 0;
  double opt_short_value = 0;
  double profit_or_loss = 0;
  double premium = 0;
  std::optional<std::vector<SpreadPosition>> spreads;  // absent when the row had no leg list
};

// is_spread is "lino" 20; spreads stay absent.
HybridPosition hybrid_position_from_inner(HybridPositionInner inner);
SpreadPosition spread_position_from_inner(HybridPositionInner inner);

// One leg, decoded and converted; a bad leg is OtherError with the decoding text.
Result<SpreadPosition> read_spread_position_leg(const nlohmann::json& leg);
// One row with its legs: the legs are read first, and a bad leg fails the row before the row itself
// is decoded. A null "OBBPOSIT" is no leg list; any other value that is not a list fails the row.
Result<HybridPosition> read_hybrid_position_row(const nlohmann::json& row);

// Rows at "/OBBPOSITS/OBBPOSITS". Nothing there: EmptyTargetResponseError; a bad row or leg (or a value
// there that is not a list): OtherError with the decoding text.
Result<std::vector<HybridPosition>> parse_hybrid_position_response(const nlohmann::json& body);

// The multi-line form that str() and repr() show, the legs nested in it.
std::string text_form(const HybridPosition& p);
std::string text_form(const SpreadPosition& p);

}  // namespace vorel::models::futopt
