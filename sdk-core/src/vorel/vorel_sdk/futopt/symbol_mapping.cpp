/*
 * Fetches the gateway's futures and options product lists and rebuilds the session's symbol maps
 * from them. future_option_mapping sends one list request for a market type, and day_and_night
 * joins the day rows and then the night rows. The two refreshes turn those rows into map entries
 * and swap them into the SdkCore's shared SymbolMaps. reload_symbol_maps runs the options refresh
 * and then the futures refresh, and empties the pair of maps whose refresh failed.
 */
#include "vorel/vorel_sdk/futopt/symbol_mapping.hpp"

#include <chrono>
#include <string>

#include "util/log.hpp"
#include "vorel/command.hpp"
#include "vorel/methods/futopt_query_bodies.hpp"
#include "vorel/methods/services.hpp"
#include "vorel/types/enum_info.hpp"
#include "vorel/vorel_sdk/operation.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"
#include "vorel/vorel_sdk/stock/order_requests.hpp"

namespace vorel::futopt {

namespace {

// Log targets: the list request logs under the stock-info target, and reload failures log under
// this file's own target.
constexpr std::string_view kInfoTarget = "sdk_core::vorel::vorel_sdk::stock::stock_info";
constexpr std::string_view kMapsTarget = "sdk_core::vorel::vorel_sdk::futopt::symbol_mapping";
// The market mark sent in the body of every list request.
constexpr const char* kMark = "TAIMEX";

using Rows = std::vector<models::futopt::FutOptSymbolMeta>;

// The day list followed by the night list, or the first error.
Result<Rows> day_and_night(SdkCore& core, FutOptMarketType day, FutOptMarketType night) {
  auto rows = future_option_mapping(core, day);
  // A failed day list returns before the night list is requested, so no map has been touched yet.
  if (!rows) return rows;
  auto night_rows = future_option_mapping(core, night);
  if (!night_rows) return night_rows;
  // Night rows are moved onto the end of the day rows, so the entry makers see the day rows first.
  rows->insert(rows->end(), std::make_move_iterator(night_rows->begin()), std::make_move_iterator(night_rows->end()));
  return rows;
}

}  // namespace

Result<Rows> future_option_mapping(SdkCore& core, FutOptMarketType market) {
  // The session lock covers the check and the send only: a list the gateway stalls holds up no other call.
  auto reply = query_call(
      core, WaitingService::FutoptItems,
      [&]() -> Result<Command<methods::futopt::FutOptItems>> {
        // The login check runs inside prepare, under the session lock, so a NotLoginError stops
        // the call before anything is sent.
        if (auto s = core.check_logged_in(); !s) return std::move(s).error();
        log::debug(kInfoTarget, "[future_option_mapping] " + std::string(member_name(market)));
        // This request has no account and no header; the body holds only the market type and the
        // mark.
        return Command<methods::futopt::FutOptItems>{std::nullopt, std::nullopt, {market, kMark}, 1};
      },
      "[future_option_mapping]: ");
  if (!reply) return std::move(reply).error();
  return models::futopt::parse_future_option_mapping_response(reply.value());
}

Status refresh_symbol_mapping_primary(SdkCore& core) {
  auto rows = day_and_night(core, FutOptMarketType::Future, FutOptMarketType::FutureNight);
  if (!rows) return std::move(rows).error();
  // Both lists have already arrived by this point, so a failure never leaves one futures map new
  // and the other old.
  auto entries = future_map_entries(rows.value());
  auto& maps = *core.symbol_maps();
  // The two maps are replaced one after the other, each under its own mutex.
  maps.future_txsy_by_symb.replace(std::move(entries.txsy_by_symb));
  maps.future_symb_by_txsy.replace(std::move(entries.symb_by_txsy));
  return {};
}

Status refresh_symbol_mapping_secondary(SdkCore& core) {
  auto rows = day_and_night(core, FutOptMarketType::Option, FutOptMarketType::OptionNight);
  if (!rows) return std::move(rows).error();
  auto entries = option_map_entries(rows.value());
  auto& maps = *core.symbol_maps();
  maps.option_txsy_by_symb.replace(std::move(entries.txsy_by_symb));
  maps.option_sptp_by_symb.replace(std::move(entries.sptp_by_symb));
  return {};
}

void reload_symbol_maps(SdkCore& core) {
  // Each map has its own mutex; the lists are fetched without holding the session.
  auto& maps = *core.symbol_maps();
  // A failed refresh empties both maps of its pair, so lookups find nothing rather than entries
  // from an earlier login; the error is only logged.
  if (auto s = refresh_symbol_mapping_secondary(core); !s) {
    maps.option_txsy_by_symb.clear();
    maps.option_sptp_by_symb.clear();
    log::warn(kMapsTarget, "[refresh_symbol_mapping_secondary] options symbol maps not loaded: " + s.error().text());
  }
  if (auto s = refresh_symbol_mapping_primary(core); !s) {
    maps.future_txsy_by_symb.clear();
    maps.future_symb_by_txsy.clear();
    log::warn(kMapsTarget, "[refresh_symbol_mapping_primary] futures symbol maps not loaded: " + s.error().text());
  }
}

}  // namespace vorel::futopt
