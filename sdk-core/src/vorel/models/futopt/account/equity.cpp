#include "vorel/models/futopt/account/equity.hpp"

#include <cmath>
#include <utility>

#include "vorel/models/futopt/account/account_rows.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::models::futopt {

namespace {

double amount(const std::optional<double>& v) { return v.value_or(0.0); }

std::string json_string(const std::string& s) {
  return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// JSON number layout: whole values keep ".0", exponent from 1e16 and below 1e-5; no JSON number
// exists for an infinity, so it is null.
std::string json_number(double v) { return std::isfinite(v) ? text::float_in_error(v) : "null"; }

std::vector<std::pair<const char*, std::string>> equity_members(const Equity& e) {
  std::vector<std::pair<const char*, std::string>> m;
  m.reserve(27);
  m.emplace_back("date", json_string(e.date));
  m.emplace_back("branch_no", json_string(e.branch_no));
  m.emplace_back("account", json_string(e.account));
  m.emplace_back("currency", json_string(e.currency));
  const std::pair<const char*, double> amounts[] = {
      {"yesterday_balance", e.yesterday_balance},   {"today_balance", e.today_balance},
      {"initial_margin", e.initial_margin},         {"maintenance_margin", e.maintenance_margin},
      {"clearing_margin", e.clearing_margin},       {"today_equity", e.today_equity},
      {"today_deposit", e.today_deposit},           {"today_withdrawal", e.today_withdrawal},
      {"today_trading_fee", e.today_trading_fee},   {"today_trading_tax", e.today_trading_tax},
      {"receivable_premium", e.receivable_premium}, {"payable_premium", e.payable_premium},
      {"excess_margin", e.excess_margin},           {"available_margin", e.available_margin},
      {"disgorgement", e.disgorgement},             {"opt_pnl", e.opt_pnl},
      {"opt_value", e.opt_value},                   {"opt_long_value", e.opt_long_value},
      {"opt_short_value", e.opt_short_value},       {"fut_realized_pnl", e.fut_realized_pnl},
      {"fut_unrealized_pnl", e.fut_unrealized_pnl}, {"buy_lot", e.buy_lot},
      {"sell_lot", e.sell_lot}};
  for (const auto& [name, value] : amounts) m.emplace_back(name, json_number(value));
  return m;
}

}  // namespace

Equity equity_from_inner(EquityInner in) {
  Equity e;
  e.date = std::move(in.date);
  e.branch_no = std::move(in.comp);
  e.account = std::move(in.sett);
  e.currency = std::move(in.curr);
  e.yesterday_balance = amount(in.dbor0) - amount(in.cror0);
  e.today_balance = amount(in.dbor90) - amount(in.cror90);
  e.initial_margin = amount(in.cror500) - amount(in.dbor500);
  e.maintenance_margin = amount(in.crpr500) - amount(in.dbpr500);
  e.clearing_margin = amount(in.crvl500) - amount(in.dbvl500);
  e.today_equity = amount(in.dbor900) - amount(in.cror900);
  e.today_deposit = amount(in.dbor1);
  e.today_withdrawal = amount(in.cror1);
  e.today_trading_fee = (amount(in.cror14) - amount(in.dbor14)) + (amount(in.cror10) - amount(in.dbor10));
  e.today_trading_tax = amount(in.cror20) - amount(in.dbor20);
  e.receivable_premium = amount(in.dbor70);
  e.payable_premium = amount(in.cror70);
  e.excess_margin = e.today_equity - e.initial_margin;
  e.available_margin = amount(in.dbor1000) - amount(in.cror1000);
  e.disgorgement = amount(in.cror1006);
  e.opt_pnl = amount(in.dbor1060) - amount(in.cror1060);
  e.opt_value = amount(in.dbor1070) - amount(in.cror1070);
  e.opt_long_value = amount(in.dbor1070);
  e.opt_short_value = amount(in.cror1070);
  e.fut_realized_pnl = amount(in.dbor60) - amount(in.cror60);
  e.fut_unrealized_pnl = amount(in.dbor360) - amount(in.cror360);
  e.buy_lot = amount(in.cror60001);
  e.sell_lot = amount(in.dbor60001);
  return e;
}

Result<std::vector<Equity>> parse_equity_response(const nlohmann::json& body) {
  return read_account_rows<Equity>(body, "/CAFMAFUNS/CAFMAFUNS", [](const nlohmann::json& row) {
    return read_and_convert<EquityInner>(row, equity_from_inner);
  });
}

std::string equity_json_text(const Equity& e) {
  std::string out = "{";
  bool first = true;
  for (const auto& [name, value] : equity_members(e)) {
    if (!first) out += ',';
    first = false;
    out += '"';
    out += name;
    out += "\":";
    out += value;
  }
  out += '}';
  return out;
}

std::string equity_repr_text(const Equity& e) {
  std::string out = "Equity({\n";
  bool first = true;
  for (const auto& [name, value] : equity_members(e)) {
    if (!first) out += ",\n";
    first = false;
    out += "  \"";
    out += name;
    out += "\": ";
    out += value;
  }
  out += "\n})";
  return out;
}

}  // namespace vorel::models::futopt
