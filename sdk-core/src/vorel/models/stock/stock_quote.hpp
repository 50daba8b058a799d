// Symbol quotes and market snapshots, read straight from the gateway's quote objects.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "util/error.hpp"
#include "vorel/models/utils/json_reader.hpp"
#include "vorel/models/utils/record.hpp"
#include "vorel/models/utils/reply_reader.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::models::stock {

// Reader of "bord": a JSON string; true only for exactly "3".
Status read_flag_is_three(const nlohmann::json& v, bool& out);
// Reader of "lino": an i32; 0 Common, 30 Fixing, 20 IntradayOdd, anything else UnDefined (no log line).
Status read_quote_market_type(const nlohmann::json& v, MarketType& out);

struct SymbolQuote {
  std::string market;
  std::string symbol;
  bool istib_or_psb = false;
  MarketType market_type = MarketType::UnDefined;
  std::optional<std::int32_t> status;
  std::optional<double> reference_price;
  std::int32_t unit = 0;
  std::string update_time;
  std::optional<double> limitup_price;
  std::optional<double> limitdown_price;
  std::optional<double> open_price;
  std::optional<double> high_price;
  std::optional<double> low_price;
  std::optional<double> last_price;
  std::optional<std::int64_t> total_volume;
  std::optional<std::int64_t> total_transaction;
  std::optional<std::int64_t> total_value;
  std::optional<std::int64_t> last_size;
  std::optional<std::int64_t> last_transaction;
  std::optional<std::int64_t> last_value;
  std::optional<double> bid_price;
  std::optional<std::int64_t> bid_volume;
  std::optional<double> ask_price;
  std::optional<std::int64_t> ask_volume;
};

constexpr auto description(wire::Tag<SymbolQuote>) {
  using R = SymbolQuote;
  using rec::member;
  return rec::describe<R>(
      "SymbolQuote", member<&R::market>("market", "mark"), member<&R::symbol>("symbol", "symb"),
      member<&R::istib_or_psb, read_flag_is_three>("istib_or_psb", "bord"),
      member<&R::market_type, read_quote_market_type>("market_type", "lino"), member<&R::status>("status", "shar"),
      member<&R::reference_price>("reference_price", "refe"), member<&R::unit>("unit", "txun"),
      member<&R::update_time>("update_time", "time"), member<&R::limitup_price>("limitup_price", "snul"),
      member<&R::limitdown_price>("limitdown_price", "snll"), member<&R::open_price>("open_price", "snop"),
      member<&R::high_price>("high_price", "snhi"), member<&R::low_price>("low_price", "snlo"),
      member<&R::last_price>("last_price", "sndp"), member<&R::total_volume>("total_volume", "snvo"),
      member<&R::total_transaction>("total_transaction", "sntn"), member<&R::total_value>("total_value", "sntu"),
      member<&R::last_size>("last_size", "sndv"), member<&R::last_transaction>("last_transaction", "sndt"),
      member<&R::last_value>("last_value", "sndm"), member<&R::bid_price>("bid_price", "snbp"),
      member<&R::bid_volume>("bid_volume", "snbv"), member<&R::ask_price>("ask_price", "snap"),
      member<&R::ask_volume>("ask_volume", "snav"));
}

// The quote under "NFSLISTS": EmptyTargetResponseError when missing, OtherError when it does not decode.
inline constexpr rec::Reply kSymbolQuoteReply{.pointer = "/NFSLISTS", .fault = rec::Fault::Other};
Result<SymbolQuote> parse_symbol_quote_response(const nlohmann::json& reply);
// The quotes under "NFSLISTSS"/"NFSLISTSS": EmptyTargetResponseError unless that is an array, OtherError
// for the first element that does not decode.
inline constexpr rec::Reply kSymbolSnapshotReply{.pointer = "/NFSLISTSS/NFSLISTSS", .fault = rec::Fault::Other};
Result<std::vector<SymbolQuote>> parse_symbol_snapshot_response(const nlohmann::json& reply);

// The one-character codes of the snapshot request, in the order given (EtfAndEtn is "3").
std::vector<std::string> stock_type_codes(std::span<const StockType> types);

std::string text_form(const SymbolQuote& quote);

}  // namespace vorel::models::stock
