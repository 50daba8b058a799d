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
  return rec::describe<R>("FutOptOrderDetail", member<&R::function_type>("function_type", "tttp"),
                          member<&R::modified_time>("modified_time", "tttm"),
                          member<&R::before_lot>("before_lot", "ttov"), member<&R::after_lot>("after_lot", "ttva"),
                          member<&R::before_price>("before_price"), member<&R::after_price>("after_price"),
                          member<&R::filled_money>("filled_money"), member<&R::error_message>("error_message"),
                          member<&R::status>("status", "ttst"), member<&R::err_msg>("err_msg", "ttec"));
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
  return rec::wire_table<FutOptOrderDetail, W>("FutOptOrderDetailHidden", field<&W::ttor>("ttor").at(4),
                                               field<&W::ttra>("ttra").at(5), field<&W::ttck>("ttck").at(6));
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

// The members that map one-to-one are read straight from the report; after_price_type comes later on
// the wire than in the text. Object form: only domn, date, txse, comp and sett are required. Array form:
// exactly 44 elements.
constexpr auto description(wire::Tag<FutOptOrderResult>) {
  using R = FutOptOrderResult;
  using rec::member;
  return rec::describe<R>(
      "FutOptOrderResult", member<&R::function_type>("function_type", "_oxtp"), member<&R::date>("date", "date"),
      member<&R::seq_no>("seq_no", "txse"), member<&R::branch_no, number_to_text>("branch_no", "comp"),
      member<&R::account>("account", "sett"), member<&R::order_no>("order_no", "comm"),
      member<&R::asset_type>("asset_type", "asty"), member<&R::market>("market", "mark"),
      member<&R::market_type>("market_type"), member<&R::symbol>("symbol", "symb"), member<&R::unit>("unit", "txun"),
      member<&R::currency>("currency", "curr"), member<&R::expiry_date, opt_integer_to_text>("expiry_date", "exdt"),
      member<&R::strike_price, parse_opt_tenths>("strike_price", "stpr"),
      member<&R::call_put, parse_opt_call_put_strict>("call_put", "capu"),
      member<&R::buy_sell, parse_opt_bs_action>("buy_sell", "losh"), member<&R::symbol_leg2>("symbol_leg2", "sesy"),
      member<&R::expiry_date_leg2, opt_integer_to_text>("expiry_date_leg2", "seed"),
      member<&R::strike_price_leg2, parse_opt_tenths>("strike_price_leg2", "sesp"),
      member<&R::call_put_leg2, parse_opt_call_put_strict>("call_put_leg2", "secp"),
      member<&R::buy_sell_leg2, parse_opt_bs_action>("buy_sell_leg2", "sels"),
      member<&R::price_type, parse_opt_futopt_price_type>("price_type", "txpt"), member<&R::price>("price", "txpr"),
      member<&R::after_price>("after_price", "txvp"), member<&R::lot>("lot", "txsh"),
      member<&R::after_lot>("after_lot", "txvs"),
      member<&R::time_in_force, parse_opt_time_in_force>("time_in_force", "txcn"),
      member<&R::order_type, parse_opt_futopt_order_type>("order_type", "txtr"), member<&R::status>("status"),
      member<&R::is_pre_order>("is_pre_order"),
      member<&R::after_price_type, parse_opt_futopt_price_type>("after_price_type", "ttpt").at(37),
      member<&R::filled_lot>("filled_lot", "txex"), member<&R::filled_money>("filled_money", "txem"),
      member<&R::before_lot>("before_lot", "ttov"), member<&R::before_price>("before_price", "ttor"),
      member<&R::user_def>("user_def", "clor"), member<&R::last_time>("last_time"),
      member<&R::details, parse_opt_futopt_detail_wrapper>("details", "XBFTXSTTS").kept_out_on_fault(),
      member<&R::error_message>("error_message"));
}

// A report as sent: the codes of the derived members, at their places among the public members.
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

constexpr auto wire_record(wire::Tag<FutOptOrderResultHidden>) {
  using W = FutOptOrderResultHidden;
  using wire::field;
  return rec::wire_table<FutOptOrderResult, W>(
      "FutOptOrderResultHidden", field<&W::domn>("domn").at(1), field<&W::lino>("lino").at(3),
      field<&W::sess>("sess").at(4), field<&W::txst>("txst").at(30), field<&W::ttst>("ttst").at(31),
      field<&W::txtm>("txtm").at(34), field<&W::tttm>("tttm").at(39), field<&W::ttec>("ttec").at(40),
      field<&W::txec>("txec").at(41), field<&W::ttck>("ttck").at(42));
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
std::string futopt_order_result_debug(const FutOptOrderResult& result);

}  // namespace vorel::models::futopt
