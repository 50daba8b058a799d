// Margin equity of a futures/options account: one row per currency, amounts sent as pairs of debit
// ("db") and credit ("cr") keys and turned into the public figures by one conversion.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/error.hpp"
#include "vorel/models/utils/field_readers.hpp"
#include "vorel/models/utils/json_reader.hpp"

namespace vorel::models::futopt {

struct EquityInner {
  std::string date;
  std::string comp;
  std::string sett;
  std::string curr;
  std::optional<double> dbor0, cror0, dbor1, cror1, dbor10, cror10, dbor14, cror14, dbor20, cror20, dbor60, cror60,
      dbor70, cror70, dbor90, cror90, dbor360, cror360, dbor500, cror500, dbpr500, crpr500, dbvl500, crvl500,
      dbif500, crif500, dbor900, cror900, dbor1000, cror1000, dbvl1006, cror1006, dbor1060, cror1060, dbor1070,
      cror1070, dbor60001, cror60001;
};

constexpr auto wire_record(wire::Tag<EquityInner>) {
  using R = EquityInner;
  using wire::field;
  return wire::record<R>(
      "EquityInner", field<&R::date>("date"), field<&R::comp, number_to_text>("comp"),
      field<&R::sett, number_to_text>("sett"), field<&R::curr>("curr"), field<&R::dbor0>("dbor0"),
      field<&R::cror0>("cror0"), field<&R::dbor1>("dbor1"), field<&R::cror1>("cror1"), field<&R::dbor10>("dbor10"),
      field<&R::cror10>("cror10"), field<&R::dbor14>("dbor14"), field<&R::cror14>("cror14"),
      field<&R::dbor20>("dbor20"), field<&R::cror20>("cror20"), field<&R::dbor60>("dbor60"),
      field<&R::cror60>("cror60"), field<&R::dbor70>("dbor70"), field<&R::cror70>("cror70"),
      field<&R::dbor90>("dbor90"), field<&R::cror90>("cror90"), field<&R::dbor360>("dbor360"),
      field<&R::cror360>("cror360"), field<&R::dbor500>("dbor500"), field<&R::cror500>("cror500"),
      field<&R::dbpr500>("dbpr500"), field<&R::crpr500>("crpr500"), field<&R::dbvl500>("dbvl500"),
      field<&R::crvl500>("crvl500"), field<&R::dbif500>("dbif500"), field<&R::crif500>("crif500"),
      field<&R::dbor900>("dbor900"), field<&R::cror900>("cror900"), field<&R::dbor1000>("dbor1000"),
      field<&R::cror1000>("cror1000"), field<&R::dbvl1006>("dbvl1006"), field<&R::cror1006>("cror1006"),
      field<&R::dbor1060>("dbor1060"), field<&R::cror1060>("cror1060"), field<&R::dbor1070>("dbor1070"),
      field<&R::cror1070>("cror1070"), field<&R::dbor60001>("dbor60001"), field<&R::cror60001>("cror60001"));
}

struct Equity {
  std::string date;
  std::string branch_no;
  std::string account;
  std::string currency;
  double yesterday_balance = 0;
  double today_balance = 0;
  double initial_margin = 0;
  double maintenance_margin = 0;
  double clearing_margin = 0;
  double today_equity = 0;
  double today_deposit = 0;
  double today_withdrawal = 0;
  double today_trading_fee = 0;
  double today_trading_tax = 0;
  double receivable_premium = 0;
  double payable_premium = 0;
  double excess_margin = 0;
  double available_margin = 0;
  double disgorgement = 0;
  double opt_pnl = 0;
  double opt_value = 0;
  double opt_long_value = 0;
  double opt_short_value = 0;
  double fut_realized_pnl = 0;
  double fut_unrealized_pnl = 0;
  double buy_lot = 0;
  double sell_lot = 0;
};

Equity equity_from_inner(EquityInner inner);

// Rows at "/CAFMAFUNS/CAFMAFUNS". Nothing there: EmptyTargetResponseError; a bad row (or a value there
// that is not a list): OtherError with the decoding text.
Result<std::vector<Equity>> parse_equity_response(const nlohmann::json& body);

// str(): the 27 attributes as compact JSON. repr(): "Equity(" + the same object indented by two + ")".
std::string equity_json_text(const Equity& e);
std::string equity_repr_text(const Equity& e);

}  // namespace vorel::models::futopt
