// Futures and options order reports: the gateway's wire records (short keys, as sent) and the public
// FutOptOrderResult / FutOptOrderDetail that the order operations return and order pushes carry.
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

namespace vorel::models::futopt {

inline constexpr std::string_view kFutOptOrderResultLogTarget = "sdk_core::vorel::models::futopt::order_result";

// The fixed text for the exchange's price-stabilisation code "9090".
inline constexpr std::string_view kStabilisationText = "交易所穩定價格機制啟動，剩餘口數已取消";

// One row of an order's change history, as sent.
struct FutOptOrderDetailHidden {
  std::optional<std::int32_t> tttp;  // 50: "ttor"/"ttra" are amounts, not prices
  std::string tttm;
  std::optional<std::int64_t> ttov;
  std::optional<std::int64_t> ttva;
  std::optional<double> ttor;
  std::optional<double> ttra;
  std::optional<std::string> ttck;
  std::optional<std::int32_t> ttst;
  std::optional<std::string> ttec;
};

// "XBFTXSTTS": {"XBFTXSTTS": [rows]}: the history wrapped once more under the same key.
struct FutOptOrderDetailWrapper {
  std::optional<std::vector<FutOptOrderDetailHidden>> xbftxstts;
};

struct FutOptOrderResultHidden {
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
  std::optional<std::int32_t> txun;
  std::optional<std::string> curr;
  std::optional<std::string> exdt;
  std::optional<double> stpr;
  std::optional<CallPut> capu;
  std::optional<BSAction> losh;
  std::optional<std::string> sesy;
  std::optional<std::string> seed;
  std::optional<double> sesp;
  std::optional<CallPut> secp;
  std::optional<BSAction> sels;
  std::optional<FutOptPriceType> txpt;
  std::optional<double> txpr;
  std::optional<double> txvp;
  std::optional<std::int64_t> txsh;
  std::optional<std::int32_t> txvs;
  std::optional<TimeInForce> txcn;
  std::optional<FutOptOrderType> txtr;
  std::optional<std::int32_t> txst;
  std::optional<std::int32_t> ttst;
  std::optional<std::int32_t> txex;
  std::optional<double> txem;
  std::optional<std::string> txtm;
  std::optional<std::int32_t> ttov;
  std::optional<double> ttor;
  std::optional<FutOptPriceType> ttpt;
  std::optional<std::string> clor;
  std::optional<std::string> tttm;
  std::optional<std::string> ttec;
  std::optional<std::string> txec;
  std::optional<std::string> ttck;
  std::optional<std::vector<FutOptOrderDetailHidden>> details;
};

// Reader of "XBFTXSTTS": null and an absent inner list give no list; anything else must decode as the
// wrapper, or the report fails with its decoding text (a broken history is not reported as none).
Status parse_opt_futopt_detail_wrapper(const nlohmann::json& v,
                                       std::optional<std::vector<FutOptOrderDetailHidden>>& out);

constexpr auto wire_record(wire::Tag<FutOptOrderDetailHidden>) {
  using R = FutOptOrderDetailHidden;
  using wire::field;
  return wire::record<R>("FutOptOrderDetailHidden", field<&R::tttp>("tttp"), field<&R::tttm>("tttm"),
                         field<&R::ttov>("ttov"), field<&R::ttva>("ttva"), field<&R::ttor>("ttor"),
                         field<&R::ttra>("ttra"), field<&R::ttck>("ttck"), field<&R::ttst>("ttst"),
                         field<&R::ttec>("ttec"));
}

constexpr auto wire_record(wire::Tag<FutOptOrderDetailWrapper>) {
  using R = FutOptOrderDetailWrapper;
  return wire::record<R>("Wrapper", wire::field<&R::xbftxstts>("XBFTXSTTS"));
}

// Object form: only domn, date, txse, comp and sett are required. Array form: exactly 44 elements.
constexpr auto wire_record(wire::Tag<FutOptOrderResultHidden>) {
  using R = FutOptOrderResultHidden;
  using wire::field;
  return wire::record<R>(
      "FutOptOrderResultHidden", field<&R::oxtp>("_oxtp"), field<&R::domn>("domn"), field<&R::date>("date"),
      field<&R::lino>("lino"), field<&R::sess>("sess"), field<&R::txse>("txse"),
      field<&R::comp, number_to_text>("comp"), field<&R::sett>("sett"), field<&R::comm>("comm"),
      field<&R::asty>("asty"), field<&R::mark>("mark"), field<&R::symb>("symb"), field<&R::txun>("txun"),
      field<&R::curr>("curr"), field<&R::exdt, opt_integer_to_text>("exdt"),
      field<&R::stpr, parse_opt_tenths>("stpr"), field<&R::capu, parse_opt_call_put_strict>("capu"),
      field<&R::losh, parse_opt_bs_action>("losh"), field<&R::sesy>("sesy"),
      field<&R::seed, opt_integer_to_text>("seed"), field<&R::sesp, parse_opt_tenths>("sesp"),
      field<&R::secp, parse_opt_call_put_strict>("secp"), field<&R::sels, parse_opt_bs_action>("sels"),
      field<&R::txpt, parse_opt_futopt_price_type>("txpt"), field<&R::txpr>("txpr"), field<&R::txvp>("txvp"),
      field<&R::txsh>("txsh"), field<&R::txvs>("txvs"), field<&R::txcn, parse_opt_time_in_force>("txcn"),
      field<&R::txtr, parse_opt_futopt_order_type>("txtr"), field<&R::txst>("txst"), field<&R::ttst>("ttst"),
      field<&R::txex>("txex"), field<&R::txem>("txem"), field<&R::txtm>("txtm"), field<&R::ttov>("ttov"),
      field<&R::ttor>("ttor"), field<&R::ttpt, parse_opt_futopt_price_type>("ttpt"), field<&R::clor>("clor"),
      field<&R::tttm>("tttm"), field<&R::ttec>("ttec"), field<&R::txec>("txec"), field<&R::ttck>("ttck"),
      field<&R::details, parse_opt_futopt_detail_wrapper>("XBFTXSTTS", wire::Presence::Optional));
}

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

// The market type from the domain, board and session codes, with the Info line that the conversion
// writes under kFutOptOrderResultLogTarget for codes that name no market type.
struct FutOptMarketTypeDecision {
  FutOptMarketType member;
  std::optional<std::string> info;
};
FutOptMarketTypeDecision decide_futopt_market_type(std::int32_t domn, std::optional<std::int32_t> lino,
                                                   std::optional<std::int32_t> sess);

FutOptOrderDetail futopt_order_detail_from_hidden(FutOptOrderDetailHidden hidden);
FutOptOrderResult futopt_order_result_from_hidden(FutOptOrderResultHidden hidden);

// One order report (object or array form; a push body too); the error is the decoding text.
Result<FutOptOrderResult> deserialize_futopt_order_result(const nlohmann::json& value);
// A JSON array of order reports; the first report that fails fails the list with its decoding text.
Result<std::vector<FutOptOrderResult>> deserialize_futopt_order_result_list(const nlohmann::json& value);

// Reply to a single order request: "/XBFTXORD". EmptyTargetResponseError when missing, OtherError with
// the decoding text when it does not decode.
Result<FutOptOrderResult> parse_futopt_order_result(const nlohmann::json& reply);
// Reply to a batch request: "/XBFTXORDS/XBFTXORDS", likewise.
Result<std::vector<FutOptOrderResult>> parse_futopt_batch_order_results(const nlohmann::json& reply);

// The multi-line text form (Python str and repr).
std::string futopt_order_detail_debug(const FutOptOrderDetail& detail);
std::string futopt_order_result_debug(const FutOptOrderResult& result);

}  // namespace vorel::models::futopt
