// Margin equity of a futures/options account: one row per currency, amounts sent as pairs of debit
// ("db") and credit ("cr") keys and turned into the public figures by its wire struct's rules.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "util/error.hpp"
#include "vorel/models/futopt/account/account_rows.hpp"
#include "vorel/models/utils/field_readers.hpp"
#include "vorel/models/utils/record.hpp"

namespace vorel::models::futopt {

// The public equity row. Every amount is a plain double defaulting to 0, so a missing pair shows
// as 0.0 rather than as absent.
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

// The first string of each member is its public name. The second, where given, is its wire key:
// for example, "comp" is read through number_to_text into branch_no. The amounts carry no key;
// their values come from EquityInner::finish.
constexpr auto description(wire::Tag<Equity>) {
  using R = Equity;
  using rec::member;
  // This order is the order of the members in equity_json_text and equity_repr_text, so reordering
  // changes both outputs.
  return rec::describe<R>(
      "Equity", member<&R::date>("date", "date"), member<&R::branch_no, number_to_text>("branch_no", "comp"),
      member<&R::account, number_to_text>("account", "sett"), member<&R::currency>("currency", "curr"),
      member<&R::yesterday_balance>("yesterday_balance"), member<&R::today_balance>("today_balance"),
      member<&R::initial_margin>("initial_margin"), member<&R::maintenance_margin>("maintenance_margin"),
      member<&R::clearing_margin>("clearing_margin"), member<&R::today_equity>("today_equity"),
      member<&R::today_deposit>("today_deposit"), member<&R::today_withdrawal>("today_withdrawal"),
      member<&R::today_trading_fee>("today_trading_fee"), member<&R::today_trading_tax>("today_trading_tax"),
      member<&R::receivable_premium>("receivable_premium"), member<&R::payable_premium>("payable_premium"),
      member<&R::excess_margin>("excess_margin"), member<&R::available_margin>("available_margin"),
      member<&R::disgorgement>("disgorgement"), member<&R::opt_pnl>("opt_pnl"), member<&R::opt_value>("opt_value"),
      member<&R::opt_long_value>("opt_long_value"), member<&R::opt_short_value>("opt_short_value"),
      member<&R::fut_realized_pnl>("fut_realized_pnl"), member<&R::fut_unrealized_pnl>("fut_unrealized_pnl"),
      member<&R::buy_lot>("buy_lot"), member<&R::sell_lot>("sell_lot"));
}

// A row as sent: every amount a pair of debit ("db") and credit ("cr") keys.
struct EquityInner : Equity {
  using Public = Equity;
  // Each wire amount is optional, so finish() can treat an absent key as 0 instead of failing the
  // row. Each field is named after its own wire key.
  std::optional<double> dbor0, cror0, dbor1, cror1, dbor10, cror10, dbor14, cror14, dbor20, cror20, dbor60, cror60,
      dbor70, cror70, dbor90, cror90, dbor360, cror360, dbor500, cror500, dbpr500, crpr500, dbvl500, crvl500, dbif500,
      crif500, dbor900, cror900, dbor1000, cror1000, dbvl1006, cror1006, dbor1060, cror1060, dbor1070, cror1070,
      dbor60001, cror60001;
  // Runs once all keys are read. It overwrites the computed Equity members from the pairs and
  // leaves date, branch_no, account and currency as read.
  void finish();
};

// The pair fields are listed here alongside the Equity table; each key reads into the optional of
// the same name.
constexpr auto wire_record(wire::Tag<EquityInner>) {
  using W = EquityInner;
  using wire::field;
  // Adding a pair means adding a member above, a field here and its use in finish().
  return rec::wire_table<Equity, W>(
      "EquityInner", field<&W::dbor0>("dbor0"), field<&W::cror0>("cror0"), field<&W::dbor1>("dbor1"),
      field<&W::cror1>("cror1"), field<&W::dbor10>("dbor10"), field<&W::cror10>("cror10"), field<&W::dbor14>("dbor14"),
      field<&W::cror14>("cror14"), field<&W::dbor20>("dbor20"), field<&W::cror20>("cror20"),
      field<&W::dbor60>("dbor60"), field<&W::cror60>("cror60"), field<&W::dbor70>("dbor70"),
      field<&W::cror70>("cror70"), field<&W::dbor90>("dbor90"), field<&W::cror90>("cror90"),
      field<&W::dbor360>("dbor360"), field<&W::cror360>("cror360"), field<&W::dbor500>("dbor500"),
      field<&W::cror500>("cror500"), field<&W::dbpr500>("dbpr500"), field<&W::crpr500>("crpr500"),
      field<&W::dbvl500>("dbvl500"), field<&W::crvl500>("crvl500"), field<&W::dbif500>("dbif500"),
      field<&W::crif500>("crif500"), field<&W::dbor900>("dbor900"), field<&W::cror900>("cror900"),
      field<&W::dbor1000>("dbor1000"), field<&W::cror1000>("cror1000"), field<&W::dbvl1006>("dbvl1006"),
      field<&W::cror1006>("cror1006"), field<&W::dbor1060>("dbor1060"), field<&W::cror1060>("cror1060"),
      field<&W::dbor1070>("dbor1070"), field<&W::cror1070>("cror1070"), field<&W::dbor60001>("dbor60001"),
      field<&W::cror60001>("cror60001"));
}

// Rows at "/CAFMAFUNS/CAFMAFUNS". Nothing there, or no list: EmptyTargetResponseError; a bad row:
// OtherError with the decoding text.
inline constexpr rec::Reply kEquityReply = account_rows_reply("/CAFMAFUNS/CAFMAFUNS");
// Each row is read as EquityInner and has its figures computed before it comes back as Equity.
Result<std::vector<Equity>> parse_equity_response(const nlohmann::json& body);

// str(): the 27 attributes as compact JSON. repr(): "Equity(" + the same object indented by two + ")".
std::string equity_json_text(const Equity& e);
// An amount that is not finite shows as null in both forms, since JSON has no number for it.
std::string equity_repr_text(const Equity& e);

}  // namespace vorel::models::futopt
