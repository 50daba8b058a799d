/*
 * Implements the condition-order operations: contract, stop, time-slice and day-trade placements,
 * the cancel, and the look-ups. Each public function builds a `prepare` lambda. The lambda starts
 * with its session checks, then checks the order and dates, reads the session's person, and builds
 * the JSON body. condition_call runs that lambda under the session lock and sends the result, and
 * read_placement, read_details or the cancel reader unwraps the reply's RESPONSE member. Stock and
 * futures/options placements share the contract_placement and time_slice_placement templates,
 * which pick market-specific builders through overloads on the order type.
 */
#include "vorel/vorel_sdk/condition/condition_orders.hpp"

#include "util/date.hpp"
#include "vorel/methods/condition/condition_string.hpp"
#include "vorel/methods/condition/contract_order.hpp"
#include "vorel/methods/date_checks.hpp"
#include "vorel/models/condition/detail_result.hpp"

namespace vorel::condition {

namespace {

using nlohmann::json;

// These are the limits handed to check_date_window for the end dates of contract and stop orders
// and of time-slice orders, together with the name used in its messages.
constexpr std::uint64_t kConditionWindow = 90;
constexpr std::string_view kConditionWindowName = "Conditional orders";
constexpr std::uint64_t kTimeSliceWindow = 180;
constexpr std::string_view kTimeSliceWindowName = "Time Slice Order condition orders";

// A placement's session checks, after the order's own account-kind check: logged in, an account of
// this login in the order's domain, that domain's trading permission.
Status placement_checks(const SdkCore& core, const Account& account, Status kind, Market market) {
  // The caller's account-kind result comes first, so a wrong kind of account is reported ahead of
  // a missing login.
  if (!kind) return kind;
  if (Status st = core.check_logged_in(); !st) return st;
  if (Status st = check_session_account(core, account, market); !st) return st;
  // The market chosen by the caller decides which trading permission is required.
  return core.check_permission(market == Market::Stock ? Permission::StockTrading : Permission::FutoptTrading);
}

Status stock_placement_checks(const SdkCore& core, const Account& account, Status kind) {
  return placement_checks(core, account, std::move(kind), Market::Stock);
}

Status contract_status(std::optional<ContractError> e) {
  // A ContractError from the order checks becomes an SdkError; no error means success.
  if (e) return SdkError::wrap(std::move(*e));
  return {};
}

ConditionRequest stock_request(std::string webapi, const json& body) {
  return ConditionRequest{stock_domain_common(), std::move(webapi), body_text(body), std::nullopt};
}

// The session checks of the cancel and the look-ups that name an account's market.
Status market_checks(const SdkCore& core, const Account& account, const FutOptMarket& market) {
  // The account must belong to this login in the market's domain, and then that market's
  // permission is needed (stock trading for nullopt).
  if (Status st = check_session_account(core, account, account_market(market)); !st) return st;
  return core.check_permission(market_permission(market));
}

StockCommon market_header(const FutOptMarket& market) {
  return market ? futopt_domain_common() : stock_domain_common();
}

// Turns a 0-based member into a 1-based, two-digit suffix. numbered("QCT", 0) gives "QCT01" and 9
// gives "10", while 99 gives "100" with no padding.
std::string numbered(std::string_view prefix, int member) {
  std::string n = std::to_string(member + 1);
  if (n.size() < 2) n.insert(0, "0");
  return std::string(prefix) + n;
}

// Keeps only the rows whose account equals the requested account. For example, a reply of three
// rows with one match yields one row.
Details own_rows(Details rows, const Account& account) {
  Details kept;
  for (auto& row : rows)
    if (row.account == account.account) kept.push_back(std::move(row));
  return kept;
}

// The child of a take-profit/stop-loss wrapper, already checked.
Result<mco::ContractOrder> tpsl_child(const std::string& start, const std::string& end,
                                      const mco::ConditionOrder& order, const models::PersonalInfo& person,
                                      const Account& account, const mco::TPSLWrapper& w, std::string_view kind_no) {
  // The wrapper is turned into child fields first, and a failure there stops the build.
  auto prepared = mco::prepare_tpsl_child(w);
  if (!prepared) return std::move(prepared).error();
  return mco::build_tpsl_child_order(start, end, order, person, account, *prepared, kind_no);
}

template <class Order>
std::string_view child_kind_no(const Order& order, const std::vector<mco::Condition>& conditions) {
  // With exactly one condition, the kind number depends on the order and that condition. With none
  // or several, it depends on the order alone.
  return conditions.size() == 1 ? mco::single_order_kind_no(order, conditions.front())
                                : mco::multi_order_kind_no(order);
}

// What a placement does differently for a stock and a futures/options order.
Market market_of(const mco::ConditionOrder&) { return Market::Stock; }
// These overloads are picked at compile time from the order type inside the placement templates.
Market market_of(const mco::FutOptConditionOrder&) { return Market::FutOpt; }

// Stock requests have no market; a futures/options order's market gives the night lines.
ConditionRequest placement_request(const mco::ConditionOrder&, std::string webapi, const json& body) {
  return stock_request(std::move(webapi), body);
}
// A futures/options request carries the futures/options header and the lino of the order's own
// market. FutureNight gives "31", and a plain Future gives none.
ConditionRequest placement_request(const mco::FutOptConditionOrder& order, std::string webapi, const json& body) {
  return ConditionRequest{futopt_domain_common(), std::move(webapi), body_text(body),
                          lino_of_market(order.market_type)};
}

// Each wrapper type has its own contract check.
Status wrapper_check(const mco::TPSLWrapper& w) { return contract_status(mco::check_tpsl_wrapper(w)); }
Status wrapper_check(const mco::FutOptTPSLWrapper& w) { return contract_status(mco::check_futopt_tpsl_wrapper(w)); }

Result<mco::ContractOrder> tpsl_child(const std::string& start, const std::string& end,
                                      const mco::FutOptConditionOrder& order, const models::PersonalInfo& person,
                                      const Account& account, const mco::FutOptTPSLWrapper& w,
                                      std::string_view kind_no) {
  auto prepared = mco::prepare_futopt_tpsl_child(w);
  if (!prepared) return std::move(prepared).error();
  return mco::build_futopt_tpsl_child_order(start, end, order, person, account, *prepared, kind_no);
}

Result<mco::ContractOrder> parent_order(const std::string& start, const std::string& end, StopSign stop_sign,
                                        const std::vector<mco::Condition>& conditions, const mco::ConditionOrder& order,
                                        const models::PersonalInfo& person, const Account& account) {
  return mco::build_condition_order(start, end, stop_sign, conditions, order, person, account);
}
Result<mco::ContractOrder> parent_order(const std::string& start, const std::string& end, StopSign stop_sign,
                                        const std::vector<mco::Condition>& conditions,
                                        const mco::FutOptConditionOrder& order, const models::PersonalInfo& person,
                                        const Account& account) {
  return mco::build_futopt_condition_order(start, end, stop_sign, conditions, order, person, account);
}

Result<mco::SplitDescription> split_wire(const mco::ConditionOrder& order, const mco::SplitDescription& split) {
  return mco::split_description_wire(order, split);
}
Result<mco::SplitDescription> split_wire(const mco::FutOptConditionOrder& order, const mco::SplitDescription& split) {
  return mco::futopt_split_description_wire(order, split);
}

Result<mco::ContractOrder> time_slice_record(const std::string& start, const std::string& end, StopSign stop_sign,
                                             const mco::SplitDescription& wire, const mco::ConditionOrder& order,
                                             const models::PersonalInfo& person, const Account& account) {
  return mco::build_time_slice_order(start, end, stop_sign, wire, order, person, account);
}
Result<mco::ContractOrder> time_slice_record(const std::string& start, const std::string& end, StopSign stop_sign,
                                             const mco::SplitDescription& wire, const mco::FutOptConditionOrder& order,
                                             const models::PersonalInfo& person, const Account& account) {
  return mco::build_futopt_time_slice_order(start, end, stop_sign, wire, order, person, account);
}

template <class Order, class Wrapper>
Result<mc::ConditionOrderResult> contract_placement(SdkCore& core, const Account& account,
                                                    const std::string& start_date, const std::string& end_date,
                                                    StopSign stop_sign, const Order& order,
                                                    const std::vector<mco::Condition>& conditions,
                                                    const std::optional<Wrapper>& child_info) {
  // The checks run in order: session, order, wrapper, then dates. A malformed order or child is
  // therefore reported before the dates are read.
  auto prepare = [&]() -> Result<ConditionRequest> {
    if (Status st = placement_checks(core, account, mco::check_account_type(order, account), market_of(order)); !st)
      return std::move(st).error();
    if (Status st = mco::check(order); !st) return std::move(st).error();
    if (child_info)
      if (Status st = wrapper_check(*child_info); !st) return std::move(st).error();
    auto start = normalize_slash_date(start_date);
    if (!start) return std::move(start).error();
    // Only the end date is bounded by the window; the start date is only normalised.
    auto end = check_date_window(end_date, kConditionWindow, kConditionWindowName);
    if (!end) return std::move(end).error();
    auto person = session_person(core);
    if (!person) return std::move(person).error();
    auto parent = parent_order(*start, *end, stop_sign, conditions, order, *person, account);
    if (!parent) return std::move(parent).error();
    // Without a child, the parent goes alone as "Subscribe". With a child, both go as
    // "Subscribe2", the child under sO_C and the parent under sO_P.
    if (!child_info) return placement_request(order, "Subscribe", mco::contract_order_json(*parent));
    // The child's kind number comes from the parent's order and conditions.
    auto child = tpsl_child(*start, *end, order, *person, account, *child_info, child_kind_no(order, conditions));
    if (!child) return std::move(child).error();
    json body = {{"sO_C", mco::contract_order_json(*child)}, {"sO_P", mco::contract_order_json(*parent)}};
    return placement_request(order, "Subscribe2", body);
  };
  // The stock and futures/options placements share this label.
  return read_placement(condition_call(core, ConditionCall::Set, "[place_contract_order]: ", prepare));
}

template <class Order>
Result<mc::ConditionOrderResult> time_slice_placement(SdkCore& core, const Account& account,
                                                      const std::string& start_date, const std::string& end_date,
                                                      StopSign stop_sign, const Order& order,
                                                      const mco::SplitDescription& split) {
  auto prepare = [&]() -> Result<ConditionRequest> {
    if (Status st = placement_checks(core, account, mco::check_account_type(order, account), market_of(order)); !st)
      return std::move(st).error();
    if (Status st = mco::check(order); !st) return std::move(st).error();
    // The split is checked and turned into its wire form before the dates, so a bad split is
    // reported first.
    if (auto fault = mco::check_split_description(split)) return SdkError::wrap(std::move(*fault));
    auto wire = split_wire(order, split);
    if (!wire) return std::move(wire).error();
    auto start = normalize_slash_date(start_date);
    if (!start) return std::move(start).error();
    auto end = check_date_window(end_date, kTimeSliceWindow, kTimeSliceWindowName);
    if (!end) return std::move(end).error();
    auto person = session_person(core);
    if (!person) return std::move(person).error();
    auto record = time_slice_record(*start, *end, stop_sign, *wire, order, *person, account);
    if (!record) return std::move(record).error();
    // The body has the shape {"pso": {"Description": split, "po": order record}}.
    json body = {
        {"pso", {{"Description", mco::split_description_json(*wire)}, {"po", mco::contract_order_json(*record)}}}};
    return placement_request(order, "SplitSmartOrder", body);
  };
  return read_placement(condition_call(core, ConditionCall::Set, "[condition_single]: ", prepare));
}

}  // namespace

Result<mc::ConditionOrderResult> read_placement(Result<json> reply) {
  // A failure from the call passes through unchanged. Otherwise the RESPONSE member is read and
  // then unwrapped, and either step can fail.
  if (!reply) return std::move(reply).error();
  auto result = mc::read_condition_result(response_member(*reply));
  if (!result) return std::move(result).error();
  return mc::unwrap_condition_result(*result);
}

Result<Details> read_details(Result<json> reply) {
  if (!reply) return std::move(reply).error();
  auto result = mc::read_condition_detail_result(response_member(*reply));
  if (!result) return std::move(result).error();
  return mc::unwrap_condition_detail_result(std::move(result).value());
}

Result<mc::ConditionOrderResult> place_contract_order(SdkCore& core, Account account, std::string start_date,
                                                      std::string end_date, StopSign stop_sign,
                                                      std::vector<mco::Condition> conditions, mco::ConditionOrder order,
                                                      std::optional<mco::TPSLWrapper> child_info) {
  // The stock and futures/options entry points are thin wrappers. The template's overloads make
  // the difference.
  return contract_placement(core, account, start_date, end_date, stop_sign, order, conditions, child_info);
}

Result<mc::ConditionOrderResult> place_futopt_contract_order(SdkCore& core, Account account, std::string start_date,
                                                             std::string end_date, StopSign stop_sign,
                                                             std::vector<mco::Condition> conditions,
                                                             mco::FutOptConditionOrder order,
                                                             std::optional<mco::FutOptTPSLWrapper> child_info) {
  return contract_placement(core, account, start_date, end_date, stop_sign, order, conditions, child_info);
}

Result<mc::ConditionOrderResult> condition_stop_order(SdkCore& core, Account account, std::string start_date,
                                                      std::string end_date, StopSign stop_sign,
                                                      std::vector<mco::Condition> conditions, mco::ConditionOrder order,
                                                      std::vector<mco::Condition> stop_conditions,
                                                      std::optional<std::vector<mco::Condition>> second_stop_conditions,
                                                      std::optional<mco::TPSLWrapper> child_info) {
  // This placement exists only for stock, and unlike contract_placement its wrapper is checked
  // only after the dates and the person.
  auto prepare = [&]() -> Result<ConditionRequest> {
    if (Status st = stock_placement_checks(core, account, mco::check_account_type(order, account)); !st)
      return std::move(st).error();
    if (Status st = mco::check(order); !st) return std::move(st).error();
    auto start = normalize_slash_date(start_date);
    if (!start) return std::move(start).error();
    auto end = check_date_window(end_date, kConditionWindow, kConditionWindowName);
    if (!end) return std::move(end).error();
    auto person = session_person(core);
    if (!person) return std::move(person).error();
    // The parent is a plain condition parent of its own kind.
    auto parent = mco::build_condition_order(*start, *end, stop_sign, conditions, order, *person, account);
    if (!parent) return std::move(parent).error();
    // The built parent's kind number is replaced with this fixed value, whatever
    // build_condition_order set.
    parent->orderKindNo = "1310";
    json body = {{"sO_P", mco::contract_order_json(*parent)}};
    // The child's kind number is derived from the entry conditions, not the stop conditions.
    if (child_info) {
      if (Status st = contract_status(mco::check_tpsl_wrapper(*child_info)); !st) return std::move(st).error();
      auto child = tpsl_child(*start, *end, order, *person, account, *child_info, child_kind_no(order, conditions));
      if (!child) return std::move(child).error();
      body["sO_C"] = mco::contract_order_json(*child);
    }
    // The exit: the same order on the stop conditions, marked as a closing notice at level 2.
    auto exit = mco::build_condition_order(*start, *end, stop_sign, stop_conditions, order, *person, account);
    if (!exit) return std::move(exit).error();
    // si1 is optional, so notify is set only when it is present; the level is set in every case.
    if (exit->si1) exit->si1->notify = "C";
    exit->orderLevel = "2";
    if (second_stop_conditions) {
      auto strings = mco::joined_condition_strings(*second_stop_conditions, order);
      if (!strings) return std::move(strings).error();
      // si2 copies si1 after its notify was set, and sc2 holds the joined strings of the second
      // conditions. Without a second set, both stay as built.
      exit->si2 = exit->si1;
      exit->sc2 = std::move(strings).value();
    }
    body["sO_PEO"] = mco::contract_order_json(*exit);
    // The body holds sO_P, sO_PEO and, when a child is given, sO_C.
    return stock_request("SubscribeAPI", body);
  };
  return read_placement(condition_call(core, ConditionCall::Set, "[condition_stop_order]: ", prepare));
}

Result<mc::ConditionOrderResult> place_time_slice_order(SdkCore& core, Account account, std::string start_date,
                                                        std::string end_date, StopSign stop_sign,
                                                        mco::SplitDescription split, mco::ConditionOrder order) {
  return time_slice_placement(core, account, start_date, end_date, stop_sign, order, split);
}

Result<mc::ConditionOrderResult> place_futopt_time_slice_order(SdkCore& core, Account account, std::string start_date,
                                                               std::string end_date, StopSign stop_sign,
                                                               mco::SplitDescription split,
                                                               mco::FutOptConditionOrder order) {
  return time_slice_placement(core, account, start_date, end_date, stop_sign, order, split);
}

Result<mc::ConditionOrderResult> condition_daytrade(SdkCore& core, Account account, StopSign stop_sign,
                                                    std::string end_time, std::vector<mco::Condition> conditions,
                                                    mco::ConditionOrder order, mco::ConditionDayTrade day_trade,
                                                    std::optional<mco::TPSLWrapper> child_info,
                                                    std::optional<bool> fix_session) {
  auto prepare = [&]() -> Result<ConditionRequest> {
    // Only an account of type "stock" passes. Any other type gives AccountTypeError, reported
    // ahead of the login check.
    Status kind = account.account_type == "stock" ? Status{} : Status(SdkError::of(SdkError::Kind::AccountTypeError));
    if (Status st = stock_placement_checks(core, account, std::move(kind)); !st) return std::move(st).error();
    if (Status st = mco::check(order); !st) return std::move(st).error();
    // Every record of a day-trade order carries today at UTC+8.
    const std::string today = slash_date(today_utc_plus_8());
    auto date = normalize_slash_date(today);
    if (!date) return std::move(date).error();
    auto person = session_person(core);
    if (!person) return std::move(person).error();
    // end_time is passed as given, and auto_cancel comes from day_trade.
    auto parent = mco::build_day_trade_parent_order(*date, end_time, stop_sign, conditions, order, *person, account,
                                                    day_trade.auto_cancel);
    if (!parent) return std::move(parent).error();
    json body = {{"sO_P", mco::contract_order_json(*parent)}};
    if (child_info) {
      if (Status st = contract_status(mco::check_tpsl_wrapper(*child_info)); !st) return std::move(st).error();
      auto prepared = mco::prepare_tpsl_child(*child_info);
      if (!prepared) return std::move(prepared).error();
      // The day-trade child always uses kDayTradeKind, not child_kind_no.
      auto child = mco::build_day_trade_child_order(*date, order, *person, account, *prepared, mco::kDayTradeKind);
      if (!child) return std::move(child).error();
      body["sO_C"] = mco::contract_order_json(*child);
    }
    auto exit = mco::build_day_trade_exit_order(*date, order, *person, account, day_trade);
    if (!exit) return std::move(exit).error();
    body["sO_DT"] = mco::contract_order_json(*exit);
    // A fix_session of nullopt counts as false, so no sO_DTF record is added.
    if (fix_session.value_or(false)) {
      auto fixing = mco::build_fix_session_order(*date, order, *person, account, day_trade);
      if (!fixing) return std::move(fixing).error();
      body["sO_DTF"] = mco::contract_order_json(*fixing);
    }
    return stock_request("SubscribeDT", body);
  };
  return read_placement(condition_call(core, ConditionCall::Set, "[condition_daytrade]: ", prepare));
}

Result<std::string> cancel_condition_order(SdkCore& core, Account account, std::string guid, FutOptMarket market) {
  auto prepare = [&]() -> Result<ConditionRequest> {
    if (Status st = market_checks(core, account, market); !st) return std::move(st).error();
    auto person = session_person(core);
    if (!person) return std::move(person).error();
    // cancelUser is the session person's ptid, so a cancel needs a logged-in person record.
    json body = {{"cancelCH", mco::kSubscribeChannel}, {"cancelUser", person->ptid}, {"guid", guid}};
    // Both the header and the lino follow the market argument.
    return ConditionRequest{market_header(market), "CancelSubScribe", body_text(body), lino_of_market(market)};
  };
  auto reply = condition_call(core, ConditionCall::Set, "[cancel_condition_order]: ", prepare);
  if (!reply) return std::move(reply).error();
  auto result = mc::read_cancel_result(response_member(*reply));
  if (!result) return std::move(result).error();
  // Any replyCode other than "0" becomes OtherError carrying the advisory. A "0" returns the
  // advisory as the result.
  if (result->reply.replyCode != "0") return SdkError::with_err(SdkError::Kind::OtherError, result->reply.advisory);
  return std::move(result->reply.advisory);
}

Result<Details> query_condition_order(SdkCore& core, Account account, FutOptMarket market,
                                      std::optional<ConditionStatus> status) {
  auto prepare = [&]() -> Result<ConditionRequest> {
    if (Status st = market_checks(core, account, market); !st) return std::move(st).error();
    json body = {{"acno", account.account},
                 {"marketType", market_code(market)},
                 {"orderBy", ""},
                 {"orderKindNo", "0"},
                 {"telno", "0"},
                 {"unit", account.branch_no}};
    // The webapi is "QCT" followed by the status's integer value plus one in two digits. For
    // example, a value of 2 gives "QCT03", and nullopt uses Type1.
    return ConditionRequest{market_header(market),
                            numbered("QCT", static_cast<int>(status.value_or(ConditionStatus::Type1))), body_text(body),
                            lino_of_market(market)};
  };
  return read_details(condition_call(core, ConditionCall::Get, "[query_condition_order]: ", prepare));
}

Result<Details> query_condition_history_all(SdkCore& core, Account account, std::string start_date,
                                            std::string end_date, FutOptMarket market,
                                            std::optional<HistoryStatus> history_type) {
  auto prepare = [&]() -> Result<ConditionRequest> {
    if (Status st = market_checks(core, account, market); !st) return std::move(st).error();
    auto start = normalize_slash_date(start_date);
    if (!start) return std::move(start).error();
    // Unlike placements, both history dates are only normalised; no window applies to them.
    auto end = normalize_slash_date(end_date);
    if (!end) return std::move(end).error();
    json body = {{"acno", account.account}, {"endDate", *end}, {"marketType", market_code(market)}, {"orderBy", ""},
                 {"stDate", *start},        {"telno", "0"},    {"unit", account.branch_no}};
    return ConditionRequest{market_header(market),
                            numbered("QCH", static_cast<int>(history_type.value_or(HistoryStatus::Type1))),
                            body_text(body), lino_of_market(market)};
  };
  return read_details(condition_call(core, ConditionCall::Get, "[query_condition_history_all]: ", prepare));
}

Result<Details> query_by_guid(SdkCore& core, Account account, std::string guid, FutOptMarket market) {
  auto prepare = [&]() -> Result<ConditionRequest> {
    if (Status st = market_checks(core, account, market); !st) return std::move(st).error();
    // dtfguid and dtguid are sent as the text "null", not as JSON null.
    json body = {{"dtfguid", "null"}, {"dtguid", "null"}, {"guid", guid}};
    // The header follows the account's type, while the lino follows the market argument.
    StockCommon header = account.account_type == "futopt" ? futopt_domain_common() : stock_domain_common();
    return ConditionRequest{std::move(header), "QByGuid", body_text(body), lino_of_market(market)};
  };
  auto rows = read_details(condition_call(core, ConditionCall::Get, "[query by guid]: ", prepare));
  if (!rows) return rows;
  // Rows that belong to other accounts are dropped from the reply.
  return own_rows(std::move(rows).value(), account);
}

Result<Details> query_condition_daytrade_by_guid(SdkCore& core, Account account, std::string guid) {
  auto prepare = [&]() -> Result<ConditionRequest> {
    // The check uses stock only (a nullopt market), and the request carries the stock header.
    if (Status st = market_checks(core, account, std::nullopt); !st) return std::move(st).error();
    return stock_request("QByGuidDT", json{{"guid", guid}});
  };
  auto rows = read_details(condition_call(core, ConditionCall::Get, "[query_condition_order]: ", prepare));
  if (!rows) return rows;
  return own_rows(std::move(rows).value(), account);
}

Result<Details> query_time_slice_order(SdkCore& core, Account account, std::string batch_no, FutOptMarket market) {
  auto prepare = [&]() -> Result<ConditionRequest> {
    if (Status st = market_checks(core, account, market); !st) return std::move(st).error();
    return ConditionRequest{market_header(market), "QByBatchNo", body_text(json{{"batchNo", batch_no}}),
                            lino_of_market(market)};
  };
  auto rows = read_details(condition_call(core, ConditionCall::Get, "[query_time_slice_order]: ", prepare));
  if (!rows) return rows;
  // Only rows for this account are returned, as in the other guid and batch look-ups.
  return own_rows(std::move(rows).value(), account);
}

}  // namespace vorel::condition
