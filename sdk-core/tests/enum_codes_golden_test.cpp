// Every trading enumeration in one golden text: its members with their request codes, and every reply
// code from -2 to 1000 that reads as something other than UnDefined (UnSupported ones marked "*"
// when their reading logs a line). A member, code or sentinel that moves shows up here.
#include <gtest/gtest.h>

#include <string>

#include "vorel/models/utils/enum_readers.hpp"
#include "vorel/types/trading_enums.hpp"

using namespace vorel;
using namespace vorel::models;

namespace {

// Steps through members by casting each index below member_count<E>() to E, and prints each as
// name=request_code. Sentinels print their own names as their codes.
template <class E>
std::string requests() {
  std::string out = std::string(enum_name<E>()) + ":";
  for (std::size_t i = 0; i < member_count<E>(); ++i) {
    auto e = static_cast<E>(i);
    out += " " + std::string(member_name(e)) + "=" + std::string(request_code(e));
  }
  return out;
}

// Feeds every code from -2 to 1000 through from_code. UnDefined results are left out of the text,
// but each must carry the info "<code>, parse <Enum> Undefined Enum". Every other result is
// appended as code>Member. If it carries info, that info must be the UnSupported text, and the
// entry is starred.
template <class E, class F>
std::string replies(F from_code) {
  std::string out = std::string(enum_name<E>()) + " <-";
  for (std::int64_t code = -2; code <= 1000; ++code) {
    auto r = from_code(code);
    if (r.member == E::UnDefined) {
      EXPECT_EQ(r.info, std::to_string(code) + ", parse " + std::string(enum_name<E>()) + " Undefined Enum");
      continue;
    }
    out += " " + std::to_string(code) + ">" + std::string(member_name(r.member));
    if (r.info) {
      EXPECT_EQ(*r.info, std::to_string(code) + ", parse " + std::string(enum_name<E>()) + " UnSupported Enum");
      out += "*";
    }
  }
  return out;
}

}  // namespace

// Members appear in declaration order, not code order: FutOptOrderType prints Auto=6 before
// FdayTrade=4. Several members share a code: Odd, IntradayOdd and EmgOdd are all 20, and Common
// and Emg are both 0.
TEST(EnumCodesGolden, RequestCodesOfEveryMember) {
  const std::string got = requests<BSAction>() + "\n" + requests<TimeInForce>() + "\n" + requests<OrderType>() + "\n" +
                          requests<FutOptOrderType>() + "\n" + requests<PriceType>() + "\n" +
                          requests<FutOptPriceType>() + "\n" + requests<MarketType>() + "\n" +
                          requests<FutOptMarketType>() + "\n" + requests<Oxtp>() + "\n" + requests<CallPut>();
  EXPECT_EQ(got,
            "BSAction: Buy=1 Sell=2 UnSupported=UnSupported UnDefined=UnDefined\n"
            "TimeInForce: ROD=0 FOK=10 IOC=20 UnSupported=UnSupported UnDefined=UnDefined\n"
            "OrderType: Stock=0 Margin=3 Short=4 SBL=6 DayTrade=10 UnSupported=UnSupported UnDefined=UnDefined\n"
            "FutOptOrderType: New=0 Close=1 Auto=6 FdayTrade=4 UnSupported=UnSupported UnDefined=UnDefined\n"
            "PriceType: Limit=0 Market=10 LimitUp=1 LimitDown=2 Reference=21 UnSupported=UnSupported "
            "UnDefined=UnDefined\n"
            "FutOptPriceType: Limit=0 Market=10 RangeMarket=15 Reference=21 UnSupported=UnSupported "
            "UnDefined=UnDefined\n"
            "MarketType: Common=0 Fixing=30 Odd=20 IntradayOdd=20 Emg=0 EmgOdd=20 UnSupported=UnSupported "
            "UnDefined=UnDefined\n"
            "FutOptMarketType: Future=1 Option=2 FutureNight=31 OptionNight=32 UnSupported=UnSupported "
            "UnDefined=UnDefined\n"
            "Oxtp: NewOrder=0 ModifyPrice=15 ModifyQuantity=20 CancelOrder=30 BatchOrderList=120 "
            "BatchOrderDetail=100 EstimateMargin=600 UnSupported=UnSupported UnDefined=UnDefined\n"
            "CallPut: Call=1 Put=2 UnSupported=UnSupported UnDefined=UnDefined");
  // StockType is checked by name only. The static_assert pins it to exactly the three named
  // members.
  EXPECT_EQ(std::string(enum_name<StockType>()) + " " + std::string(member_name(StockType::Stock)) + " " +
                std::string(member_name(StockType::CovertBond)) + " " + std::string(member_name(StockType::EtfAndEtn)),
            "StockType Stock CovertBond EtfAndEtn");
  static_assert(member_count<StockType>() == 3);
}

// Reply codes need not mirror request codes. FutOptOrderType sends Auto as 6, but reads 2 as Auto,
// and 6 does not appear, so it reads as UnDefined. MarketType, FutOptMarketType and Oxtp get no
// reply line here. CallPut has no starred codes.
TEST(EnumCodesGolden, ReplyCodesFromMinusTwoToAThousand) {
  const std::string got =
      replies<BSAction>(bs_action_from_code) + "\n" + replies<TimeInForce>(time_in_force_from_code) + "\n" +
      replies<OrderType>(order_type_from_code) + "\n" + replies<FutOptOrderType>(futopt_order_type_from_code) + "\n" +
      replies<PriceType>(price_type_from_code) + "\n" + replies<FutOptPriceType>(futopt_price_type_from_code) + "\n" +
      replies<CallPut>(call_put_from_code);
  EXPECT_EQ(got,
            "BSAction <- 1>Buy 2>Sell 3>UnSupported* 11>UnSupported* 12>UnSupported* 101>UnSupported* "
            "102>UnSupported*\n"
            "TimeInForce <- 0>ROD 10>FOK 20>IOC 100>UnSupported*\n"
            "OrderType <- 0>Stock 3>Margin 4>Short 5>UnSupported* 6>SBL 10>DayTrade 13>UnSupported* "
            "14>UnSupported*\n"
            "FutOptOrderType <- 0>New 1>Close 2>Auto 3>UnSupported* 4>FdayTrade 9>UnSupported*\n"
            "PriceType <- 0>Limit 1>LimitUp 2>LimitDown 10>Market 15>UnSupported* 21>Reference 40>UnSupported* "
            "41>UnSupported*\n"
            "FutOptPriceType <- 0>Limit 1>UnSupported* 2>UnSupported* 10>Market 15>RangeMarket 21>Reference "
            "40>UnSupported* 41>UnSupported*\n"
            "CallPut <- 1>Call 2>Put");
}
