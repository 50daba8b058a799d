// Condition orders: placements (plain, with stop exits, time-sliced, day-trade; plain and time-sliced
// for futures/options too), the cancel and the look-ups. Each checks the account, the login and the trading permission
// before anything is sent; the look-ups and the cancel take the futures/options market too (absent: stock).
// Parameters come in the order of the Python methods, whose rows call these directly.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/error.hpp"
#include "vorel/methods/condition/child_order.hpp"
#include "vorel/methods/condition/condition.hpp"
#include "vorel/methods/condition/condition_order.hpp"
#include "vorel/methods/condition/day_trade.hpp"
#include "vorel/methods/condition/split_description.hpp"
#include "vorel/models/account.hpp"
#include "vorel/models/condition/detail.hpp"
#include "vorel/models/condition/response.hpp"
#include "vorel/vorel_sdk/condition/condition_call.hpp"

namespace vorel::condition {

namespace mc = models::condition;
namespace mco = methods::condition;
using Details = std::vector<mc::ConditionDetail>;

Result<mc::ConditionOrderResult> place_contract_order(SdkCore& core, Account account, std::string start_date,
                                                      std::string end_date, StopSign stop_sign,
                                                      std::vector<mco::Condition> conditions, mco::ConditionOrder order,
                                                      std::optional<mco::TPSLWrapper> child_info);

// The futures/options placements: a "futopt" account of this login, the futures/options trading
// permission, and the order's night market in the request's line.
Result<mc::ConditionOrderResult> place_futopt_contract_order(SdkCore& core, Account account, std::string start_date,
                                                             std::string end_date, StopSign stop_sign,
                                                             std::vector<mco::Condition> conditions,
                                                             mco::FutOptConditionOrder order,
                                                             std::optional<mco::FutOptTPSLWrapper> child_info);

Result<mc::ConditionOrderResult> condition_stop_order(SdkCore& core, Account account, std::string start_date,
                                                      std::string end_date, StopSign stop_sign,
                                                      std::vector<mco::Condition> conditions, mco::ConditionOrder order,
                                                      std::vector<mco::Condition> stop_conditions,
                                                      std::optional<std::vector<mco::Condition>> second_stop_conditions,
                                                      std::optional<mco::TPSLWrapper> child_info);

Result<mc::ConditionOrderResult> place_time_slice_order(SdkCore& core, Account account, std::string start_date,
                                                        std::string end_date, StopSign stop_sign,
                                                        mco::SplitDescription split, mco::ConditionOrder order);

Result<mc::ConditionOrderResult> place_futopt_time_slice_order(SdkCore& core, Account account, std::string start_date,
                                                               std::string end_date, StopSign stop_sign,
                                                               mco::SplitDescription split,
                                                               mco::FutOptConditionOrder order);

Result<mc::ConditionOrderResult> condition_daytrade(SdkCore& core, Account account, StopSign stop_sign,
                                                    std::string end_time, std::vector<mco::Condition> conditions,
                                                    mco::ConditionOrder order, mco::ConditionDayTrade day_trade,
                                                    std::optional<mco::TPSLWrapper> child_info,
                                                    std::optional<bool> fix_session);

// The gateway's advisory text of the cancel.
Result<std::string> cancel_condition_order(SdkCore& core, Account account, std::string guid, FutOptMarket market);

Result<Details> query_condition_order(SdkCore& core, Account account, FutOptMarket market,
                                      std::optional<ConditionStatus> status);
Result<Details> query_condition_history_all(SdkCore& core, Account account, std::string start_date,
                                            std::string end_date, FutOptMarket market,
                                            std::optional<HistoryStatus> history_type);
// The three look-ups by identifier keep only the rows of the given account.
Result<Details> query_by_guid(SdkCore& core, Account account, std::string guid, FutOptMarket market);
Result<Details> query_condition_daytrade_by_guid(SdkCore& core, Account account, std::string guid);
Result<Details> query_time_slice_order(SdkCore& core, Account account, std::string batch_no, FutOptMarket market);

// The placement result of a reply, and the rows of a query reply.
Result<mc::ConditionOrderResult> read_placement(Result<nlohmann::json> reply);
Result<Details> read_details(Result<nlohmann::json> reply);

}  // namespace vorel::condition
