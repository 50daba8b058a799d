/*
 * Turns a trailing-profit order, stock or futures/options, into one subscription record. `check`
 * runs first and refuses a bad price text, a futures price type that cannot trail, or an
 * unsupported side or time in force. A build function then makes the trail string through
 * `trail_string` and the order content through `content_base` plus the market's own members, and
 * hands both to `trail_record`. The record adds the account identity and its fixed members. A
 * failure in the string or the content returns before any record exists. The two markets differ in
 * kind code, symbol form, distance field and quantity unit.
 */
#include "vorel/methods/condition/trail_order.hpp"

#include <limits>

#include "vorel/methods/condition/decimal.hpp"
#include "vorel/methods/condition/price_text.hpp"

namespace vorel::methods::condition {
namespace {

using K = OrderCheckError::Kind;

// The field name travels as the error's text, so the caller learns which member was refused.
Error param(const char* field) { return Error(OrderCheckError::with_text(K::ParamError, field)); }

// UnSupported and UnDefined both count as unsendable, for the side here and for the time in force
// below.
bool unsupported(BSAction v) { return v == BSAction::UnSupported || v == BSAction::UnDefined; }
bool unsupported(TimeInForce v) { return v == TimeInForce::UnSupported || v == TimeInForce::UnDefined; }

Status as_status(Error e) { return into_sdk_error(e); }

// The last step of both checks; an empty Status means the order passed.
Status sides(BSAction bs, TimeInForce tif) {
  if (unsupported(bs) || unsupported(tif)) return as_status(OrderCheckError::of(K::UnsupportedUndefinedError));
  return {};
}

// Produces "kind,wire_symbol,MP,price?distance,direction". The raw symbol is checked for
// separators, but the wire symbol is the one written. With distance 5 the scaled distance is 500,
// as in "A,1234,MP,58050?500,U".
Result<std::string> trail_string(std::string_view kind, const std::string& symbol, std::string_view wire_symbol,
                                 const std::string& price, std::int32_t distance, const char* distance_field,
                                 std::string_view direction) {
  // ",", ";" and "?" separate the string's fields, so a symbol holding one would shift every field
  // after it.
  if (auto e = separator_fault(symbol, "symbol", ",;?")) return Error(*e);
  auto d = parse_decimal(price);
  if (!d) return param("price");
  // The product is computed in 64 bits so it cannot wrap. A distance of 30000000 gives 3000000000,
  // which is above 2147483647, so it is refused under the distance field's name.
  std::int64_t scaled = std::int64_t{distance} * 100;
  if (scaled < std::numeric_limits<std::int32_t>::min() || scaled > std::numeric_limits<std::int32_t>::max())
    return param(distance_field);
  std::string out(kind);
  out += ',';
  out += wire_symbol;
  out += ",MP,";
  out += hundredths_rounded(*d);
  out += '?';
  out += std::to_string(scaled);
  out += ',';
  out += direction;
  return out;
}

// Holds the members shared by both markets. A failed side or time-in-force code returns before
// anything else is set. The fixed codes are identical for every trailing order, and the amount,
// stock limit and phone members start at zero.
template <class Order>
Result<OrderContent> content_base(const Order& o, std::string_view price_mark_code) {
  OrderContent c;
  auto bs = buy_sell_code(o.buy_sell);
  if (!bs) return std::move(bs).error();
  c.buySell = bs.value();
  auto tif = time_in_force_code(o.time_in_force);
  if (!tif) return std::move(tif).error();
  c.orderCond = tif.value();
  c.convertKind = "0";
  c.offsetType = "2";
  c.leadingCode = "01";
  c.notify = "O";
  c.priceMark = std::string(price_mark_code);
  c.amount = 0;
  c.stockNosLimit = 0;
  c.telNo = 0;
  c.InputMark = "0";
  return c;
}

// The identity is filled into the content before the content moves into the record. The trail
// string becomes the first condition (sc1) and the content becomes the first content (si1).
ContractOrder trail_record(const std::string& start_date, const std::string& end_date, StopSign stop_sign,
                           std::string_view kind, std::string trail, OrderContent content,
                           const models::PersonalInfo& person, const Account& account) {
  fill_content_identity(content, account, person);
  ContractOrder r;
  r.stDate = start_date;
  r.endDate = end_date;
  r.subscribeCh = kSubscribeChannel;
  r.subscribeUser = person.ptid;
  r.stopSign = stop_sign;
  r.orderKindNo = std::string(kind);
  r.orderLevel = "0";
  r.sc1 = std::move(trail);
  r.si1 = std::move(content);
  return r;
}

}  // namespace

// The price text is checked before the sides, so a bad price is the error reported even when the
// side is also unsupported.
Status check(const TrailOrder& o) {
  if (!price_text_ok(o.price, true)) return as_status(OrderCheckError::with_text(K::PriceFormatError, o.price));
  return sides(o.buy_sell, o.time_in_force);
}

// Market, LimitUp and LimitDown are refused with ContractError WrongTPSLPriceType, ahead of the
// side checks.
Status check(const FutOptTrailOrder& o) {
  if (!price_text_ok(o.price, false)) return as_status(OrderCheckError::with_text(K::PriceFormatError, o.price));
  using P = FutOptConditionPriceType;
  if (o.price_type == P::Market || o.price_type == P::LimitUp || o.price_type == P::LimitDown)
    return as_status(ContractError::of(ContractError::Kind::WrongTPSLPriceType));
  return sides(o.buy_sell, o.time_in_force);
}

// For stock, the kind is "A", the symbol is unchanged and the percentage is the distance.
Result<std::string> trail_condition_string(const TrailOrder& o) {
  return trail_string("A", o.symbol, o.symbol, o.price, o.percentage, "percentage", stock_direction_code(o.direction));
}

// For futures/options, the kind is "B", the wire carries the converted symbol and the tick count
// is the distance.
Result<std::string> trail_condition_string(const FutOptTrailOrder& o) {
  return trail_string("B", o.symbol, convert_futopt_symbol(o.symbol), o.price, o.tick_num, "tick_num",
                      futopt_direction_code(o.direction));
}

// Stock quantities go out in lots of 1000: 3000 becomes stockNos 3, while 2500 is refused. diff is
// set only for non-market prices; otherwise it keeps its default.
Result<OrderContent> trail_order_content(const TrailOrder& o) {
  auto c = content_base(o, price_mark(o.price_type));
  if (!c) return c;
  if (o.quantity % 1000 != 0) return param("quantity");
  c->stockNos = o.quantity / 1000;
  c->marketType = "T";
  c->orderKind = std::string(order_kind(o.order_type));
  if (o.price_type != ConditionPriceType::Market) c->diff = o.diff;
  c->ticketID = o.symbol;
  return c;
}

// The lot count is sent as it is, orderKind is empty, and the open/offset kind comes from the
// order type.
Result<OrderContent> trail_order_content(const FutOptTrailOrder& o) {
  auto c = content_base(o, price_mark(o.price_type));
  if (!c) return c;
  c->stockNos = o.lot;
  c->marketType = "F";
  c->openOffsetKind = std::string(open_offset_kind(o.order_type));
  c->orderKind = "";
  if (o.price_type != FutOptConditionPriceType::Market) c->diff = o.diff;
  c->ticketID = convert_futopt_symbol(o.symbol);
  return c;
}

// The trail string is made before the content, so a bad symbol or price is reported before a bad
// quantity.
Result<ContractOrder> build_trail_order(const std::string& start_date, const std::string& end_date, StopSign stop_sign,
                                        const TrailOrder& o, const models::PersonalInfo& person,
                                        const Account& account) {
  auto trail = trail_condition_string(o);
  if (!trail) return std::move(trail).error();
  auto content = trail_order_content(o);
  if (!content) return std::move(content).error();
  return trail_record(start_date, end_date, stop_sign, kStockTrailKind, std::move(trail.value()),
                      std::move(content.value()), person, account);
}

Result<ContractOrder> build_futopt_trail_order(const std::string& start_date, const std::string& end_date,
                                               StopSign stop_sign, const FutOptTrailOrder& o,
                                               const models::PersonalInfo& person, const Account& account) {
  auto trail = trail_condition_string(o);
  if (!trail) return std::move(trail).error();
  auto content = trail_order_content(o);
  if (!content) return std::move(content).error();
  return trail_record(start_date, end_date, stop_sign, kFutoptTrailKind, std::move(trail.value()),
                      std::move(content.value()), person, account);
}

}  // namespace vorel::methods::condition
