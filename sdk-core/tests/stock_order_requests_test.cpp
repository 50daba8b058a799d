/*
 * Tests the helpers that turn a returned order record into cancel, quantity-change and
 * price-change requests, plus the plain checks used beside them. Each test sends a fixed record or
 * value through one helper and compares the outcome, or its error text, with an exact string.
 * result() builds a fresh record on each call, so a case that clears a field never affects the
 * next case.
 */
#include <gtest/gtest.h>

#include "vorel/vorel_sdk/stock/order_requests.hpp"

namespace {

using namespace vorel;
using namespace vorel::stock;
using models::stock::OrderResult;

// Fills only the fields the request builders read. Odd market type and Limit price type differ
// from the defaults, so the copied values can be seen in the requests.
OrderResult result() {
  OrderResult r;
  r.seq_no = "00001";
  r.date = "2024/01/05";
  r.order_no = "x0001";
  r.stock_no = "2330";
  r.price_type = PriceType::Limit;
  r.market_type = MarketType::Odd;
  return r;
}

// Turns a Status into one comparable string, "ok" on success and the error text otherwise, so
// passing and failing rows share one table column.
std::string text_of(const Status& s) { return s ? "ok" : s.error().text(); }

TEST(StockOrderRequests, RequestsFromAnOrderResult) {
  auto cancel = to_cancel_order(result());
  ASSERT_TRUE(cancel.ok());
  EXPECT_EQ(cancel->order_no, "x0001");
  EXPECT_EQ(cancel->market_type, MarketType::Odd);

  // A missing order number is not refused: each request is still built and carries an empty order
  // number.
  OrderResult no_order_no = result();
  no_order_no.order_no.reset();
  EXPECT_EQ(to_cancel_order(no_order_no)->order_no, "");
  EXPECT_EQ(to_modify_quantity(no_order_no, 5)->order_no, "");

  // Given only a new price, the new price type is filled as Limit. With neither price nor type it
  // stays empty, and an explicit type is kept as passed.
  auto price = to_modify_price(result(), "66", std::nullopt);
  ASSERT_TRUE(price.ok());
  EXPECT_EQ(price->new_price_type, PriceType::Limit);
  EXPECT_EQ(to_modify_price(result(), std::nullopt, std::nullopt)->new_price_type, std::nullopt);
  EXPECT_EQ(to_modify_price(result(), std::nullopt, PriceType::LimitUp)->new_price_type, PriceType::LimitUp);

  // A missing symbol refuses every request kind with this same text. The price change also refuses
  // a record that lacks a price type.
  const std::string refused = "此單無法進行刪改，請使用委託查詢此單狀態";
  OrderResult no_symbol = result();
  no_symbol.stock_no.reset();
  EXPECT_EQ(to_cancel_order(no_symbol).error().text(), refused);
  EXPECT_EQ(to_modify_quantity(no_symbol, 1).error().text(), refused);
  EXPECT_EQ(to_modify_price(no_symbol, "1", PriceType::Limit).error().text(), refused);
  OrderResult no_type = result();
  no_type.price_type.reset();
  EXPECT_EQ(to_modify_price(no_type, "1", PriceType::Limit).error().text(), refused);
}

// Odd-lot kinds need a quantity below 1000 but let negatives through (-5 passes). Emg takes
// anything below 1000 or a whole thousand (500 and 2000 pass, 1500 fails). Common, Fixing and
// UnDefined need a multiple of 1000, so 0 and -1000 pass and 999 fails.
TEST(StockOrderRequests, QuantityRule) {
  struct Case {
    MarketType m;
    std::int64_t q;
    const char* want;
  } cases[] = {
      {MarketType::Odd, 999, "ok"},
      {MarketType::Odd, 1000, "Quantity must < 1000, input is 1000"},
      {MarketType::IntradayOdd, -5, "ok"},
      {MarketType::EmgOdd, 1000, "Quantity must < 1000, input is 1000"},
      {MarketType::Emg, 500, "ok"},
      {MarketType::Emg, 2000, "ok"},
      {MarketType::Emg, 1500, "Quantity must be multiply of 1000, input is 1500"},
      {MarketType::Common, 0, "ok"},
      {MarketType::Common, -1000, "ok"},
      {MarketType::Common, 600000, "ok"},
      {MarketType::Common, 1500, "Quantity must be multiply of 1000, input is 1500"},
      {MarketType::Fixing, 999, "Quantity must be multiply of 1000, input is 999"},
      {MarketType::UnDefined, 2000, "ok"},
  };
  // The quantity is streamed after the comparison so a failing row is named.
  for (const auto& c : cases) EXPECT_EQ(text_of(check_modify_quantity(c.m, c.q)), c.want) << c.q;
}

// Thirty orders is the largest batch accepted. Only the exact text "3d" maps to code "5". A zero
// count, upper case, a leading zero, a missing unit and the empty string all give "0".
TEST(StockOrderRequests, BatchLimitPeriodAndDuration) {
  EXPECT_EQ(text_of(check_batch_length(30)), "ok");
  EXPECT_EQ(text_of(check_batch_length(31)),
            "Exceeded the maximum limit for batch orders per order. Please reduce the number of orders in the batch "
            "order. Max of 30 orders.");
  EXPECT_EQ(settlement_period_code("3d"), "5");
  for (const char* r : {"0d", "3D", "03d", "3", ""}) EXPECT_EQ(settlement_period_code(r), "0");

  using namespace std::chrono;
  // Each duration is printed in the largest of ns, µs, ms and s that it reaches, at full
  // nanosecond precision with trailing zeros dropped. For example, 12'345'678 ns is 12 ms plus
  // 345678 ns, so it prints as 12.345678ms.
  EXPECT_EQ(duration_text(nanoseconds(0)), "0ns");
  EXPECT_EQ(duration_text(nanoseconds(999)), "999ns");
  EXPECT_EQ(duration_text(microseconds(100)), "100µs");
  EXPECT_EQ(duration_text(nanoseconds(1500)), "1.5µs");
  EXPECT_EQ(duration_text(nanoseconds(12'345'678)), "12.345678ms");
  EXPECT_EQ(duration_text(nanoseconds(1'000'000'001)), "1.000000001s");
  EXPECT_EQ(duration_text(seconds(2)), "2s");
}

}  // namespace
