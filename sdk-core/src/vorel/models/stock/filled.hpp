// Stock fills: the rows of the fill history and the body of every pushed stock fill, read straight into
// the public record through its description.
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

struct FilledData {
  std::string date;
  std::string branch_no;
  std::string account;
  std::string order_no;
  std::string stock_no;
  BSAction buy_sell = BSAction::Buy;
  OrderType order_type = OrderType::Stock;
  std::optional<std::string> seq_no;
  std::string filled_no;
  double filled_avg_price = 0;
  std::int32_t filled_qty = 0;
  double filled_price = 0;
  std::string filled_time;
  std::optional<std::string> user_def;
};

constexpr auto description(wire::Tag<FilledData>) {
  using R = FilledData;
  using rec::member;
  return rec::describe<R>(
      "FilledData", member<&R::date>("date", "date"), member<&R::branch_no, number_to_text>("branch_no", "comp"),
      member<&R::account>("account", "sett"), member<&R::order_no>("order_no", "comm"),
      member<&R::stock_no>("stock_no", "symb"), member<&R::buy_sell, parse_bs_action>("buy_sell", "losh"),
      member<&R::order_type, parse_order_type>("order_type", "txtr"), member<&R::seq_no>("seq_no", "txse"),
      member<&R::filled_no>("filled_no", "fxse"), member<&R::filled_avg_price>("filled_avg_price", "agpr"),
      member<&R::filled_qty>("filled_qty", "agsh"), member<&R::filled_price>("filled_price", "fxpr"),
      member<&R::filled_time>("filled_time", "fxtm"), member<&R::user_def>("user_def", "clor"));
}

// The fill-history reply: the rows of "/XBFTXFILS/XBFTXFILS" in reply order. A missing list is
// EmptyTargetResponseError; a body that is not the envelope, or a bad row, ResponseParseError.
inline constexpr rec::Reply kFilledReply{.envelope = "FilledResponse", .key = "XBFTXFILS", .pointer = "/XBFTXFILS"};

// One fill (object or array form), e.g. a pushed fill body; the error is the decoding text.
Result<FilledData> filled_from_value(const nlohmann::json& value);

Result<std::vector<FilledData>> parse_filled_response(const nlohmann::json& reply);

std::string text_form(const FilledData& fill);

}  // namespace vorel::models::stock
