// Settlements: one row per trading day with the day's buy and sell values, fees, taxes and amounts.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "util/error.hpp"
#include "vorel/models/account_res.hpp"
#include "vorel/models/utils/json_reader.hpp"
#include "vorel/models/utils/record.hpp"

namespace vorel::models::stock {

struct SettlementValue {
  std::string setd;
  std::optional<std::int64_t> cror1;     // buy value
  std::optional<std::int64_t> crtx10;    // buy fee
  std::optional<std::int64_t> cror1000;  // buy settlement amount, as sent
  std::optional<std::int64_t> crtx20;    // buy tax
  std::optional<std::int64_t> dbor1;     // sell value
  std::optional<std::int64_t> crmx10;    // sell fee
  std::optional<std::int64_t> dbor1000;  // sell settlement amount
  std::optional<std::int64_t> crmx20;    // sell tax
  std::optional<std::string> curr;
};

constexpr auto wire_record(wire::Tag<SettlementValue>) {
  using R = SettlementValue;
  using wire::field;
  return wire::record<R>("SettlementValue", field<&R::setd>("setd"), field<&R::cror1>("cror1"),
                         field<&R::crtx10>("crtx10"), field<&R::cror1000>("cror1000"), field<&R::crtx20>("crtx20"),
                         field<&R::dbor1>("dbor1"), field<&R::crmx10>("crmx10"), field<&R::dbor1000>("dbor1000"),
                         field<&R::crmx20>("crmx20"), field<&R::curr>("curr"));
}

// "XBBOPLDRS": {"XBBOPLDRS": [value rows]}.
struct SettlementValueWrapper {
  std::optional<std::vector<SettlementValue>> xbbopldrs;
};

constexpr auto wire_record(wire::Tag<SettlementValueWrapper>) {
  using R = SettlementValueWrapper;
  return wire::record<R>("Wrapper", wire::field<&R::xbbopldrs>("XBBOPLDRS"));
}

// Reader of a day's "XBBOPLDRS": null, {} and an inner null give no value rows; anything else must
// decode, or the day row fails with the decoding text (amounts are never dropped silently).
Status read_settlement_values(const nlohmann::json& v, std::optional<std::vector<SettlementValue>>& out);

struct SettlementResponse {
  std::optional<nlohmann::json> xbbopaccs;
};

constexpr auto wire_record(wire::Tag<SettlementResponse>) {
  using R = SettlementResponse;
  return wire::record<R>("SettlementResponse", wire::field<&R::xbbopaccs>("XBBOPACCS"));
}

struct Settlement {
  std::string date;
  std::optional<std::string> settlement_date;
  std::optional<std::int64_t> buy_value;
  std::optional<std::int64_t> buy_fee;
  std::optional<std::int64_t> buy_settlement;
  std::optional<std::int64_t> buy_tax;
  std::optional<std::int64_t> sell_value;
  std::optional<std::int64_t> sell_fee;
  std::optional<std::int64_t> sell_settlement;
  std::optional<std::int64_t> sell_tax;
  std::optional<std::int64_t> total_bs_value;
  std::optional<std::int64_t> total_fee;
  std::optional<std::int64_t> total_tax;
  std::optional<std::int64_t> total_settlement_amount;
  std::optional<std::string> currency;
};

constexpr auto description(wire::Tag<Settlement>) {
  using R = Settlement;
  using rec::member;
  return rec::describe<R>(
      "Settlement", member<&R::date>("date", "date"), member<&R::settlement_date>("settlement_date"),
      member<&R::buy_value>("buy_value"), member<&R::buy_fee>("buy_fee"), member<&R::buy_settlement>("buy_settlement"),
      member<&R::buy_tax>("buy_tax"), member<&R::sell_value>("sell_value"), member<&R::sell_fee>("sell_fee"),
      member<&R::sell_settlement>("sell_settlement"), member<&R::sell_tax>("sell_tax"),
      member<&R::total_bs_value>("total_bs_value"), member<&R::total_fee>("total_fee"),
      member<&R::total_tax>("total_tax"), member<&R::total_settlement_amount>("total_settlement_amount"),
      member<&R::currency>("currency"));
}

// One day as sent: its date, and the value rows of which only the first counts.
struct SettlementHidden : Settlement {
  using Public = Settlement;
  std::optional<std::vector<SettlementValue>> values;
  // Totals treat a missing amount as 0 and wrap in 64 bits.
  void finish();
};

constexpr auto wire_record(wire::Tag<SettlementHidden>) {
  using W = SettlementHidden;
  return rec::wire_table<Settlement, W>(
      "SettlementHidden", wire::field<&W::values, read_settlement_values>("XBBOPLDRS", wire::Presence::Defaulted));
}

struct SettlementData {
  AccountRes account;
  std::optional<std::vector<Settlement>> details;
};

constexpr auto description(wire::Tag<SettlementData>) {
  using R = SettlementData;
  return rec::describe<R>("SettlementData", rec::member<&R::account>("account"), rec::member<&R::details>("details"));
}

Result<Settlement> settlement_from_value(const nlohmann::json& value);

// The account block "XBBOPACCS" with "ptid", "comp" and the day rows "XBBOPACCS". A missing or mistyped
// member is EmptyTargetResponseError; a day row that does not decode ResponseParseError.
Result<SettlementData> parse_settlement_response(const SettlementResponse& response);

std::string text_form(const Settlement& settlement);
std::string text_form(const SettlementData& data);

}  // namespace vorel::models::stock
