// Unrealized gains and losses: one row per open position, read straight into the public record.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "util/error.hpp"
#include "vorel/models/utils/enum_readers.hpp"
#include "vorel/models/utils/field_readers.hpp"
#include "vorel/models/utils/json_reader.hpp"
#include "vorel/models/utils/record.hpp"
#include "vorel/models/utils/reply_reader.hpp"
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
constexpr auto description(wire::Tag<UnrealizedData>) {
  using R = UnrealizedData;
  using rec::member;
  return rec::describe<R>("UnrealizedData", member<&R::date>("date", "date"),
                          member<&R::branch_no, number_to_text>("branch_no", "comp").at(2),
                          member<&R::account>("account", "sett").at(1), member<&R::stock_no>("stock_no", "symb").at(3),
                          member<&R::buy_sell, parse_bs_action>("buy_sell", "losh").at(4),
                          member<&R::order_type, parse_order_type>("order_type", "astr").at(5),
                          member<&R::cost_price>("cost_price", "aspr").at(6),
                          member<&R::tradable_qty>("tradable_qty", "asvs").at(7),
                          member<&R::today_qty>("today_qty", "assh").at(8),
                          member<&R::unrealized_profit>("unrealized_profit", "jodo30060").at(9),
                          member<&R::unrealized_loss>("unrealized_loss", "joco30060").at(10))
      .read_as("Unrealized");
}

// Rows at "/XBBASLDRS/0/XBBASSETS/XBBASSETS" of "XBBASLDRS"; nothing there is an empty list. A body that
// is not the envelope fails with the decoding text itself; a bad row with ResponseParseError.
inline constexpr rec::Reply kUnrealizedReply{.envelope = "UnrealizedResponse",
                                             .key = "XBBASLDRS",
                                             .envelope_fault = rec::Fault::Plain,
                                             .pointer = "/XBBASLDRS/0/XBBASSETS/XBBASSETS",
                                             .missing = rec::Missing::EmptyList,
                                             .non_list_is_missing = false};
Result<std::vector<UnrealizedData>> parse_unrealized_response(const nlohmann::json& body);

std::string text_form(const UnrealizedData& row);

}  // namespace vorel::models::stock
