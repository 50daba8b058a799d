/*
 * Turns a stored order result into cancel, price-change and quantity-change request bodies, and
 * holds the pure checks run before a change is sent: the per-board quantity rule, the batch size
 * cap, the settlement period code and the debug text. Every builder reads only fields of the given
 * result and sends nothing. Each builder either refuses with the same error kind or returns a
 * complete body.
 */
#include "vorel/vorel_sdk/stock/order_requests.hpp"

#include "vorel/models/utils/text_form.hpp"

namespace vorel::stock {

namespace {

// One shared refusal, so a caller sees the same error kind whichever required field of the result
// was absent.
SdkError cannot_modify() { return SdkError::of(SdkError::Kind::CanNotModifyError); }

}  // namespace

Result<methods::stock::CancelOrderRequest> to_cancel_order(const models::stock::OrderResult& r) {
  if (!r.stock_no) return cannot_modify();
  // Only stock_no is required. An absent order number is passed on as an empty string rather than
  // refused.
  return methods::stock::build_cancel_order_request(r.seq_no, r.order_no.value_or(""), r.date, *r.stock_no,
                                                    r.market_type);
}

Result<methods::stock::ModifyPrice> to_modify_price(const models::stock::OrderResult& r,
                                                    std::optional<std::string> price,
                                                    std::optional<PriceType> price_type) {
  if (!r.stock_no || !r.price_type) return cannot_modify();
  methods::stock::ModifyPrice m;
  m.txse = r.seq_no;
  m.order_no = r.order_no.value_or("");
  m.date = r.date;
  // asty is set to "1" here whatever the result holds.
  m.asty = "1";
  m.price_type = *r.price_type;
  m.stock_no = *r.stock_no;
  // A price given without a type is sent as a limit price: price "12.5" with no type gives
  // new_price_type Limit. A type given without a price is kept, with new_price left empty.
  if (!price_type && price) price_type = PriceType::Limit;
  m.new_price = std::move(price);
  m.new_price_type = price_type;
  m.market_type = r.market_type;
  return m;
}

Result<methods::stock::ModifyQuantity> to_modify_quantity(const models::stock::OrderResult& r, std::int64_t quantity) {
  if (!r.stock_no) return cannot_modify();
  return methods::stock::build_modify_quantity_request(r.seq_no, r.order_no.value_or(""), r.date, r.market_type,
                                                       *r.stock_no, quantity);
}

Status check_modify_quantity(MarketType market_type, std::int64_t quantity) {
  using K = OrderCheckError::Kind;
  // Whole lots are multiples of 1000: 2500 % 1000 = 500, so not whole. 0 and -1000 also count as
  // whole.
  const bool whole_lots = quantity % 1000 == 0;
  switch (market_type) {
    case MarketType::Odd:
    case MarketType::IntradayOdd:
    case MarketType::EmgOdd:
      // Odd boards take 999 but refuse 1000, even though 1000 is a whole lot.
      if (quantity > 999) return SdkError::wrap(OrderCheckError::with_int(K::OddQuantityGreaterThan999Error, quantity));
      return {};
    case MarketType::Emg:
      // Emg: 500 passes because it is below 1000, 1500 is refused, and 2000 passes.
      if (quantity >= 1000 && !whole_lots)
        return SdkError::wrap(OrderCheckError::with_int(K::QuantityUnitError, quantity));
      return {};
    default:
      // Every other board: 500 is refused and 3000 passes.
      if (!whole_lots) return SdkError::wrap(OrderCheckError::with_int(K::QuantityUnitError, quantity));
      return {};
  }
}

Status check_batch_length(std::size_t items) {
  if (items > kMaxBatchItems)
    return SdkError::wrap(OrderCheckError::with_uint(OrderCheckError::Kind::BatchOrderLengthTooLong, kMaxBatchItems));
  return {};
}

std::string debug_text(const models::stock::OrderResult& r) { return rec::line_text(r); }

std::string settlement_period_code(const std::string& range) { return range == "3d" ? "5" : "0"; }

}  // namespace vorel::stock
