// The frame shared by the condition-order and trailing-order operations: the checks and the request are
// made under the session lock, the call to the condition-order service (signed for placements and the
// cancel) is awaited with no lock held, one elapsed-time line follows every call that was sent, and the
// reply's "RESPONSE" member is what the operation reads.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "vorel/command.hpp"
#include "vorel/errors/domain_errors.hpp"
#include "vorel/models/account.hpp"
#include "vorel/models/auth/login_reply.hpp"
#include "vorel/types/futopt_condition_enums.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"

namespace vorel::condition {

using FutOptMarket = std::optional<FutOptConditionMarketType>;

// One request of the condition-order service.
struct ConditionRequest {
  StockCommon header;
  std::string webapi;
  std::string body;  // compact JSON text
  std::optional<std::string> lino;
};

// Placements and the cancel go signed through the set call, the queries through the get call.
enum class ConditionCall { Set, Get };

// "31" for FutureNight, "32" for OptionNight; none otherwise (stock requests have no market).
std::optional<std::string> lino_of_market(const FutOptMarket& market);
// "T" for stock, "F", "O", "G", "P" for the futures/options markets.
std::string market_code(const FutOptMarket& market);
Permission market_permission(const FutOptMarket& market);
Market account_market(const FutOptMarket& market);

// Compact JSON text, keys in byte order.
std::string body_text(const nlohmann::json& body);

// The person of the session's login (a logged-in session always has one).
Result<models::PersonalInfo> session_person(const SdkCore& core);

// The account is one of this login's accounts, suited to its kind of login and to the market.
Status check_session_account(const SdkCore& core, const Account& account, Market market);

// The reply's "RESPONSE" member; null when the reply is no object or lacks it.
const nlohmann::json& response_member(const nlohmann::json& reply);

namespace detail {
Result<nlohmann::json> run_condition_call(SdkCore& core, ConditionCall kind, std::string_view label,
                                          const std::function<Result<ConditionRequest>()>& prepare);
}

// `prepare` runs under the session lock and gives the request or the error that stops the operation
// (then nothing is sent and no line is written). `label` is the elapsed-time line's text.
template <class F>
Result<nlohmann::json> condition_call(SdkCore& core, ConditionCall kind, std::string_view label, F&& prepare) {
  return detail::run_condition_call(core, kind, label, std::function<Result<ConditionRequest>()>(prepare));
}

}  // namespace vorel::condition
