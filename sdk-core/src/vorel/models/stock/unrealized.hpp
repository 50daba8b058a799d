// Unrealized gains and losses: one row per open position, read straight into the public record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/error.hpp"
#include "vorel/models/utils/enum_readers.hpp"
#include "vorel/models/utils/field_readers.hpp"
#include "vorel/models/utils/json_reader.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::models::stock {

struct UnrealizedData {
  std::string date;
  std::string branch_no;
  std::string account;
  std::string stock_no;
  BSAction buy_sell = BSAction::Buy;
  OrderType order_type = OrderType::Stock;
  double cost_price = 0;
  std::int64_t tradable_qty = 0;
  std::int64_t today_qty = 0;
  std::int32_t unrealized_profit = 0;
  std::int32_t unrealized_loss = 0;
};

// The wire order (also the array order) differs from the public one: "sett" comes before "comp".
constexpr auto wire_record(wire::Tag<UnrealizedData>) {
  using R = UnrealizedData;
  using wire::field;
  return wire::record<R>("Unrealized", field<&R::date>("date"), field<&R::account>("sett"),
                         field<&R::branch_no, number_to_text>("comp"), field<&R::stock_no>("symb"),
                         field<&R::buy_sell, parse_bs_action>("losh"), field<&R::order_type, parse_order_type>("astr"),
                         field<&R::cost_price>("aspr"), field<&R::tradable_qty>("asvs"), field<&R::today_qty>("assh"),
                         field<&R::unrealized_profit>("jodo30060"), field<&R::unrealized_loss>("joco30060"));
}

struct UnrealizedResponse {
  std::optional<nlohmann::json> xbbasldrs;
};

constexpr auto wire_record(wire::Tag<UnrealizedResponse>) {
  using R = UnrealizedResponse;
  return wire::record<R>("UnrealizedResponse", wire::field<&R::xbbasldrs>("XBBASLDRS"));
}

// Rows at "/XBBASLDRS/0/XBBASSETS/XBBASSETS" of "XBBASLDRS"; nothing there is an empty list. A body that
// is not the envelope fails with the decoding text itself; a bad row with ResponseParseError.
Result<std::vector<UnrealizedData>> parse_unrealized_response(const nlohmann::json& body);

std::string text_form(const UnrealizedData& row);

}  // namespace vorel::models::stock
