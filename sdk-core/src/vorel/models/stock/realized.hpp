// Realized gains and losses: the realized rows of an account and their summary per symbol, side and
// order type.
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

struct DetailInner {
  std::optional<std::int32_t> jodo10060;  // realized profit
  std::optional<std::int32_t> joco10060;  // realized loss
};

constexpr auto wire_record(wire::Tag<DetailInner>) {
  using R = DetailInner;
  return wire::record<R>("DetailInner", wire::field<&R::jodo10060>("jodo10060"),
                         wire::field<&R::joco10060>("joco10060"));
}

struct RealizedInner {
  std::string date, comp, sett, symb;
  BSAction losh = BSAction::Buy;
  std::int32_t opsh = 0;
  double oppr = 0;
  OrderType astr = OrderType::Stock;
  std::vector<DetailInner> xbbopast;
};

constexpr auto wire_record(wire::Tag<RealizedInner>) {
  using R = RealizedInner;
  using wire::field;
  return wire::record<R>("RealizedInner", field<&R::date>("date"), field<&R::comp, number_to_text>("comp"),
                         field<&R::sett>("sett"), field<&R::symb>("symb"), field<&R::losh, parse_bs_action>("losh"),
                         field<&R::opsh>("opsh"), field<&R::oppr>("oppr"), field<&R::astr, parse_order_type>("astr"),
                         field<&R::xbbopast>("XBBOPAST"));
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

// Profit and loss come from the first detail entry; 0 where it has none.
Realized realized_from_inner(RealizedInner row);

// The rows at "/XBBOPACCS/0/XBBOPRNSS/XBBOPRNSS" of the "XBBOPACCS" value: EmptyTargetResponseError when
// there is none, ResponseParseError when the list or a row does not decode.
Result<std::vector<Realized>> read_realized_rows(const std::optional<nlohmann::json>& xbbopaccs);

// The realized-gains reply: no rows is an empty list; a body that is not the envelope fails with the
// decoding text itself.
Result<std::vector<Realized>> parse_realized_response(const nlohmann::json& body);

// One summary row per (stock_no, buy_sell, order_type), in the order the groups first appear. The
// average price is the quantity-weighted one (NaN or an infinity for a zero total quantity).
Result<std::vector<RealizedSummary>> build_realized_summary(const std::optional<nlohmann::json>& xbbopaccs,
                                                            const std::string& start_date,
                                                            const std::string& end_date);

std::string text_form(const Realized& row);
std::string text_form(const RealizedSummary& row);

}  // namespace vorel::models::stock
