// Margin, short-sale and day-trade quotas of one symbol. Both queries read the same quota rows; the row
// kind "ggno" decides which record a row is: 3 margin and short sale, anything else day trade.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "util/error.hpp"
#include "vorel/models/utils/json_reader.hpp"
#include "vorel/models/utils/record.hpp"

namespace vorel::models::stock {

// Reader of "ggax": null gives no value; any other JSON value its compact JSON text ("\"A\"", "0").
Status value_to_json_text(const nlohmann::json& v, std::optional<std::string>& out);

struct MarginShortQuota {
  std::optional<std::string> stock_no;
  std::string date;
  std::optional<std::int64_t> shortsell_orig_quota;
  std::optional<std::int64_t> shortsell_tradable_quota;
  std::optional<std::int64_t> margin_orig_quota;
  std::optional<std::int64_t> margin_tradable_quota;
  std::optional<std::int32_t> margin_ratio;
  std::optional<std::int32_t> short_ratio;
};

constexpr auto description(wire::Tag<MarginShortQuota>) {
  using R = MarginShortQuota;
  using rec::member;
  return rec::describe<R>(
      "MarginShortQuota", member<&R::stock_no>("stock_no", "symb"), member<&R::date>("date", "ggdd"),
      member<&R::shortsell_orig_quota>("shortsell_orig_quota", "ggso"),
      member<&R::shortsell_tradable_quota>("shortsell_tradable_quota", "ggsr"),
      member<&R::margin_orig_quota>("margin_orig_quota", "gglo"),
      member<&R::margin_tradable_quota>("margin_tradable_quota", "gglr"),
      member<&R::margin_ratio>("margin_ratio", "gglx"), member<&R::short_ratio>("short_ratio", "ggsx"));
}

struct DayTradeStockInfo {
  std::optional<std::string> stock_no;
  std::string date;
  std::optional<std::int64_t> daytrade_orig_quota;
  std::optional<std::int64_t> daytrade_tradable_quota;
  std::optional<std::int64_t> precollect_single;
  std::optional<std::int64_t> precollect_accumulate;
  std::optional<std::int32_t> status;
  std::optional<std::string> disposition_status;
};

constexpr auto description(wire::Tag<DayTradeStockInfo>) {
  using R = DayTradeStockInfo;
  using rec::member;
  return rec::describe<R>(
      "DayTradeStockInfo", member<&R::stock_no>("stock_no", "symb"), member<&R::date>("date", "ggdd"),
      member<&R::daytrade_orig_quota>("daytrade_orig_quota", "ggso"),
      member<&R::daytrade_tradable_quota>("daytrade_tradable_quota", "ggsr"),
      member<&R::precollect_single>("precollect_single", "gglo"),
      member<&R::precollect_accumulate>("precollect_accumulate", "gglr"), member<&R::status>("status", "ggif"),
      member<&R::disposition_status, value_to_json_text>("disposition_status", "ggax"));
}

// The first kind-3 row. EmptyTargetResponseError without a row list, OtherError for a row that cannot
// be read, EmptyDataError without a kind-3 row.
Result<MarginShortQuota> parse_margin_quota_response(const nlohmann::json& reply);

// The first day-trade row, completed field by field from the second one.
Result<DayTradeStockInfo> parse_daytrade_stock_info_response(const nlohmann::json& reply);

std::string text_form(const MarginShortQuota& quota);
std::string text_form(const DayTradeStockInfo& info);

}  // namespace vorel::models::stock
