// Single futures/options positions: one row per open position, converted into the public record with
// its profit or loss, market price, margins and premium.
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

constexpr auto description(wire::Tag<Position>) {
  using R = Position;
  using rec::member;
  using wire::Presence;
  return rec::describe<R>(
      "Position", member<&R::date>("date", "date"), member<&R::branch_no, number_to_text>("branch_no", "comp"),
      member<&R::account, number_to_text>("account", "sett"), member<&R::position_kind>("position_kind", "coli"),
      member<&R::order_no>("order_no", "comm"), member<&R::symbol>("symbol", "symb"),
      member<&R::expiry_date, number_to_text>("expiry_date", "exdt"),
      member<&R::strike_price, parse_opt_tenths>("strike_price", "stpr", Presence::Defaulted),
      member<&R::call_put, parse_opt_call_put_strict>("call_put", "capu", Presence::Defaulted),
      member<&R::buy_sell, parse_bs_action>("buy_sell", "losh"), member<&R::price>("price", "pric"),
      member<&R::orig_lots>("orig_lots", "lots"), member<&R::tradable_lot>("tradable_lot", "polt"),
      member<&R::order_type, parse_opt_futopt_order_type>("order_type", "ortr", Presence::Defaulted),
      member<&R::currency>("currency", "curr500"), member<&R::profit_or_loss>("profit_or_loss"),
      member<&R::market_price>("market_price"), member<&R::initial_margin>("initial_margin"),
      member<&R::maintenance_margin>("maintenance_margin"), member<&R::clearing_margin>("clearing_margin"),
      member<&R::premium>("premium"));
}

// A row as sent: the amounts and market prices that the public figures come from.
struct PositionInner : Position {
  using Public = Position;
  std::optional<std::string> jocd360;
  std::optional<double> jodo360, joco360, jodo500, joco500, jocr500, jodr500, jocv500, jodv500, jodo1060, joco1060;
  std::optional<std::string> jocd1060;
  std::optional<double> jodo70, joco70;
  void finish();
};

constexpr auto wire_record(wire::Tag<PositionInner>) {
  using W = PositionInner;
  using wire::field;
  return rec::wire_table<Position, W>(
      "PositionInner", field<&W::jocd360>("jocd360"), field<&W::jodo360>("jodo360"), field<&W::joco360>("joco360"),
      field<&W::jodo500>("jodo500"), field<&W::joco500>("joco500"), field<&W::jocr500>("jocr500"),
      field<&W::jodr500>("jodr500"), field<&W::jocv500>("jocv500"), field<&W::jodv500>("jodv500"),
      field<&W::jodo1060>("jodo1060"), field<&W::joco1060>("joco1060"), field<&W::jocd1060>("jocd1060"),
      field<&W::jodo70>("jodo70"), field<&W::joco70>("joco70"));
}

// Rows at "/OBBPOSITS/OBBPOSITS". Nothing there, or no list: EmptyTargetResponseError; a bad row:
// OtherError with the decoding text.
inline constexpr rec::Reply kSinglePositionReply = account_rows_reply("/OBBPOSITS/OBBPOSITS");
Result<std::vector<Position>> parse_single_position_response(const nlohmann::json& body);

// The multi-line form that str() and repr() show.
std::string text_form(const Position& p);

// The first pair whose both halves are present, "jod" minus "joc"; 0.0 when neither pair is complete.
double profit_or_loss_of(const std::optional<double>& jodo_first, const std::optional<double>& joco_first,
                         const std::optional<double>& jodo_second, const std::optional<double>& joco_second);

// "jocd1060" when present, else "jocd360", else "0.0".
std::string market_price_of(std::optional<std::string> jocd1060, std::optional<std::string> jocd360);

}  // namespace vorel::models::futopt
