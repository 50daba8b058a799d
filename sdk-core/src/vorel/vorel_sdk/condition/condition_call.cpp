/*
 * Holds the small helpers the condition-order operations share, plus run, which turns a prepared
 * ConditionRequest into a Command carrying the set or get body and hands it to query_call. The
 * builder that query_call runs under the session lock is the one that calls `prepare`. So every
 * check and session read inside `prepare` happens under that lock, and an error from it ends the
 * call before sending.
 */
#include "vorel/vorel_sdk/condition/condition_call.hpp"

#include "vorel/methods/condition_bodies.hpp"
#include "vorel/vorel_sdk/operation.hpp"

namespace vorel::condition {

// Only the two night markets carry a lino value. Day markets and stock (nullopt) carry none.
std::optional<std::string> lino_of_market(const FutOptMarket& market) {
  if (market == FutOptConditionMarketType::FutureNight) return "31";
  if (market == FutOptConditionMarketType::OptionNight) return "32";
  return std::nullopt;
}

std::string market_code(const FutOptMarket& market) {
  // nullopt means a stock request, "T". The trailing return covers a value outside the
  // enumerators.
  if (!market) return "T";
  switch (*market) {
    case FutOptConditionMarketType::Future: return "F";
    case FutOptConditionMarketType::Option: return "O";
    case FutOptConditionMarketType::FutureNight: return "G";
    case FutOptConditionMarketType::OptionNight: return "P";
  }
  return "T";
}

// Any market that is present, of whatever kind, counts as futures/options here and in
// account_market.
Permission market_permission(const FutOptMarket& market) {
  return market ? Permission::FutoptTrading : Permission::StockTrading;
}

Market account_market(const FutOptMarket& market) { return market ? Market::FutOpt : Market::Stock; }

std::string body_text(const nlohmann::json& body) {
  // dump(-1) gives compact text, and nlohmann's default map keeps keys sorted. The replace handler
  // substitutes invalid UTF-8 instead of throwing.
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<models::PersonalInfo> session_person(const SdkCore& core) {
  // A session with no person gives NotLoginError. Otherwise the stored record is parsed, and that
  // parse can itself fail.
  auto person = core.person();
  if (!person) return SdkError::of(SdkError::Kind::NotLoginError);
  return wire::read_record<models::PersonalInfo>(*person);
}

Status check_session_account(const SdkCore& core, const Account& account, Market market) {
  return core.check_account(account, market);
}

const nlohmann::json& response_member(const nlohmann::json& reply) {
  // A function-local static, so the returned reference stays valid whatever reply is passed in.
  static const nlohmann::json kNull;
  if (!reply.is_object()) return kNull;
  auto it = reply.find("RESPONSE");
  return it == reply.end() ? kNull : *it;
}

namespace detail {
namespace {

template <class Body>
Result<nlohmann::json> run(SdkCore& core, const WaitingService& service, std::string_view label,
                           const std::function<Result<ConditionRequest>()>& prepare) {
  return query_call(
      core, service,
      [&]() -> Result<Command<Body>> {
        auto request = prepare();
        if (!request) return std::move(request).error();
        ConditionRequest& r = *request;
        // The request's parts are moved into the Command, so each result of `prepare` is used
        // once.
        return Command<Body>{std::nullopt, std::move(r.header),
                             Body{std::move(r.webapi), std::move(r.body), std::move(r.lino)}, 1};
      },
      label);
}

}  // namespace

Result<nlohmann::json> run_condition_call(SdkCore& core, ConditionCall kind, std::string_view label,
                                          const std::function<Result<ConditionRequest>()>& prepare) {
  // Set uses the ConditionSet body and waiting service; every other kind uses ConditionGet.
  if (kind == ConditionCall::Set) return run<methods::ConditionSet>(core, WaitingService::ConditionSet, label, prepare);
  return run<methods::ConditionGet>(core, WaitingService::ConditionGet, label, prepare);
}

}  // namespace detail

}  // namespace vorel::condition
