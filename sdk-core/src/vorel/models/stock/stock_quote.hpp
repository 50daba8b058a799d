// Symbol quotes and market snapshots, read straight from the gateway's quote objects.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/error.hpp"
#include "vorel/models/utils/json_reader.hpp"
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

constexpr auto wire_record(wire::Tag<SymbolQuote>) {
  using R = SymbolQuote;
  using wire::field;
  return wire::record<R>(
      "SymbolQuote", field<&R::market>("mark"), field<&R::symbol>("symb"),
      field<&R::istib_or_psb, read_flag_is_three>("bord"), field<&R::market_type, read_quote_market_type>("lino"),
      field<&R::status>("shar"), field<&R::reference_price>("refe"), field<&R::unit>("txun"),
      field<&R::update_time>("time"), field<&R::limitup_price>("snul"), field<&R::limitdown_price>("snll"),
      field<&R::open_price>("snop"), field<&R::high_price>("snhi"), field<&R::low_price>("snlo"),
      field<&R::last_price>("sndp"), field<&R::total_volume>("snvo"), field<&R::total_transaction>("sntn"),
      field<&R::total_value>("sntu"), field<&R::last_size>("sndv"), field<&R::last_transaction>("sndt"),
      field<&R::last_value>("sndm"), field<&R::bid_price>("snbp"), field<&R::bid_volume>("snbv"),
      field<&R::ask_price>("snap"), field<&R::ask_volume>("snav"));
}

// The quote under "NFSLISTS": EmptyTargetResponseError when missing, OtherError when it does not decode.
Result<SymbolQuote> parse_symbol_quote_response(const nlohmann::json& reply);
// The quotes under "NFSLISTSS"/"NFSLISTSS" (member lookups): EmptyTargetResponseError unless that is an
// array, OtherError for the first element that does not decode.
Result<std::vector<SymbolQuote>> parse_symbol_snapshot_response(const nlohmann::json& reply);

// The one-character codes of the snapshot request, in the order given (EtfAndEtn is "3").
std::vector<std::string> stock_type_codes(std::span<const StockType> types);

std::string text_form(const SymbolQuote& quote);

}  // namespace vorel::models::stock
