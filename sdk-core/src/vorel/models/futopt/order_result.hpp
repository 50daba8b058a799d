// Futures and options order reports: the public FutOptOrderResult / FutOptOrderDetail that the order
// operations return and order pushes carry, and the wire structs they are read through (short keys, as
// sent; the members that exist only on the wire and the rules that turn them into the public ones).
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
#include "vorel/models/utils/record.hpp"
#include "vorel/models/utils/reply_reader.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::models::futopt {

inline constexpr std::string_view kFutOptOrderResultLogTarget = "sdk_core::vorel::models::futopt::order_result";

struct FutOptOrderDetail {
  std::optional<std::int32_t> function_type;
  std::string modified_time;
  std::optional<std::int64_t> before_lot;
  std::optional<std::int64_t> after_lot;
  std::optional<double> before_price;
  std::optional<double> after_price;
  std::optional<double> filled_money;
  std::optional<std::string> error_message;
  std::optional<std::int32_t> status;
  std::optional<std::string> err_msg;
};

struct FutOptOrderResult {
  std::optional<std::int32_t> function_type;
  std::string date;
  std::string seq_no;
  std::string branch_no;
  std::string account;
  std::optional<std::string> order_no;
  std::optional<std::int32_t> asset_type;
  std::optional<std::string> market;
  FutOptMarketType market_type = FutOptMarketType::UnDefined;
  std::optional<std::string> symbol;
  std::optional<std::int32_t> unit;
  std::optional<std::string> currency;
  std::optional<std::string> expiry_date;
  std::optional<double> strike_price;
  std::optional<CallPut> call_put;
  std::optional<BSAction> buy_sell;
  std::optional<std::string> symbol_leg2;
  std::optional<std::string> expiry_date_leg2;
  std::optional<double> strike_price_leg2;
  std::optional<CallPut> call_put_leg2;
  std::optional<BSAction> buy_sell_leg2;
  std::optional<FutOptPriceType> price_type;
  std::optional<double> price;
  std::optional<double> after_price;
  std::optional<std::int64_t> lot;
  std::optional<std::int32_t> after_lot;
  std::optional<TimeInForce> time_in_force;
  std::optional<FutOptOrderType> order_type;
  std::optional<std::int32_t> status;
  bool is_pre_order = false;
  std::optional<FutOptPriceType> after_price_type;
  std::optional<std::int32_t> filled_lot;
  std::optional<double> filled_money;
  std::optional<std::int32_t> before_lot;
  std::optional<double> before_price;
  std::optional<std::string> user_def;
  std::string last_time;
  std::optional<std::vector<FutOptOrderDetail>> details;
  std::optional<std::string> error_message;
};

constexpr auto description(wire::Tag<FutOptOrderDetail>) {
  using R = FutOptOrderDetail;
  using rec::member;
  return rec::describe<R>("FutOptOrderDetail", member<&R::function_type>("function_type"),
                          member<&R::modified_time>("modified_time"), member<&R::before_lot>("before_lot"),
                          member<&R::after_lot>("after_lot"), member<&R::before_price>("before_price"),
                          member<&R::after_price>("after_price"), member<&R::filled_money>("filled_money"),
                          member<&R::error_message>("error_message"), member<&R::status>("status"),
                          member<&R::err_msg>("err_msg"));
}

constexpr auto description(wire::Tag<FutOptOrderResult>) {
  using R = FutOptOrderResult;
  using rec::member;
  return rec::describe<R>(
      "FutOptOrderResult", member<&R::function_type>("function_type"), member<&R::date>("date"),
      member<&R::seq_no>("seq_no"), member<&R::branch_no>("branch_no"), member<&R::account>("account"),
      member<&R::order_no>("order_no"), member<&R::asset_type>("asset_type"), member<&R::market>("market"),
      member<&R::market_type>("market_type"), member<&R::symbol>("symbol"), member<&R::unit>("unit"),
      member<&R::currency>("currency"), member<&R::expiry_date>("expiry_date"),
      member<&R::strike_price>("strike_price"), member<&R::call_put>("call_put"), member<&R::buy_sell>("buy_sell"),
      member<&R::symbol_leg2>("symbol_leg2"), member<&R::expiry_date_leg2>("expiry_date_leg2"),
      member<&R::strike_price_leg2>("strike_price_leg2"), member<&R::call_put_leg2>("call_put_leg2"),
      member<&R::buy_sell_leg2>("buy_sell_leg2"), member<&R::price_type>("price_type"), member<&R::price>("price"),
      member<&R::after_price>("after_price"), member<&R::lot>("lot"), member<&R::after_lot>("after_lot"),
      member<&R::time_in_force>("time_in_force"), member<&R::order_type>("order_type"), member<&R::status>("status"),
      member<&R::is_pre_order>("is_pre_order"), member<&R::after_price_type>("after_price_type"),
      member<&R::filled_lot>("filled_lot"), member<&R::filled_money>("filled_money"),
      member<&R::before_lot>("before_lot"), member<&R::before_price>("before_price"), member<&R::user_def>("user_def"),
      member<&R::last_time>("last_time"), member<&R::details>("details"), member<&R::error_message>("error_message"));
}

// One row of an order's change history, as sent: "ttor"/"ttra" and "ttck" feed the derived members.
struct FutOptOrderDetailHidden : FutOptOrderDetail {
  using Public = FutOptOrderDetail;
  std::optional<double> ttor;
  std::optional<double> ttra;
  std::optional<std::string> ttck;
  // Function type 50 reports amounts: they become prices per lot, and "ttra" the filled money.
  void finish();
};

constexpr auto wire_record(wire::Tag<FutOptOrderDetailHidden>) {
  using W = FutOptOrderDetailHidden;
  using wire::field;
  using wire::field_of;
  return wire::record<W>("FutOptOrderDetailHidden", field_of<W, &W::function_type>("tttp"),
                         field_of<W, &W::modified_time>("tttm"), field_of<W, &W::before_lot>("ttov"),
                         field_of<W, &W::after_lot>("ttva"), field<&W::ttor>("ttor"), field<&W::ttra>("ttra"),
                         field<&W::ttck>("ttck"), field_of<W, &W::status>("ttst"), field_of<W, &W::err_msg>("ttec"));
}

// "XBFTXSTTS": {"XBFTXSTTS": [rows]}: the history wrapped once more under the same key.
struct FutOptOrderDetailWrapper {
  std::optional<std::vector<FutOptOrderDetailHidden>> xbftxstts;
};

constexpr auto wire_record(wire::Tag<FutOptOrderDetailWrapper>) {
  using R = FutOptOrderDetailWrapper;
  return wire::record<R>("Wrapper", wire::field<&R::xbftxstts>("XBFTXSTTS"));
}

// Reader of "XBFTXSTTS": null, {} and an inner null give no list; anything else must decode as the
// wrapper, each row finished into its public form. The report's table reads it as an optional part: a
// history that cannot be read leaves the report without it and writes an Error line naming it.
Status parse_opt_futopt_detail_wrapper(const nlohmann::json& v, std::optional<std::vector<FutOptOrderDetail>>& out);

struct FutOptOrderResultHidden : FutOptOrderResult {
  using Public = FutOptOrderResult;
  std::int32_t domn = 0;
  std::optional<std::int32_t> lino;
  std::optional<std::int32_t> sess;
  std::optional<std::int32_t> txst;
  std::optional<std::int32_t> ttst;
  std::optional<std::string> txtm;
  std::optional<std::string> tttm;
  std::optional<std::string> ttec;
  std::optional<std::string> txec;
  std::optional<std::string> ttck;
  // Market type, status, pre-order flag, last time and error message.
  void finish();
};

// Object form: only domn, date, txse, comp and sett are required. Array form: exactly 44 elements.
constexpr auto wire_record(wire::Tag<FutOptOrderResultHidden>) {
  using W = FutOptOrderResultHidden;
  using wire::field;
  using wire::field_of;
  return wire::record<W>(
      "FutOptOrderResultHidden", field_of<W, &W::function_type>("_oxtp"), field<&W::domn>("domn"),
      field_of<W, &W::date>("date"), field<&W::lino>("lino"), field<&W::sess>("sess"), field_of<W, &W::seq_no>("txse"),
      field_of<W, &W::branch_no, number_to_text>("comp"), field_of<W, &W::account>("sett"),
      field_of<W, &W::order_no>("comm"), field_of<W, &W::asset_type>("asty"), field_of<W, &W::market>("mark"),
      field_of<W, &W::symbol>("symb"), field_of<W, &W::unit>("txun"), field_of<W, &W::currency>("curr"),
      field_of<W, &W::expiry_date, opt_integer_to_text>("exdt"),
      field_of<W, &W::strike_price, parse_opt_tenths>("stpr"),
      field_of<W, &W::call_put, parse_opt_call_put_strict>("capu"),
      field_of<W, &W::buy_sell, parse_opt_bs_action>("losh"), field_of<W, &W::symbol_leg2>("sesy"),
      field_of<W, &W::expiry_date_leg2, opt_integer_to_text>("seed"),
      field_of<W, &W::strike_price_leg2, parse_opt_tenths>("sesp"),
      field_of<W, &W::call_put_leg2, parse_opt_call_put_strict>("secp"),
      field_of<W, &W::buy_sell_leg2, parse_opt_bs_action>("sels"),
      field_of<W, &W::price_type, parse_opt_futopt_price_type>("txpt"), field_of<W, &W::price>("txpr"),
      field_of<W, &W::after_price>("txvp"), field_of<W, &W::lot>("txsh"), field_of<W, &W::after_lot>("txvs"),
      field_of<W, &W::time_in_force, parse_opt_time_in_force>("txcn"),
      field_of<W, &W::order_type, parse_opt_futopt_order_type>("txtr"), field<&W::txst>("txst"),
      field<&W::ttst>("ttst"), field_of<W, &W::filled_lot>("txex"), field_of<W, &W::filled_money>("txem"),
      field<&W::txtm>("txtm"), field_of<W, &W::before_lot>("ttov"), field_of<W, &W::before_price>("ttor"),
      field_of<W, &W::after_price_type, parse_opt_futopt_price_type>("ttpt"), field_of<W, &W::user_def>("clor"),
      field<&W::tttm>("tttm"), field<&W::ttec>("ttec"), field<&W::txec>("txec"), field<&W::ttck>("ttck"),
      wire::optional_part_of<W, &W::details, parse_opt_futopt_detail_wrapper>("XBFTXSTTS"));
}

// The market type from the domain, board and session codes, with the Info line that the conversion
// writes under kFutOptOrderResultLogTarget for codes that name no market type.
struct FutOptMarketTypeDecision {
  FutOptMarketType member;
  std::optional<std::string> info;
};
FutOptMarketTypeDecision decide_futopt_market_type(std::int32_t domn, std::optional<std::int32_t> lino,
                                                   std::optional<std::int32_t> sess);

// One order report (object or array form; a push body too); the error is the decoding text.
Result<FutOptOrderResult> deserialize_futopt_order_result(const nlohmann::json& value);
// A JSON array of order reports; the first report that fails fails the list with its decoding text.
Result<std::vector<FutOptOrderResult>> deserialize_futopt_order_result_list(const nlohmann::json& value);

// Reply to a single order request: "/XBFTXORD". EmptyTargetResponseError when missing, OtherError with
// the decoding text when it does not decode.
inline constexpr rec::Reply kFutOptOrderReply{.pointer = "/XBFTXORD", .fault = rec::Fault::Other};
Result<FutOptOrderResult> parse_futopt_order_result(const nlohmann::json& reply);
// Reply to a batch request: "/XBFTXORDS/XBFTXORDS", likewise; a list that is there but is no array fails
// like a bad report.
inline constexpr rec::Reply kFutOptBatchOrderReply{
    .pointer = "/XBFTXORDS/XBFTXORDS", .fault = rec::Fault::Other, .non_list_is_missing = false};
Result<std::vector<FutOptOrderResult>> parse_futopt_batch_order_results(const nlohmann::json& reply);

// The multi-line text form (Python str and repr).
std::string futopt_order_detail_debug(const FutOptOrderDetail& detail);
std::string futopt_order_result_debug(const FutOptOrderResult& result);

}  // namespace vorel::models::futopt
