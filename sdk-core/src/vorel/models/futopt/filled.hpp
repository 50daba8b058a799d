// Futures and options fills: the rows of the fill history and the body of every pushed fill, read
// straight into the public record (there is no separate wire record).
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
constexpr auto wire_record(wire::Tag<FutOptFilledData>) {
  using R = FutOptFilledData;
  using wire::field;
  using P = wire::Presence;
  return wire::record<R>(
      "FutOptFilledData", field<&R::date>("date"), field<&R::branch_no, number_to_text>("comp"),
      field<&R::account>("sett"), field<&R::order_no>("comm"), field<&R::symbol>("symb"),
      field<&R::buy_sell, parse_bs_action>("losh"), field<&R::order_type, parse_futopt_order_type>("txtr"),
      field<&R::seq_no>("txse"), field<&R::user_def>("clor"), field<&R::filled_no>("fxse"),
      field<&R::filled_avg_price>("agpr"), field<&R::filled_lot>("agsh"), field<&R::filled_price>("fxpr"),
      field<&R::filled_time>("fxtm"), field<&R::expiry_date, opt_integer_to_text>("exdt", P::Defaulted),
      field<&R::strike_price, parse_opt_tenths>("stpr", P::Defaulted),
      field<&R::call_put, parse_opt_call_put_strict>("capu", P::Defaulted), field<&R::symbol_leg2>("sesy"),
      field<&R::expiry_date_leg2, opt_integer_to_text>("seed", P::Defaulted),
      field<&R::strike_price_leg2, parse_opt_tenths>("sesp", P::Defaulted),
      field<&R::call_put_leg2, parse_opt_call_put_strict>("secp", P::Defaulted),
      field<&R::buy_sell_leg2, parse_opt_bs_action>("sels", P::Defaulted));
}

// The fill-history reply body: "XBFTXFILS" kept undecoded.
struct FilledDataResponse {
  std::optional<nlohmann::json> xbftxfils;
};

constexpr auto wire_record(wire::Tag<FilledDataResponse>) {
  using R = FilledDataResponse;
  return wire::record<R>("FilledDataResponse", wire::field<&R::xbftxfils>("XBFTXFILS"));
}

// One fill (object or array form), e.g. a pushed fill body; the error is the decoding text.
Result<FutOptFilledData> futopt_filled_from_value(const nlohmann::json& value);

// The fill-history reply: the fills of "/XBFTXFILS/XBFTXFILS" in reply order. A missing list is
// EmptyTargetResponseError; a body that is not the envelope, a list that is not an array or a bad fill
// is ResponseParseError with the decoding text.
Result<std::vector<FutOptFilledData>> parse_futopt_filled_list(const nlohmann::json& reply);

// `FutOptFilledData { date: "...", ... }` on one line: the Python str and repr.
std::string futopt_filled_text(const FutOptFilledData& fill);

}  // namespace vorel::models::futopt
