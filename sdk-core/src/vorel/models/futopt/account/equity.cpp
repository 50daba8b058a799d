/*
 * Turns futures/options equity rows from debit/credit amount pairs into public figures, and
 * renders an Equity as JSON text. Each row is read as EquityInner, and its finish() computes every
 * figure from the pairs. Both text forms walk the members of description(Tag<Equity>) through
 * each_json_member, so names and order come from that description.
 */
#include "vorel/models/futopt/account/equity.hpp"

#include <cmath>
#include <tuple>
#include <type_traits>
#include <utility>

namespace vorel::models::futopt {

namespace {

// An absent amount counts as 0.
double amount(const std::optional<double>& v) { return v.value_or(0.0); }

std::string json_value(const std::string& s) {
  // The replace handler turns invalid UTF-8 into replacement characters instead of throwing from
  // dump.
  return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// JSON number layout: whole values keep ".0", exponent from 1e16 and below 1e-5; no JSON number
// exists for an infinity, so it is null.
std::string json_value(double v) { return std::isfinite(v) ? text::float_in_error(v) : "null"; }

// The members in text order as JSON name/value pairs: the record's str and repr are JSON objects.
template <class F>
void each_json_member(const Equity& e, F&& f) {
  // For each member, reads the field through its member pointer and formats it by type: strings
  // quoted and escaped, doubles as numbers.
  static constexpr auto d = rec::description_of<Equity>();
  std::apply([&](const auto&... m) { (f(m.name, json_value(e.*std::remove_cvref_t<decltype(m)>::pointer)), ...); },
             d.members);
}

}  // namespace

void EquityInner::finish() {
  yesterday_balance = amount(dbor0) - amount(cror0);
  today_balance = amount(dbor90) - amount(cror90);
  initial_margin = amount(cror500) - amount(dbor500);
  maintenance_margin = amount(crpr500) - amount(dbpr500);
  clearing_margin = amount(crvl500) - amount(dbvl500);
  today_equity = amount(dbor900) - amount(cror900);
  today_deposit = amount(dbor1);
  today_withdrawal = amount(cror1);
  // The fee adds two pairs. For example, cror14 5, dbor14 1, cror10 3 and dbor10 0 give 4 + 3 = 7.
  today_trading_fee = (amount(cror14) - amount(dbor14)) + (amount(cror10) - amount(dbor10));
  today_trading_tax = amount(cror20) - amount(dbor20);
  receivable_premium = amount(dbor70);
  payable_premium = amount(cror70);
  // This line depends on today_equity and initial_margin set above, so it must stay after them.
  // For example, dbor900 1000, cror900 0, cror500 300 and dbor500 100 give 1000 - 200 = 800.
  excess_margin = today_equity - initial_margin;
  available_margin = amount(dbor1000) - amount(cror1000);
  disgorgement = amount(cror1006);
  opt_pnl = amount(dbor1060) - amount(cror1060);
  opt_value = amount(dbor1070) - amount(cror1070);
  opt_long_value = amount(dbor1070);
  opt_short_value = amount(cror1070);
  fut_realized_pnl = amount(dbor60) - amount(cror60);
  fut_unrealized_pnl = amount(dbor360) - amount(cror360);
  buy_lot = amount(cror60001);
  sell_lot = amount(dbor60001);
}

Result<std::vector<Equity>> parse_equity_response(const nlohmann::json& body) {
  // A null list counts as no list, as read_account_rows describes.
  return read_account_rows<Equity>(body, kEquityReply, wire::read_finished<EquityInner>);
}

std::string equity_json_text(const Equity& e) {
  std::string out = "{";
  each_json_member(e, [&](std::string_view name, const std::string& value) {
    // A size above 1 means a member is already written, so every member after the first gets a
    // comma.
    if (out.size() > 1) out += ',';
    out += '"';
    out += name;
    out += "\":";
    out += value;
  });
  out += '}';
  return out;
}

std::string equity_repr_text(const Equity& e) {
  std::string out = "Equity({";
  bool first = true;
  each_json_member(e, [&](std::string_view name, const std::string& value) {
    // Each member goes on its own line, and the first one has no leading comma.
    out += first ? "\n" : ",\n";
    first = false;
    out += "  \"";
    out += name;
    out += "\": ";
    out += value;
  });
  // The result looks like: Equity({\n  "date": "...",\n  ...\n}).
  out += "\n})";
  return out;
}

}  // namespace vorel::models::futopt
