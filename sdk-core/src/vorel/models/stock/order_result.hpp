// Order reports: the wire records of the gateway (short keys, as sent) and the public OrderResult and
// OrderDetail that every order operation returns and every pushed order report carries.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"
#include "vorel/models/utils/enum_readers.hpp"
#include "vorel/models/utils/field_readers.hpp"
#include "vorel/models/utils/json_reader.hpp"
#include "vorel/models/utils/record.hpp"
#include "vorel/models/utils/reply_reader.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::models::stock {

inline constexpr std::string_view kOrderResultLogTarget = "sdk_core::vorel::models::stock::order_result";

struct OrderDetail {
  std::optional<std::int32_t> function_type;
  std::string modified_time;
  std::optional<std::int64_t> before_qty;
  std::optional<std::int64_t> after_qty;
  std::optional<double> before_price;
  std::optional<double> after_price;
  std::optional<double> filled_money;
  std::optional<std::int32_t> status;
  std::optional<std::string> err_msg;
};

constexpr auto description(wire::Tag<OrderDetail>) {
  using R = OrderDetail;
  using rec::member;
  return rec::describe<R>("OrderDetail", member<&R::function_type>("function_type", "tttp"),
                          member<&R::modified_time>("modified_time", "tttm"),
                          member<&R::before_qty>("before_qty", "ttov"), member<&R::after_qty>("after_qty", "ttva"),
                          member<&R::before_price>("before_price"), member<&R::after_price>("after_price"),
                          member<&R::filled_money>("filled_money"), member<&R::status>("status", "ttst"),
                          member<&R::err_msg>("err_msg", "ttec"));
}

// One row of an order's change history, as sent: "ttor"/"ttra" are prices, or money amounts when the
// function type is 50.
struct OrderDetailHidden : OrderDetail {
  using Public = OrderDetail;
  std::optional<double> ttor;
  std::optional<double> ttra;
  void finish();
};

constexpr auto wire_record(wire::Tag<OrderDetailHidden>) {
  using W = OrderDetailHidden;
  using wire::field;
  return rec::wire_table<OrderDetail, W>("OrderDetailHidden", field<&W::ttor>("ttor").at(4),
                                         field<&W::ttra>("ttra").at(5));
}

// "XBFTXSTTS": {"XBFTXSTTS": [rows]}: the change history wrapped once more under the same key.
struct OrderDetailWrapper {
  std::optional<std::vector<OrderDetailHidden>> xbftxstts;
};

constexpr auto wire_record(wire::Tag<OrderDetailWrapper>) {
  using R = OrderDetailWrapper;
  return wire::record<R>("Wrapper", wire::field<&R::xbftxstts>("XBFTXSTTS"));
}

struct OrderResult {
  std::optional<std::int32_t> function_type;
  std::string date;
  std::string seq_no;
  std::string branch_no;
  std::string account;
  std::optional<std::string> order_no;
  std::optional<std::int32_t> asset_type;
  std::optional<std::string> market;
  MarketType market_type = MarketType::UnDefined;
  std::optional<std::string> stock_no;
  std::optional<BSAction> buy_sell;
  std::optional<PriceType> price_type;
  std::optional<double> price;
  std::optional<std::int64_t> quantity;
  std::optional<TimeInForce> time_in_force;
  std::optional<OrderType> order_type;
  bool is_pre_order = false;
  std::optional<std::int32_t> status;
  std::optional<PriceType> after_price_type;
  std::optional<double> after_price;
  std::optional<std::int32_t> unit;
  std::optional<std::int32_t> after_qty;
  std::optional<std::int32_t> filled_qty;
  std::optional<std::int64_t> filled_money;
  std::optional<std::int32_t> before_qty;
  std::optional<double> before_price;
  std::optional<std::string> user_def;
  std::string last_time;
  std::optional<std::vector<OrderDetail>> details;
  std::optional<std::string> error_message;
};

// Reader of "txem": any JSON number rounded half away from zero and saturated to i64 (NaN gives 0).
Status parse_opt_rounded_integer(const nlohmann::json& v, std::optional<std::int64_t>& out);
// Reader of "XBFTXSTTS": null, {} and an inner null give no list; anything else must decode as the
// wrapper, each row finished into its public form.
Status parse_opt_detail_wrapper(const nlohmann::json& v, std::optional<std::vector<OrderDetail>>& out);

// The members that map one-to-one are read straight from the report. Object form: only domn, date,
// txse, comp and sett are required. Array form: 33 elements at least; the 34th (the change history)
// may be left out. A history that cannot be read leaves the report without it.
constexpr auto description(wire::Tag<OrderResult>) {
  using R = OrderResult;
  using rec::member;
  return rec::describe<R>(
      "OrderResult", member<&R::function_type>("function_type", "_oxtp"), member<&R::date>("date", "date"),
      member<&R::seq_no>("seq_no", "txse"), member<&R::branch_no, number_to_text>("branch_no", "comp"),
      member<&R::account>("account", "sett"), member<&R::order_no>("order_no", "comm"),
      member<&R::asset_type>("asset_type", "asty"), member<&R::market>("market", "mark"),
      member<&R::market_type>("market_type"), member<&R::stock_no>("stock_no", "symb"),
      member<&R::buy_sell, parse_opt_bs_action>("buy_sell", "losh"),
      member<&R::price_type, parse_opt_price_type>("price_type", "txpt"), member<&R::price>("price", "txpr"),
      member<&R::quantity>("quantity", "txsh"),
      member<&R::time_in_force, parse_opt_time_in_force>("time_in_force", "txcn"),
      member<&R::order_type, parse_opt_order_type>("order_type", "txtr"), member<&R::is_pre_order>("is_pre_order"),
      member<&R::status>("status"), member<&R::after_price_type, parse_opt_price_type>("after_price_type", "ttpt"),
      member<&R::after_price>("after_price", "txvp"), member<&R::unit>("unit", "txun"),
      member<&R::after_qty>("after_qty", "txvs"), member<&R::filled_qty>("filled_qty", "txex"),
      member<&R::filled_money, parse_opt_rounded_integer>("filled_money", "txem"),
      member<&R::before_qty>("before_qty", "ttov"), member<&R::before_price>("before_price", "ttor"),
      member<&R::user_def>("user_def", "clor"), member<&R::last_time>("last_time"),
      member<&R::details, parse_opt_detail_wrapper>("details", "XBFTXSTTS", wire::Presence::Defaulted)
          .kept_out_on_fault(),
      member<&R::error_message>("error_message"));
}

// An order report as sent: the codes that decide the market type, status and last time, at their places
// among the public members.
struct OrderResultHidden : OrderResult {
  using Public = OrderResult;
  std::int32_t domn = 0;
  std::optional<std::int32_t> lino;
  std::optional<std::int32_t> sess;
  std::optional<std::int32_t> txst;
  std::optional<std::int32_t> ttst;
  std::optional<std::string> tttm;
  std::optional<std::string> txtm;
  std::optional<std::string> ttec;
  std::optional<std::string> txec;
  void finish();
};

constexpr auto wire_record(wire::Tag<OrderResultHidden>) {
  using W = OrderResultHidden;
  using wire::field;
  return rec::wire_table<OrderResult, W>(
      "OrderResultHidden", field<&W::domn>("domn").at(1), field<&W::lino>("lino").at(3), field<&W::sess>("sess").at(4),
      field<&W::txst>("txst").at(17), field<&W::ttst>("ttst").at(18), field<&W::tttm>("tttm").at(29),
      field<&W::txtm>("txtm").at(30), field<&W::ttec>("ttec").at(31), field<&W::txec>("txec").at(32));
}

// The market type from the domain, board and session codes and the market name, with the Info line that
// reading a report writes under kOrderResultLogTarget for codes that name no market type.
struct MarketTypeDecision {
  MarketType member;
  std::optional<std::string> info;
};
MarketTypeDecision decide_market_type(std::int32_t domn, std::optional<std::int32_t> lino,
                                      std::optional<std::int32_t> sess, const std::optional<std::string>& mark);

// The public record of a wire row: its rules applied, the wire-only members dropped.
OrderDetail build_order_detail(OrderDetailHidden hidden);

// One order report (object or array form); the error is the decoding text.
Result<OrderResult> order_result_from_value(const nlohmann::json& value);
// A JSON array of order reports; the first report that fails fails the list with its decoding text.
Result<std::vector<OrderResult>> order_results_from_value(const nlohmann::json& value);

// Reply to a single order, cancel or change: "/XBFTXORD". EmptyTargetResponseError when missing,
// ResponseParseError when it does not decode.
inline constexpr rec::Reply kSingleOrderReply{.pointer = "/XBFTXORD"};
Result<OrderResult> parse_order_result(const nlohmann::json& reply);
// Reply to a batch request: "/XBFTXORDS/XBFTXORDS"; present but no list is a decoding fault.
inline constexpr rec::Reply kBatchOrderReply{.pointer = "/XBFTXORDS/XBFTXORDS", .non_list_is_missing = false};
Result<std::vector<OrderResult>> parse_batch_order_results(const nlohmann::json& reply);

std::string text_form(const OrderDetail& detail);
std::string text_form(const OrderResult& result);

}  // namespace vorel::models::stock
