// Request bodies of the futures/options order queries and account queries. Each one travels as the data
// of a Command: `write_members` adds its members to the envelope's object and `text_form` shows it in
// the trace lines.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "vorel/types/trading_enums.hpp"

namespace vorel::methods::futopt {

// Order results, details and history: optional texts, "lino" as a code or, when market_type2 is set, as
// a list of numbers that replaces it.
struct FutOptOrderResultRequest {
  std::optional<std::string> date;
  std::optional<std::string> date1;
  std::optional<std::string> txse;
  std::optional<std::string> symbol;
  std::optional<std::string> verb;
  std::optional<FutOptMarketType> market_type;
  std::optional<std::vector<std::int64_t>> market_type2;
};

// The futures/options fill history; "lino" is always written.
struct DealtHistoryRequest {
  FutOptMarketType market_type = FutOptMarketType::Future;
  std::string date;
  std::optional<std::string> date1;
};

// The accounting queries; their fixed codes are named in their tables.
struct EquityRequest {};

// The closed-position query: the dates given, fixed category, "dwel" and look-up.
struct InventoryRequest {
  std::string date;
  std::optional<std::string> date1;
};

struct SinglePositionRequest {};

struct HybridPositionRequest {};

// The symbol lists read after a login.
struct FutOptItems {
  FutOptMarketType market_type = FutOptMarketType::Future;
  std::string mark;
};

// The margin an order would need; written with the futures/options order's keys.
struct EstimateMarginRequest {
  Oxtp oxtp = Oxtp::EstimateMargin;
  FutOptMarketType market_type = FutOptMarketType::Future;
  BSAction buy_sell = BSAction::Buy;
  std::string symbol;
  std::string market;
  std::string expired_date;
  std::optional<std::int64_t> lot;
  std::optional<CallPut> call_put;
  std::optional<std::string> exercise_price;
  std::optional<std::string> second_symbol;
  std::optional<CallPut> second_call_put;
  std::optional<std::string> second_exercise_price;
  std::optional<std::string> second_expired_date;
  std::optional<BSAction> second_buy_sell;
};

EquityRequest new_equity_request();
InventoryRequest new_inventory_request(std::string date, std::optional<std::string> date1);
HybridPositionRequest new_hybrid_position_request();
SinglePositionRequest new_single_position_request();

void write_members(const FutOptOrderResultRequest& r, nlohmann::json& o);
void write_members(const DealtHistoryRequest& r, nlohmann::json& o);
void write_members(const EquityRequest& r, nlohmann::json& o);
void write_members(const InventoryRequest& r, nlohmann::json& o);
void write_members(const SinglePositionRequest& r, nlohmann::json& o);
void write_members(const HybridPositionRequest& r, nlohmann::json& o);
void write_members(const FutOptItems& r, nlohmann::json& o);
void write_members(const EstimateMarginRequest& r, nlohmann::json& o);

std::string text_form(const FutOptOrderResultRequest& r);
std::string text_form(const DealtHistoryRequest& r);
std::string text_form(const EquityRequest& r);
std::string text_form(const InventoryRequest& r);
std::string text_form(const SinglePositionRequest& r);
std::string text_form(const HybridPositionRequest& r);
std::string text_form(const FutOptItems& r);
std::string text_form(const EstimateMarginRequest& r);

}  // namespace vorel::methods::futopt
