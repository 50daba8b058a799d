/*
 * Checks the wire members written for batch cancel, lot change and price change bodies. members()
 * writes a body into an empty JSON object with write_members and returns its compact text, whose
 * keys come out sorted. Each item in a batch gets keys suffixed with its 1-based position. Each
 * body checked carries its operation code in "_oxtp" and today's date in compact form.
 */
#include "vorel/methods/futopt_batch_change_bodies.hpp"

#include <gtest/gtest.h>

#include "util/date.hpp"
#include "util/json_compact.hpp"
#include "vorel/method_call.hpp"

using namespace vorel;
using namespace vorel::methods::futopt;
using methods::futopt::FutOptModifyLot;
using methods::futopt::FutOptModifyPrice;
using models::futopt::FutOptOrderResult;

namespace {

template <class Body>
std::string members(const Body& b) {
  nlohmann::json o = nlohmann::json::object();
  write_members(b, o);
  return compact_json_text(o);
}

// Builds one price change in which either the price or the price type may be left empty.
FutOptModifyPrice price_change(std::string txse, FutOptMarketType market, std::optional<std::string> price,
                               std::optional<FutOptPriceType> type) {
  FutOptModifyPrice p;
  p.txse = std::move(txse);
  p.market_type = market;
  p.new_price = std::move(price);
  p.new_price_type = type;
  return p;
}

}  // namespace

TEST(FutOptBatchChangeBodies, WireTexts) {
  const std::string today = compact_date(today_local());

  FutOptOrderResult with_no, without_no;
  with_no.order_no = "A0001";
  with_no.market_type = FutOptMarketType::OptionNight;
  without_no.market_type = FutOptMarketType::UnDefined;

  FutOptModifyLot lot;
  lot.txse = "00001";
  lot.market_type = FutOptMarketType::Future;
  lot.new_quantity = 3;

  // Item 1 sets only a price and item 2 only a price type, so ttra1 and ttpt2 appear and ttpt1 and
  // ttra2 do not. The Market price type is written as "10".
  auto prices = make_futopt_batch_modify_price(
      {price_change("00002", FutOptMarketType::Option, "101.5", std::nullopt),
       price_change("00003", FutOptMarketType::FutureNight, std::nullopt, FutOptPriceType::Market)});
  ASSERT_TRUE(prices.ok());

  // Market codes seen here: Future "1", Option "2", FutureNight "31", OptionNight "32". UnDefined
  // gives an empty lino2.
  const std::pair<std::string, std::string> cases[] = {
      // The sentinels give the empty market text; a missing order number is null.
      {members(FutOptBatchCancel{{with_no, without_no}}),
       R"({"_oxtp":"30","comm1":"A0001","comm2":null,"date":")" + today + R"(","lino1":"32","lino2":""})"},
      {members(FutOptBatchModifyLot{{lot}}),
       R"({"_oxtp":"20","date":")" + today + R"(","lino1":"1","ttva1":3,"txse1":"00001"})"},
      {members(prices.value()),
       R"({"_oxtp":"15","date":")" + today +
           R"(","lino1":"2","lino2":"31","ttpt2":"10","ttra1":"101.5","txse1":"00002","txse2":"00003"})"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

// An item with neither a new price nor a price type makes the whole batch fail, even though the
// other item is valid.
TEST(FutOptBatchChangeBodies, PriceChangeWithNothingToChangeIsRefused) {
  auto refused =
      make_futopt_batch_modify_price({price_change("1", FutOptMarketType::Future, "1", std::nullopt),
                                      price_change("2", FutOptMarketType::Future, std::nullopt, std::nullopt)});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "modify price must use new_price");
}
