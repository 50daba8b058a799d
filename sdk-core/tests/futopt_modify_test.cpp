/*
 * Tests how write_members turns futures/options price-change and lot-change records into wire
 * JSON, and how debug_text prints them. price_change builds a record with fixed identity fields
 * and a chosen new price and new price type. written writes that record into an empty object. The
 * price test checks that each optional field appears only when it is set, and that market_type and
 * price_type never reach the body. The lot test checks that the quantity is written as a JSON
 * integer, including zero, negative and beyond-32-bit values.
 */
#include "vorel/methods/futopt_modify.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "vorel/methods/futopt_change_bodies.hpp"

using namespace vorel;
using namespace vorel::methods::futopt;
using nlohmann::json;

namespace {

// The identity values stay fixed, so the cases differ only in the two optional fields.
FutOptModifyPrice price_change(std::optional<std::string> price, std::optional<FutOptPriceType> type) {
  FutOptModifyPrice r;
  r.txse = "00001";
  r.order_no = "A0001";
  r.date = "20250314";
  r.market_type = FutOptMarketType::Future;
  r.price_type = FutOptPriceType::Limit;
  r.stock_no = "TXFC5";
  r.new_price = std::move(price);
  r.new_price_type = type;
  return r;
}

// Starting from an empty object means the comparison sees exactly the keys that write_members
// adds.
json written(const FutOptModifyPrice& r) {
  json body = json::object();
  write_members(r, body);
  return body;
}

}  // namespace

TEST(FutOptModify, PriceChangeWritesOnlyWhatIsThere) {
  // "asty" is expected as "1" although price_change never sets it; the debug text below also shows
  // asty "1", so the record supplies that value by default.
  const json identity{{"txse", "00001"}, {"comm", "A0001"}, {"date", "20250314"}, {"asty", "1"}, {"symb", "TXFC5"}};
  struct Case {
    std::optional<std::string> price;
    std::optional<FutOptPriceType> type;
    json extra;
  } cases[] = {
      {std::nullopt, std::nullopt, json::object()},
      {"20100", std::nullopt, {{"ttra", "20100"}}},
      {std::nullopt, FutOptPriceType::RangeMarket, {{"ttpt", "15"}}},
      {"20100", FutOptPriceType::Limit, {{"ttra", "20100"}, {"ttpt", "0"}}},
      {std::nullopt, FutOptPriceType::UnDefined, {{"ttpt", "UnDefined"}}},
  };
  // Each expected body is the identity keys plus the case's extra keys. For example, "20100" with
  // Limit adds ttra "20100" and ttpt "0", while UnDefined is written as the text "UnDefined".
  for (const auto& c : cases) {
    json want = identity;
    want.update(c.extra);
    auto r = price_change(c.price, c.type);
    EXPECT_EQ(written(r), want);
    // The market type and current price type stay in the record only.
    r.market_type = FutOptMarketType::OptionNight;
    r.price_type = FutOptPriceType::Market;
    EXPECT_EQ(written(r), want);
  }
  EXPECT_EQ(
      debug_text(price_change("20100", FutOptPriceType::Limit)),
      "FutOptModifyPrice { txse: \"00001\", order_no: \"A0001\", date: \"20250314\", asty: \"1\", market_type: "
      "Future, price_type: Limit, stock_no: \"TXFC5\", new_price: Some(\"20100\"), new_price_type: Some(Limit) }");
  // Unset optionals print as None and set ones print as Some(...).
  EXPECT_NE(debug_text(price_change(std::nullopt, std::nullopt)).find("new_price: None, new_price_type: None }"),
            std::string::npos);
}

TEST(FutOptModify, LotChange) {
  // An empty order number is accepted and is written below as "comm": "".
  auto r = futopt_modify_lot_new("00001", "", "20250314", FutOptMarketType::Future, "TXFC5", 2);
  EXPECT_EQ(debug_text(r),
            "FutOptModifyLot { txse: \"00001\", order_no: \"\", date: \"20250314\", asty: \"1\", "
            "market_type: Future, symbol: \"TXFC5\", new_quantity: 2 }");
  // 5000000000 does not fit in 32 bits, and the check below shows it still stays a JSON integer
  // rather than becoming a float.
  for (std::int64_t lots : {std::int64_t{0}, std::int64_t{-3}, std::int64_t{5000000000}}) {
    r.new_quantity = lots;
    json body = json::object();
    write_members(r, body);
    EXPECT_EQ(
        body,
        (json{
            {"txse", "00001"}, {"comm", ""}, {"date", "20250314"}, {"asty", "1"}, {"symb", "TXFC5"}, {"ttva", lots}}));
    EXPECT_TRUE(body["ttva"].is_number_integer());
  }
}
