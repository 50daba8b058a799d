// The frame of every gateway operation, and the description of a plain one.
//
// A call runs in two halves. Under the session lock: the entry line, the account and permission checks,
// the operation's own checks, the request built, registered and sent (the connector lock only around the
// send). Then, with no lock held: the wait for this call's own reply, the elapsed-time line and the
// reading of the reply. So a stalled call never holds up another call of the session, and a logout from
// another thread ends a waiting call at once (its connection closes under it).
//
// A plain account query or order call is an Operation: entry text, permission, service, request maker
// and reply reader. Operations with more logic (the realized gains, the logins) are written from the
// two halves, query_call and order_call.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "util/log.hpp"
#include "util/text.hpp"
#include "vorel/command.hpp"
#include "vorel/errors/domain_errors.hpp"
#include "vorel/methods/services.hpp"
#include "vorel/models/account.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"

namespace vorel {

// Where the entry line goes, and whether it is written only once the checks passed.
struct EntryLine {
  log::Level level = log::Level::Info;
  std::string_view target = log::kClient;
  bool after_checks = false;
};

namespace detail {

using Clock = std::chrono::steady_clock;

inline void elapsed_line(std::string_view label, Clock::time_point start) {
  if (!label.empty()) log::info(log::kClient, std::string(label) + duration_text(Clock::now() - start));
}

}  // namespace detail

// A waiting call. `prepare()` runs under the session lock and returns the request (or the error that
// stops the call); the reply is awaited with no lock held. `elapsed` ("[bank remain]: ") is written
// after the call whatever its outcome, unless empty.
template <class Prepare>
Result<nlohmann::json> query_call(SdkCore& core, const WaitingService& service, Prepare&& prepare,
                                  std::string_view elapsed = {}) {
  auto start = detail::Clock::now();
  std::optional<Result<SentCall>> sent;
  {
    auto session = core.lock();
    auto request = prepare();
    if (!request) return std::move(request).error();
    start = detail::Clock::now();
    sent.emplace(core.send_query(service, *request));
  }
  auto reply = *sent ? await_reply(std::move(*sent).value()) : Result<nlohmann::json>(std::move(*sent).error());
  detail::elapsed_line(elapsed, start);
  return reply;
}

// An order call. `prepare()` runs under the session lock and returns the command; the signed request
// is sent and the reply awaited with no lock held. A failure before the wait comes back as an SdkError;
// `elapsed` ("[place_order]: ") is written after a successful reply only.
template <class Prepare>
Result<nlohmann::json> order_call(SdkCore& core, const OrderService& service, Prepare&& prepare,
                                  std::string_view elapsed) {
  auto start = detail::Clock::now();
  std::optional<Result<PendingReply>> sent;
  {
    auto session = core.lock();
    auto command = prepare();
    if (!command) return Error(into_sdk_error(command.error()));
    sent.emplace(core.send(service, *command));
  }
  if (!*sent) return Error(into_sdk_error(sent->error()));
  auto reply = wait_order_reply(std::move(*sent).value());
  if (reply) detail::elapsed_line(elapsed, start);
  return reply;
}

// One plain operation on an account of the session, described once. `In...` are its inputs after the
// account, in the order of the Python signature.
template <class Service, class Body, class Out, class... In>
struct Operation {
  std::string (*entry)(const Account&, const In&...);  // the entry line's text
  EntryLine entry_line;
  Permission permission;
  const Service& service;
  // The operation's own checks and logs, and its request; runs under the session lock.
  Result<Command<Body>> (*command)(SdkCore&, const Account&, In&...);
  std::string_view elapsed;  // the elapsed-time line's label; empty: none
  Result<Out> (*read)(const nlohmann::json& reply, const Account& account);
  Market market = Market::Stock;

  Result<Out> operator()(SdkCore& core, Account account, In... in) const {
    auto prepare = [&]() -> Result<Command<Body>> {
      auto entry_log = [&] { log::write(entry_line.level, entry_line.target, entry(account, in...)); };
      if (!entry_line.after_checks) entry_log();
      if (Status st = core.check_trading_account(account, market, permission); !st) return std::move(st).error();
      if (entry_line.after_checks) entry_log();
      return command(core, account, in...);
    };
    Result<nlohmann::json> reply = [&] {
      if constexpr (std::is_same_v<Service, OrderService>)
        return order_call(core, service, prepare, elapsed);
      else
        return query_call(core, service, prepare, elapsed);
    }();
    if (!reply) return std::move(reply).error();
    return read(*reply, account);
  }
};

template <class Body, class Out, class... In>
using Query = Operation<WaitingService, Body, Out, In...>;
template <class Body, class Out, class... In>
using OrderCall = Operation<OrderService, Body, Out, In...>;

// The request of an operation on an account: the session's header of the market (an order change's
// kind and the unblock flag, async flag 2, set on it), the body.
template <class Body>
Command<Body> account_command(const SdkCore& core, const Account& account, Body body, Market market = Market::Stock,
                              std::optional<Oxtp> oxtp = std::nullopt, bool is_async = false) {
  StockCommon header = core.common(market);
  if (oxtp) header.oxtp = oxtp;
  if (is_async) header.async_flag = 2;
  return Command<Body>{account, std::move(header), std::move(body), 1};
}

// What plain operations share.
namespace operation {

// A request whose body takes nothing but the account.
template <class Body, Body (*Make)(), Market M = Market::Stock>
Result<Command<Body>> plain_command(SdkCore& core, const Account& a) {
  return account_command(core, a, Make(), M);
}

// An entry line that names only the operation.
template <const char* Text, class... In>
std::string named_entry(const Account&, const In&...) {
  return Text;
}

// An entry line of the operation's label ("[bank remain] account=") and the account.
template <const char* Label, class... In>
std::string account_entry(const Account& a, const In&...) {
  return Label + text_form(a);
}

// A reply read by the records' own reader alone.
template <class Out, Result<Out> (*Parse)(const nlohmann::json&)>
Result<Out> read_with(const nlohmann::json& reply, const Account&) {
  return Parse(reply);
}

// "true" or "false" in the entry lines.
inline const char* flag(bool b) { return b ? "true" : "false"; }

// Hands a session event to the event listener; one it no longer takes is logged.
inline void queue_event(SdkCore& core, SdkEvent event) {
  if (!send_event(core.event_sender(), std::move(event))) log::error("sdk_core::vorel::vorel_sdk", "send event error");
}

}  // namespace operation

}  // namespace vorel
