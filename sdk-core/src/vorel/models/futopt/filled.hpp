// Futures and options fills: the rows of the fill history and the body of every pushed fill, read
// straight into the public record (there is no separate wire struct).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "util/error.hpp"
#include "vorel/models/utils/enum_readers.hpp"
#include "vorel/models/utils/field_readers.hpp"
#include "vorel/models/utils/record.hpp"
#include "vorel/models/utils/reply_reader.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::models::futopt {

struct FutOptFilledData {
  std::string date;
  std::string branch_no;
  std::string account;
  std::string order_no;
  std::string symbol;
  BSAction buy_sell = BSAction::Buy;
  FutOptOrderType order_type = FutOptOrderType::New;
  std::optional<std::string> seq_no;
  std::optional<std::string> user_def;
  std::string filled_no;
  double filled_avg_price = 0;
  std::int32_t filled_lot = 0;
  double filled_price = 0;
  std::string filled_time;
  std::optional<std::string> expiry_date;
  std::optional<double> strike_price;  // the wire carries tenths
  std::optional<CallPut> call_put;
  // The second leg of a spread; absent for a single-leg fill.
  std::optional<std::string> symbol_leg2;
  std::optional<std::string> expiry_date_leg2;
  std::optional<double> strike_price_leg2;
  std::optional<CallPut> call_put_leg2;
  std::optional<BSAction> buy_sell_leg2;
};

// Array form: 18 to 22 elements; the contract fields before "sesy" and the four after it may be left off
// at the end of the array (an array that ends before "sesy" fails counting 17).
constexpr auto description(wire::Tag<FutOptFilledData>) {
  using R = FutOptFilledData;
  using rec::member;
  using P = wire::Presence;
  return rec::describe<R>(
      "FutOptFilledData", member<&R::date>("date", "date"), member<&R::branch_no, number_to_text>("branch_no", "comp"),
      member<&R::account>("account", "sett"), member<&R::order_no>("order_no", "comm"),
      member<&R::symbol>("symbol", "symb"), member<&R::buy_sell, parse_bs_action>("buy_sell", "losh"),
      member<&R::order_type, parse_futopt_order_type>("order_type", "txtr"), member<&R::seq_no>("seq_no", "txse"),
      member<&R::user_def>("user_def", "clor"), member<&R::filled_no>("filled_no", "fxse"),
      member<&R::filled_avg_price>("filled_avg_price", "agpr"), member<&R::filled_lot>("filled_lot", "agsh"),
      member<&R::filled_price>("filled_price", "fxpr"), member<&R::filled_time>("filled_time", "fxtm"),
      member<&R::expiry_date, opt_integer_to_text>("expiry_date", "exdt", P::Defaulted),
      member<&R::strike_price, parse_opt_tenths>("strike_price", "stpr", P::Defaulted),
      member<&R::call_put, parse_opt_call_put_strict>("call_put", "capu", P::Defaulted),
      member<&R::symbol_leg2>("symbol_leg2", "sesy"),
      member<&R::expiry_date_leg2, opt_integer_to_text>("expiry_date_leg2", "seed", P::Defaulted),
      member<&R::strike_price_leg2, parse_opt_tenths>("strike_price_leg2", "sesp", P::Defaulted),
      member<&R::call_put_leg2, parse_opt_call_put_strict>("call_put_leg2", "secp", P::Defaulted),
      member<&R::buy_sell_leg2, parse_opt_bs_action>("buy_sell_leg2", "sels", P::Defaulted));
}

// One fill (object or array form), e.g. a pushed fill body; the error is the decoding text.
Result<FutOptFilledData> futopt_filled_from_value(const nlohmann::json& value);

// The fill-history reply: the fills of "/XBFTXFILS/XBFTXFILS" in reply order. A missing list, or one
// that is not an array, is EmptyTargetResponseError (as on the stock side); a body that is not the
// envelope, or a bad fill, is ResponseParseError with the decoding text.
inline constexpr rec::Reply kFutOptFilledReply{
    .envelope = "FilledDataResponse", .key = "XBFTXFILS", .pointer = "/XBFTXFILS"};
Result<std::vector<FutOptFilledData>> parse_futopt_filled_list(const nlohmann::json& reply);

// `FutOptFilledData { date: "...", ... }` on one line, present optionals bare: the Python str and repr.
std::string futopt_filled_text(const FutOptFilledData& fill);

}  // namespace vorel::models::futopt
