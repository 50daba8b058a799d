/*
 * Fetches today's order lists, the order history and the fill history for futures/options, each
 * sent on the FutOpt market under FutoptTrading. The first three share one request shape built by
 * order_request and one reader, read_orders; they differ only in the date they ask for and whether
 * the detail flag is set. Today's date comes from order_results_date when the command is built, so
 * a night-session query just after midnight still asks for the previous trading day. The fill
 * history calls query_call directly with its own preparation step instead of a Query table entry.
 */
#include "vorel/vorel_sdk/futopt/futopt_result.hpp"

#include "util/date.hpp"
#include "util/log.hpp"
#include "vorel/methods/date_checks.hpp"
#include "vorel/methods/futopt_query_bodies.hpp"
#include "vorel/models/utils/reply_reader.hpp"
#include "vorel/vorel_sdk/operation.hpp"

namespace vorel::futopt {

namespace {

namespace mf = models::futopt;
namespace mfo = methods::futopt;
using MarketType = std::optional<FutOptMarketType>;

constexpr std::string_view kResultTarget = "sdk_core::vorel::vorel_sdk::futopt::futopt_result";

// No market type asks for all four markets, as a list of numbers.
mfo::FutOptOrderResultRequest order_request(std::string date, MarketType market_type, bool with_detail) {
  mfo::FutOptOrderResultRequest r;
  r.date = std::move(date);
  // Only the detailed query and the history set verb; the plain list of today's orders leaves it
  // unset.
  if (with_detail) r.verb = "1";
  if (market_type)
    r.market_type = market_type;
  else
    r.market_type2 = std::vector<std::int64_t>{1, 2, 31, 32};
  return r;
}

// A list that is missing or no list at all finds nothing; a row that does not decode fails the query.
Result<OrderList> read_orders(const nlohmann::json& reply, const Account&) {
  // The rows are read at the pointer /XBFTXORDS/XBFTXORDS, an array nested inside a member of the
  // same name.
  const nlohmann::json* rows = rec::value_at(reply, "/XBFTXORDS/XBFTXORDS");
  if (!rows || !rows->is_array()) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  auto list = mf::deserialize_futopt_order_result_list(*rows);
  // A decode failure becomes a parse error that carries only the decoder's text.
  if (!list) return SdkError::parse_error(list.error().text(), std::nullopt);
  return list;
}

// There is one table entry per flag value: false serves get_order_results and true serves
// get_order_results_detail. The flag picks the entry label and whether verb is set.
template <bool WithDetail>
const Query<mfo::FutOptOrderResultRequest, OrderList, MarketType> kOrderResults{
    .entry =
        [](const Account& a, const MarketType&) {
          return std::string(WithDetail ? "[get_order_results_detail] account=" : "[get_order_results] account=") +
                 text_form(a);
        },
    .entry_line = {},
    .permission = Permission::FutoptTrading,
    .service = WaitingService::FutoptOrderResults,
    .command = [](SdkCore& core, const Account& a,
                  MarketType& market_type) -> Result<Command<mfo::FutOptOrderResultRequest>> {
      // The date is worked out when the command runs, using the caller's market type, so
      // night-session queries get the night rule.
      auto date = order_results_date(market_type, std::chrono::system_clock::now());
      return account_command(core, a, order_request(std::move(date), market_type, WithDetail), Market::FutOpt);
    },
    .elapsed = "[order_result]: ",
    .read = read_orders,
    .market = Market::FutOpt,
};

const Query<mfo::FutOptOrderResultRequest, OrderList, std::string, std::string, MarketType> kOrderHistory{
    .entry = [](const Account& a, const std::string&, const std::string&,
                const MarketType&) { return "[get_order_results] account=" + text_form(a); },
    .entry_line = {},
    .permission = Permission::FutoptTrading,
    .service = WaitingService::FutoptOrderResults,
    .command = [](SdkCore& core, const Account& a, std::string& start, std::string& end,
                  MarketType& market_type) -> Result<Command<mfo::FutOptOrderResultRequest>> {
      // The range is checked and normalised first, so a bad range fails before any request is
      // built. The start becomes date, the end becomes date1, and the history always asks for
      // detail.
      auto range = normalize_date_range(start, end);
      if (!range) return std::move(range).error();
      auto request = order_request(*range->start, market_type, true);
      request.date1 = range->end;
      return account_command(core, a, std::move(request), Market::FutOpt);
    },
    .elapsed = "[order_history]: ",
    .read = read_orders,
    .market = Market::FutOpt,
};

}  // namespace

std::string order_results_date(MarketType market_type, std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  // The instant is truncated to whole seconds and shifted eight hours before the day is found. At
  // 20:30 UTC the local time is 04:30 on the next calendar day. For a night session that is under
  // five hours past midnight, so the previous day is returned; a day session gets the new day.
  const auto local = time_point_cast<seconds>(now) + hours{8};
  auto day = floor<days>(local);
  const bool night = market_type == FutOptMarketType::FutureNight || market_type == FutOptMarketType::OptionNight;
  if (night && local - day < hours{5}) day -= days{1};
  return compact_date(Date{day});
}

Result<OrderList> get_order_results(SdkCore& core, Account account, MarketType market_type) {
  return kOrderResults<false>(core, std::move(account), market_type);
}

Result<OrderList> get_order_results_detail(SdkCore& core, Account account, MarketType market_type) {
  return kOrderResults<true>(core, std::move(account), market_type);
}

Result<OrderList> order_history(SdkCore& core, Account account, std::string start_date, std::string end_date,
                                MarketType market_type) {
  return kOrderHistory(core, std::move(account), std::move(start_date), std::move(end_date), market_type);
}

// Written from the two halves: its only trace before the call is a Debug line, after the dates passed.
Result<std::vector<mf::FutOptFilledData>> filled_history(SdkCore& core, Account account, FutOptMarketType market_type,
                                                         std::string start_date, std::optional<std::string> end_date) {
  auto reply = query_call(
      core, WaitingService::FutoptFilled,
      [&]() -> Result<Command<mfo::DealtHistoryRequest>> {
        if (Status st = core.check_trading_account(account, Market::FutOpt, Permission::FutoptTrading); !st)
          return std::move(st).error();
        auto range = normalize_date_range(start_date, end_date);
        if (!range) return std::move(range).error();
        log::debug(kResultTarget, "[get_filled]");
        return account_command(core, account, mfo::DealtHistoryRequest{market_type, *range->start, range->end},
                               Market::FutOpt);
      },
      "[get filled]: ");
  // A failed reply returns its error unchanged. A good reply is parsed as a whole by the fill-list
  // parser, without the missing-list rule that read_orders applies.
  if (!reply) return std::move(reply).error();
  return mf::parse_futopt_filled_list(*reply);
}

}  // namespace vorel::futopt
