// Single futures/options positions: one row per open position, converted into the public record with
// its profit or loss, market price, margins and premium.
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

struct PositionInner {
  std::string date;
  std::string comp;
  std::string sett;
  std::int32_t coli = 0;
  std::string comm;
  std::string symb;
  std::string exdt;
  std::optional<double> stpr;
  std::optional<CallPut> capu;
  BSAction losh = BSAction::Buy;
  std::optional<double> pric;
  std::int64_t lots = 0;
  std::int64_t polt = 0;
  std::optional<FutOptOrderType> ortr;
  std::optional<std::string> curr500;
  std::optional<std::string> jocd360;
  std::optional<double> jodo360, joco360, jodo500, joco500, jocr500, jodr500, jocv500, jodv500, jodo1060, joco1060;
  std::optional<std::string> jocd1060;
  std::optional<double> jodo70, joco70;
};

constexpr auto wire_record(wire::Tag<PositionInner>) {
  using R = PositionInner;
  using wire::field;
  using wire::Presence;
  return wire::record<R>(
      "PositionInner", field<&R::date>("date"), field<&R::comp, number_to_text>("comp"),
      field<&R::sett, number_to_text>("sett"), field<&R::coli>("coli"), field<&R::comm>("comm"),
      field<&R::symb>("symb"), field<&R::exdt, number_to_text>("exdt"),
      field<&R::stpr, parse_opt_tenths>("stpr", Presence::Defaulted),
      field<&R::capu, parse_opt_call_put_strict>("capu", Presence::Defaulted),
      field<&R::losh, parse_bs_action>("losh"), field<&R::pric>("pric"), field<&R::lots>("lots"),
      field<&R::polt>("polt"), field<&R::ortr, parse_opt_futopt_order_type>("ortr", Presence::Defaulted),
      field<&R::curr500>("curr500"), field<&R::jocd360>("jocd360"), field<&R::jodo360>("jodo360"),
      field<&R::joco360>("joco360"), field<&R::jodo500>("jodo500"), field<&R::joco500>("joco500"),
      field<&R::jocr500>("jocr500"), field<&R::jodr500>("jodr500"), field<&R::jocv500>("jocv500"),
      field<&R::jodv500>("jodv500"), field<&R::jodo1060>("jodo1060"), field<&R::joco1060>("joco1060"),
      field<&R::jocd1060>("jocd1060"), field<&R::jodo70>("jodo70"), field<&R::joco70>("joco70"));
}

struct Position {
  std::string date;
  std::string branch_no;
  std::string account;
  std::int32_t position_kind = 0;
  std::string order_no;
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
  double profit_or_loss = 0;
  std::string market_price;
  double initial_margin = 0;
  double maintenance_margin = 0;
  double clearing_margin = 0;
  double premium = 0;
};

Position position_from_inner(PositionInner inner);

// Rows at "/OBBPOSITS/OBBPOSITS". Nothing there: EmptyTargetResponseError; a bad row (or a value there
// that is not a list): OtherError with the decoding text.
Result<std::vector<Position>> parse_single_position_response(const nlohmann::json& body);

// The multi-line form that str() and repr() show.
std::string text_form(const Position& p);

// The first pair whose both halves are present, "jod" minus "joc"; 0.0 when neither pair is complete.
double profit_or_loss_of(const std::optional<double>& jodo_first, const std::optional<double>& joco_first,
                         const std::optional<double>& jodo_second, const std::optional<double>& joco_second);

// "jocd1060" when present, else "jocd360", else "0.0".
std::string market_price_of(std::optional<std::string> jocd1060, std::optional<std::string> jocd360);

}  // namespace vorel::models::futopt
