// Hybrid positions: single and spread positions in one reply; a spread row carries its legs under
// "OBBPOSIT", each leg a full row of the same wire record.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "util/error.hpp"
#include "vorel/models/futopt/account/account_rows.hpp"
#include "vorel/models/utils/enum_readers.hpp"
#include "vorel/models/utils/field_readers.hpp"
#include "vorel/models/utils/record.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::models::futopt {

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

// A row and a leg share their members and keys; only a row has the spread flag and the legs.
template <class R>
constexpr auto describe_position(std::string_view name) {
  using rec::member;
  using wire::Presence;
  auto spread_flag = [] {
    if constexpr (requires { &R::is_spread; })
      return std::tuple(member<&R::is_spread>("is_spread"));
    else
      return std::tuple();
  };
  auto legs = [] {
    if constexpr (requires { &R::spreads; })
      return std::tuple(member<&R::spreads>("spreads"));
    else
      return std::tuple();
  };
  auto members = std::tuple_cat(
      std::tuple(member<&R::date>("date", "date"), member<&R::branch_no, number_to_text>("branch_no", "comp"),
                 member<&R::account, number_to_text>("account", "sett")),
      spread_flag(),
      std::tuple(member<&R::position_kind>("position_kind", "coli"), member<&R::symbol>("symbol", "symb"),
                 member<&R::expiry_date, number_to_text>("expiry_date", "exdt"),
                 member<&R::strike_price, parse_opt_tenths>("strike_price", "stpr", Presence::Defaulted),
                 member<&R::call_put, parse_opt_call_put_strict>("call_put", "capu", Presence::Defaulted),
                 member<&R::buy_sell, parse_bs_action>("buy_sell", "losh"), member<&R::price>("price", "pric"),
                 member<&R::orig_lots>("orig_lots", "lots"), member<&R::tradable_lot>("tradable_lot", "polt"),
                 member<&R::order_type, parse_opt_futopt_order_type>("order_type", "ortr", Presence::Defaulted),
                 member<&R::currency>("currency", "curr"), member<&R::market_price>("market_price"),
                 member<&R::initial_margin>("initial_margin"), member<&R::maintenance_margin>("maintenance_margin"),
                 member<&R::clearing_margin>("clearing_margin"),
                 member<&R::initial_margin_all_single>("initial_margin_all_single"), member<&R::opt_value>("opt_value"),
                 member<&R::opt_long_value>("opt_long_value"), member<&R::opt_short_value>("opt_short_value"),
                 member<&R::profit_or_loss>("profit_or_loss"), member<&R::premium>("premium")),
      legs());
  return std::apply([&](auto... m) { return rec::describe<R>(name, m...); }, members);
}

constexpr auto description(wire::Tag<SpreadPosition>) { return describe_position<SpreadPosition>("SpreadPosition"); }
constexpr auto description(wire::Tag<HybridPosition>) { return describe_position<HybridPosition>("HybridPosition"); }

// A row or a leg as sent (the gateway names both "PositionInner", though they differ from the single
// position's row): one table for both public records.
template <class P>
struct HybridPositionInner : P {
  using Public = P;
  std::int32_t lino = 0;
  std::optional<double> joco;
  std::optional<std::string> jocd360;
  std::optional<double> jocr500, jodr500, jocv500, jodv500, joci500, jodi500, jodo1060, joco1060, jodo1070, joco1070;
  std::optional<std::string> jocd1060;
  std::optional<double> jodo1360, joco1360, jodo70, joco70;
  void finish();
};

template <class P>
constexpr auto wire_record(wire::Tag<HybridPositionInner<P>>) {
  using W = HybridPositionInner<P>;
  using wire::field;
  return rec::wire_table<P, W>(
      "PositionInner", field<&W::lino>("lino").at(3), field<&W::joco>("joco"), field<&W::jocd360>("jocd360"),
      field<&W::jocr500>("jocr500"), field<&W::jodr500>("jodr500"), field<&W::jocv500>("jocv500"),
      field<&W::jodv500>("jodv500"), field<&W::joci500>("joci500"), field<&W::jodi500>("jodi500"),
      field<&W::jodo1060>("jodo1060"), field<&W::joco1060>("joco1060"), field<&W::jodo1070>("jodo1070"),
      field<&W::joco1070>("joco1070"), field<&W::jocd1060>("jocd1060"), field<&W::jodo1360>("jodo1360"),
      field<&W::joco1360>("joco1360"), field<&W::jodo70>("jodo70"), field<&W::joco70>("joco70"));
}

// One leg; the error is the decoding text.
Result<SpreadPosition> read_spread_position_leg(const nlohmann::json& leg);
// One row with its legs: the legs are read first, and a bad leg fails the row before the row itself
// is decoded. A null "OBBPOSIT" is no leg list; any other value that is not a list fails the row.
// is_spread is "lino" 20.
Result<HybridPosition> read_hybrid_position_row(const nlohmann::json& row);

// Rows at "/OBBPOSITS/OBBPOSITS". Nothing there, or no list: EmptyTargetResponseError; a bad row or
// leg: OtherError with the decoding text.
inline constexpr rec::Reply kHybridPositionReply = account_rows_reply("/OBBPOSITS/OBBPOSITS");
Result<std::vector<HybridPosition>> parse_hybrid_position_response(const nlohmann::json& body);

// The multi-line form that str() and repr() show, the legs nested in it.
std::string text_form(const HybridPosition& p);
std::string text_form(const SpreadPosition& p);

}  // namespace vorel::models::futopt
