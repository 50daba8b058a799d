// Stock fills: the rows of the fill history and the body of every pushed stock fill, read straight into
// the public record.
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

constexpr auto wire_record(wire::Tag<FilledData>) {
  using R = FilledData;
  using wire::field;
  return wire::record<R>("FilledData", field<&R::date>("date"), field<&R::branch_no, number_to_text>("comp"),
                         field<&R::account>("sett"), field<&R::order_no>("comm"), field<&R::stock_no>("symb"),
                         field<&R::buy_sell, parse_bs_action>("losh"),
                         field<&R::order_type, parse_order_type>("txtr"), field<&R::seq_no>("txse"),
                         field<&R::filled_no>("fxse"), field<&R::filled_avg_price>("agpr"),
                         field<&R::filled_qty>("agsh"), field<&R::filled_price>("fxpr"),
                         field<&R::filled_time>("fxtm"), field<&R::user_def>("clor"));
}

// The envelope of the fill-history reply: "XBFTXFILS" kept undecoded.
struct FilledResponse {
  std::optional<nlohmann::json> xbftxfils;
};

constexpr auto wire_record(wire::Tag<FilledResponse>) {
  using R = FilledResponse;
  return wire::record<R>("FilledResponse", wire::field<&R::xbftxfils>("XBFTXFILS"));
}

// One fill (object or array form), e.g. a pushed fill body; the error is the decoding text.
Result<FilledData> filled_from_value(const nlohmann::json& value);

// The fill-history reply: the rows of "/XBFTXFILS/XBFTXFILS" in reply order. A missing list is
// EmptyTargetResponseError; a body that is not the envelope, or a bad row, ResponseParseError.
Result<std::vector<FilledData>> parse_filled_response(const nlohmann::json& reply);

std::string text_form(const FilledData& fill);

}  // namespace vorel::models::stock
