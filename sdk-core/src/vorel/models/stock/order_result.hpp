// Order reports: the wire records of the gateway (short keys, as sent) and the public OrderResult and
// OrderDetail that every order operation returns and every pushed order report carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/error.hpp"
#include "vorel/models/utils/enum_readers.hpp"
#include "vorel/models/utils/field_readers.hpp"
#include "vorel/models/utils/json_reader.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::models::stock {

inline constexpr std::string_view kOrderResultLogTarget = "sdk_core::vorel::models::stock::order_result";

// One row of an order's change history, as sent.
struct OrderDetailHidden {
  std::optional<std::int32_t> tttp;  // 50: "ttor"/"ttra" are money amounts, not prices
  std::string tttm;
  std::optional<std::int64_t> ttov;
  std::optional<std::int64_t> ttva;
  std::optional<double> ttor;
  std::optional<double> ttra;
  std::optional<std::int32_t> ttst;
  std::optional<std::string> ttec;
};

// "XBFTXSTTS": {"XBFTXSTTS": [rows]}: the change history wrapped once more under the same key.
struct OrderDetailWrapper {
  std::optional<std::vector<OrderDetailHidden>> xbftxstts;
};

struct OrderResultHidden {
  std::optional<std::int32_t> oxtp;
  std::int32_t domn = 0;
  std::string date;
  std::optional<std::int32_t> lino;
  std::optional<std::int32_t> sess;
  std::string txse;
  std::string comp;
  std::string sett;
  std::optional<std::string> comm;
  std::optional<std::int32_t> asty;
  std::optional<std::string> mark;
  std::optional<std::string> symb;
  std::optional<BSAction> losh;
  std::optional<PriceType> txpt;
  std::optional<double> txpr;
  std::optional<std::int64_t> txsh;
  std::optional<TimeInForce> txcn;
  std::optional<std::int32_t> txst;
  std::optional<std::int32_t> ttst;
  std::optional<OrderType> txtr;
  std::optional<PriceType> ttpt;
  std::optional<double> txvp;
  std::optional<std::int32_t> txun;
  std::optional<std::int32_t> txvs;
  std::optional<std::int32_t> txex;
  std::optional<std::int64_t> txem;
  std::optional<std::int32_t> ttov;
  std::optional<double> ttor;
  std::optional<std::string> clor;
  std::optional<std::string> tttm;
  std::optional<std::string> txtm;
  std::optional<std::string> ttec;
  std::optional<std::string> txec;
  std::optional<std::vector<OrderDetailHidden>> details;
};

// Reader of "txem": any JSON number rounded half away from zero and saturated to i64 (NaN gives 0).
Status parse_opt_rounded_integer(const nlohmann::json& v, std::optional<std::int64_t>& out);
// Reader of "XBFTXSTTS": null, {} and an inner null give no list; anything else must decode as the
// wrapper, or the report fails with its decoding text (a broken history is not reported as none).
Status parse_opt_detail_wrapper(const nlohmann::json& v, std::optional<std::vector<OrderDetailHidden>>& out);

constexpr auto wire_record(wire::Tag<OrderDetailHidden>) {
  using R = OrderDetailHidden;
  using wire::field;
  return wire::record<R>("OrderDetailHidden", field<&R::tttp>("tttp"), field<&R::tttm>("tttm"),
                         field<&R::ttov>("ttov"), field<&R::ttva>("ttva"), field<&R::ttor>("ttor"),
                         field<&R::ttra>("ttra"), field<&R::ttst>("ttst"), field<&R::ttec>("ttec"));
}

constexpr auto wire_record(wire::Tag<OrderDetailWrapper>) {
  using R = OrderDetailWrapper;
  return wire::record<R>("Wrapper", wire::field<&R::xbftxstts>("XBFTXSTTS"));
}

// Object form: only domn, date, txse, comp and sett are required. Array form: 33 elements at least; the
// 34th (the change history) may be left out.
constexpr auto wire_record(wire::Tag<OrderResultHidden>) {
  using R = OrderResultHidden;
  using wire::field;
  return wire::record<R>(
      "OrderResultHidden", field<&R::oxtp>("_oxtp"), field<&R::domn>("domn"), field<&R::date>("date"),
      field<&R::lino>("lino"), field<&R::sess>("sess"), field<&R::txse>("txse"),
      field<&R::comp, number_to_text>("comp"), field<&R::sett>("sett"), field<&R::comm>("comm"),
      field<&R::asty>("asty"), field<&R::mark>("mark"), field<&R::symb>("symb"),
      field<&R::losh, parse_opt_bs_action>("losh"), field<&R::txpt, parse_opt_price_type>("txpt"),
      field<&R::txpr>("txpr"), field<&R::txsh>("txsh"), field<&R::txcn, parse_opt_time_in_force>("txcn"),
      field<&R::txst>("txst"), field<&R::ttst>("ttst"), field<&R::txtr, parse_opt_order_type>("txtr"),
      field<&R::ttpt, parse_opt_price_type>("ttpt"), field<&R::txvp>("txvp"), field<&R::txun>("txun"),
      field<&R::txvs>("txvs"), field<&R::txex>("txex"), field<&R::txem, parse_opt_rounded_integer>("txem"),
      field<&R::ttov>("ttov"), field<&R::ttor>("ttor"), field<&R::clor>("clor"), field<&R::tttm>("tttm"),
      field<&R::txtm>("txtm"), field<&R::ttec>("ttec"), field<&R::txec>("txec"),
      field<&R::details, parse_opt_detail_wrapper>("XBFTXSTTS", wire::Presence::Defaulted));
}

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

// The market type from the domain, board and session codes and the market name, with the Info line that
// build_order_result writes under kOrderResultLogTarget for codes that name no market type.
struct MarketTypeDecision {
  MarketType member;
  std::optional<std::string> info;
};
MarketTypeDecision decide_market_type(std::int32_t domn, std::optional<std::int32_t> lino,
                                      std::optional<std::int32_t> sess, const std::optional<std::string>& mark);

OrderDetail build_order_detail(OrderDetailHidden hidden);
OrderResult build_order_result(OrderResultHidden hidden);

// One order report (object or array form); the error is the decoding text.
Result<OrderResult> order_result_from_value(const nlohmann::json& value);
// A JSON array of order reports; the first report that fails fails the list with its decoding text.
Result<std::vector<OrderResult>> order_results_from_value(const nlohmann::json& value);

// Reply to a single order, cancel or change: "/XBFTXORD". EmptyTargetResponseError when missing,
// ResponseParseError when it does not decode.
Result<OrderResult> parse_order_result(const nlohmann::json& reply);
// Reply to a batch request: "/XBFTXORDS/XBFTXORDS".
Result<std::vector<OrderResult>> parse_batch_order_results(const nlohmann::json& reply);

std::string text_form(const OrderDetail& detail);
std::string text_form(const OrderResult& result);

}  // namespace vorel::models::stock
