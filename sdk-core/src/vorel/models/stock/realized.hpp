// Realized gains and losses: the realized rows of an account and their summary per symbol, side and
// order type.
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

struct DetailInner {
  std::optional<std::int32_t> jodo10060;  // realized profit
  std::optional<std::int32_t> joco10060;  // realized loss
};

constexpr auto wire_record(wire::Tag<DetailInner>) {
  using R = DetailInner;
  return wire::record<R>("DetailInner", wire::field<&R::jodo10060>("jodo10060"),
                         wire::field<&R::joco10060>("joco10060"));
}

struct RealizedResponse {
  std::optional<nlohmann::json> xbbopaccs;
};

constexpr auto wire_record(wire::Tag<RealizedResponse>) {
  using R = RealizedResponse;
  return wire::record<R>("RealizedResponse", wire::field<&R::xbbopaccs>("XBBOPACCS"));
}

struct Realized {
  std::string date;
  std::string branch_no;
  std::string account;
  std::string stock_no;
  BSAction buy_sell = BSAction::Buy;
  std::int32_t filled_qty = 0;
  double filled_price = 0;
  OrderType order_type = OrderType::Stock;
  std::int32_t realized_profit = 0;
  std::int32_t realized_loss = 0;
};

constexpr auto description(wire::Tag<Realized>) {
  using R = Realized;
  using rec::member;
  return rec::describe<R>(
      "Realized", member<&R::date>("date", "date"), member<&R::branch_no, number_to_text>("branch_no", "comp"),
      member<&R::account>("account", "sett"), member<&R::stock_no>("stock_no", "symb"),
      member<&R::buy_sell, parse_bs_action>("buy_sell", "losh"), member<&R::filled_qty>("filled_qty", "opsh"),
      member<&R::filled_price>("filled_price", "oppr"), member<&R::order_type, parse_order_type>("order_type", "astr"),
      member<&R::realized_profit>("realized_profit"), member<&R::realized_loss>("realized_loss"));
}

// One realized row as sent: the described keys, and the detail entries that hold profit and loss.
struct RealizedInner : Realized {
  using Public = Realized;
  std::vector<DetailInner> xbbopast;
  // Profit and loss come from the first detail entry; 0 where it has none.
  void finish();
};

constexpr auto wire_record(wire::Tag<RealizedInner>) {
  using W = RealizedInner;
  return rec::wire_table<Realized, W>("RealizedInner", wire::field<&W::xbbopast>("XBBOPAST"));
}

struct RealizedSummary {
  std::string start_date;
  std::string end_date;
  std::string branch_no;
  std::string account;
  std::string stock_no;
  BSAction buy_sell = BSAction::Buy;
  OrderType order_type = OrderType::Stock;
  // Summed in 64 bits: many rows of one symbol can pass the 32-bit range.
  std::int64_t filled_qty = 0;
  double filled_avg_price = 0;
  std::int64_t realized_profit_and_loss = 0;
};

constexpr auto description(wire::Tag<RealizedSummary>) {
  using R = RealizedSummary;
  using rec::member;
  return rec::describe<R>("RealizedSummary", member<&R::start_date>("start_date"), member<&R::end_date>("end_date"),
                          member<&R::branch_no>("branch_no"), member<&R::account>("account"),
                          member<&R::stock_no>("stock_no"), member<&R::buy_sell>("buy_sell"),
                          member<&R::order_type>("order_type"), member<&R::filled_qty>("filled_qty"),
                          member<&R::filled_avg_price>("filled_avg_price"),
                          member<&R::realized_profit_and_loss>("realized_profit_and_loss"));
}

inline constexpr rec::Reply kRealizedRows{.pointer = "/XBBOPACCS/0/XBBOPRNSS/XBBOPRNSS", .non_list_is_missing = false};

// The rows at "/XBBOPACCS/0/XBBOPRNSS/XBBOPRNSS" of the "XBBOPACCS" value: EmptyTargetResponseError when
// there is none, ResponseParseError when the list or a row does not decode.
Result<std::vector<Realized>> read_realized_rows(const std::optional<nlohmann::json>& xbbopaccs);

// The realized-gains reply: no rows is an empty list; a body that is not the envelope fails with the
// decoding text itself.
inline constexpr rec::Reply kRealizedReply{.envelope = "RealizedResponse",
                                           .key = "XBBOPACCS",
                                           .envelope_fault = rec::Fault::Plain,
                                           .pointer = kRealizedRows.pointer,
                                           .missing = rec::Missing::EmptyList,
                                           .non_list_is_missing = false};
Result<std::vector<Realized>> parse_realized_response(const nlohmann::json& body);

// One summary row per (stock_no, buy_sell, order_type), in the order the groups first appear. The
// average price is the quantity-weighted one (NaN or an infinity for a zero total quantity).
Result<std::vector<RealizedSummary>> build_realized_summary(const std::optional<nlohmann::json>& xbbopaccs,
                                                            const std::string& start_date, const std::string& end_date);

std::string text_form(const Realized& row);
std::string text_form(const RealizedSummary& row);

}  // namespace vorel::models::stock
