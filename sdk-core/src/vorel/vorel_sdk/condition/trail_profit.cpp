/*
 * Places trailing-profit orders for stock and futures/options accounts and looks up their open
 * orders and history. Each call is a prepare lambda that builds a ConditionRequest and is handed
 * to condition_call, and the reply goes through read_placement or read_details. The two placements
 * share one template, and overloads of market_of, header_of and trail_record, chosen by the
 * order's type, supply the market, the header and the contract-record builder. The look-ups share
 * look_up_checks and take their header from the account's type but their market code and line from
 * the given market.
 */
#include "vorel/vorel_sdk/condition/trail_profit.hpp"

#include "util/date.hpp"
#include "vorel/methods/condition/contract_order.hpp"
#include "vorel/methods/date_checks.hpp"

namespace vorel::condition {

namespace {

using nlohmann::json;

// The header of the look-ups follows the account, not the market.
StockCommon account_header(const Account& account) {
  // Any account type other than "futopt" gets the stock header.
  return account.account_type == "futopt" ? futopt_domain_common() : stock_domain_common();
}

// Gives the orderKindNo of the open-order look-up; an account of neither type sends it as an empty
// string.
std::string trail_kind_of(const Account& account) {
  if (account.account_type == "stock") return std::string(mco::kStockTrailKind);
  if (account.account_type == "futopt") return std::string(mco::kFutoptTrailKind);
  return {};
}

// Both the session-account check and the permission come from the queried market, not from the
// account's type, and the first failure is returned.
Status look_up_checks(const SdkCore& core, const Account& account, const FutOptMarket& market) {
  if (Status st = check_session_account(core, account, account_market(market)); !st) return st;
  return core.check_permission(market_permission(market));
}

// What a trailing placement does differently for a stock and a futures/options order.
Market market_of(const mco::TrailOrder&) { return Market::Stock; }
Market market_of(const mco::FutOptTrailOrder&) { return Market::FutOpt; }
StockCommon header_of(const mco::TrailOrder&) { return stock_domain_common(); }
StockCommon header_of(const mco::FutOptTrailOrder&) { return futopt_domain_common(); }
// Picks the record builder by the order's type; both builders take the same dates, person and
// account.
Result<mco::ContractOrder> trail_record(const std::string& start, const std::string& end, StopSign stop_sign,
                                        const mco::TrailOrder& order, const models::PersonalInfo& person,
                                        const Account& account) {
  return mco::build_trail_order(start, end, stop_sign, order, person, account);
}
Result<mco::ContractOrder> trail_record(const std::string& start, const std::string& end, StopSign stop_sign,
                                        const mco::FutOptTrailOrder& order, const models::PersonalInfo& person,
                                        const Account& account) {
  return mco::build_futopt_trail_order(start, end, stop_sign, order, person, account);
}

// The account must be one of this login's, of the order's domain, with that domain's permission.
template <class Order>
Result<mc::ConditionOrderResult> trail_placement(SdkCore& core, const Account& account, const std::string& start_date,
                                                 const std::string& end_date, StopSign stop_sign, const Order& order) {
  // Each step returns on its first failure, so nothing is built or sent unless every check and
  // build step passes, in the order written.
  auto prepare = [&]() -> Result<ConditionRequest> {
    const Market market = market_of(order);
    if (Status st = core.check_logged_in(); !st) return std::move(st).error();
    if (Status st = check_session_account(core, account, market); !st) return std::move(st).error();
    if (Status st =
            core.check_permission(market == Market::Stock ? Permission::StockTrading : Permission::FutoptTrading);
        !st)
      return std::move(st).error();
    if (Status st = mco::check(order); !st) return std::move(st).error();
    // Only the end date goes through check_date_window with 90 and the label; the start date is
    // only normalized.
    auto start = normalize_slash_date(start_date);
    if (!start) return std::move(start).error();
    auto end = check_date_window(end_date, 90, "Conditional orders");
    if (!end) return std::move(end).error();
    auto person = session_person(core);
    if (!person) return std::move(person).error();
    auto record = trail_record(*start, *end, stop_sign, order, *person, account);
    if (!record) return std::move(record).error();
    // The body is the contract record as JSON text, sent as "Subscribe" under the header that
    // matches the order's type.
    return ConditionRequest{header_of(order), "Subscribe", body_text(mco::contract_order_json(*record)), std::nullopt};
  };
  // Both placements log their elapsed time under the same "[trail_profit_order]: " label.
  return read_placement(condition_call(core, ConditionCall::Set, "[trail_profit_order]: ", prepare));
}

}  // namespace

Result<mc::ConditionOrderResult> trail_profit_order(SdkCore& core, Account account, std::string start_date,
                                                    std::string end_date, StopSign stop_sign, mco::TrailOrder order) {
  return trail_placement(core, account, start_date, end_date, stop_sign, order);
}

Result<mc::ConditionOrderResult> futopt_trail_profit_order(SdkCore& core, Account account, std::string start_date,
                                                           std::string end_date, StopSign stop_sign,
                                                           mco::FutOptTrailOrder order) {
  return trail_placement(core, account, start_date, end_date, stop_sign, order);
}

Result<Details> query_trail_order(SdkCore& core, Account account, FutOptMarket market) {
  auto prepare = [&]() -> Result<ConditionRequest> {
    // The header follows the account, while marketType and the line follow the given market.
    if (Status st = look_up_checks(core, account, market); !st) return std::move(st).error();
    // telno is always "0", and unit carries the account's branch number.
    json body = {{"acno", account.account},
                 {"marketType", market_code(market)},
                 {"orderKindNo", trail_kind_of(account)},
                 {"telno", "0"},
                 {"unit", account.branch_no}};
    return ConditionRequest{account_header(account), "QMT01", body_text(body), lino_of_market(market)};
  };
  return read_details(condition_call(core, ConditionCall::Get, "[query_trail_order]: ", prepare));
}

Result<Details> query_trail_order_history(SdkCore& core, Account account, std::string start_date, std::string end_date,
                                          FutOptMarket market) {
  auto prepare = [&]() -> Result<ConditionRequest> {
    if (Status st = look_up_checks(core, account, market); !st) return std::move(st).error();
    // Both dates are only normalized here, and no window is checked, unlike the placements.
    auto start = normalize_slash_date(start_date);
    if (!start) return std::move(start).error();
    auto end = normalize_slash_date(end_date);
    if (!end) return std::move(end).error();
    json body = {{"acno", account.account}, {"endDate", *end}, {"marketType", market_code(market)},
                 {"stDate", *start},        {"telno", "0"},    {"unit", account.branch_no}};
    return ConditionRequest{account_header(account), "QMH01", body_text(body), lino_of_market(market)};
  };
  return read_details(condition_call(core, ConditionCall::Get, "[query_trail_order_history]: ", prepare));
}

}  // namespace vorel::condition
