/*
 * Checks the condition-order enumerations in two ways: member counts and underlying values at
 * compile time, member and type names as text, and then each mapping from a member to the code
 * string used on the wire, against one table of expected codes. Two predicates on market type and
 * trigger content come last.
 */
#include "vorel/types/condition_enums.hpp"

#include <gtest/gtest.h>

#include "vorel/types/futopt_condition_enums.hpp"
#include "vorel/types/stock_condition_enums.hpp"
#include "vorel/types/trail_direction.hpp"

using namespace vorel;

TEST(ConditionEnums, MembersAndValues) {
  // static_assert makes a changed member count or underlying value stop the build instead of
  // failing at test time.
  static_assert(member_count<ConditionStatus>() == 11 && member_count<HistoryStatus>() == 6);
  static_assert(member_count<FutOptConditionPriceType>() == 9 && member_count<Direction>() == 2);
  static_assert(static_cast<int>(ConditionOrderType::DayTrade) == 3);
  static_assert(static_cast<int>(Operator::GreaterThan) == 2);
  // member_name gives the member's identifier as spelled in the enum, and enum_name gives the
  // type's own name; neither adds a namespace.
  EXPECT_EQ(member_name(ConditionStatus::Type11), "Type11");
  EXPECT_EQ(member_name(TriggerContent::TotalValue), "TotalValue");
  EXPECT_EQ(enum_name<FutOptConditionOrderType>(), "FutOptConditionOrderType");
  EXPECT_EQ(member_name(FutOptConditionPriceType::RangeMarket), "RangeMarket");
}

// Every code function is compared against its expected wire text. The rows pin several shared or
// special results that are easy to break by accident.
TEST(ConditionEnums, Codes) {
  // Each row pairs one function's result with the text the test expects, so every mapping compares
  // the same way.
  struct Case {
    std::string_view got;
    std::string_view want;
  };
  using CMT = ConditionMarketType;
  using FMT = FutOptConditionMarketType;
  // The optional-taking status functions map nullopt to the same code as their first member.
  // Common and Fixing share leading code "01". Futures/options directions take two letters where
  // the stock direction takes one. A pairing the futures/options single-condition kind has no code
  // for, Future with TotalValue, yields an empty string rather than an error.
  const Case cases[] = {
      {operator_code(Operator::GreaterThanOrEqual), "1"},
      {operator_code(Operator::LessThanOrEqual), "2"},
      {operator_code(Operator::GreaterThan), "5"},
      {operator_code(Operator::LessThan), "6"},
      {trigger_content_code(TriggerContent::BidPrice), "BP"},
      {trigger_content_code(TriggerContent::AskPrice), "SP"},
      {trigger_content_code(TriggerContent::MatchedPrice), "MP"},
      {trigger_content_code(TriggerContent::TotalQuantity), "TQ"},
      {trigger_content_code(TriggerContent::TotalValue), "TV"},
      {trigger_content_code(TriggerContent::Time), "TT"},
      {trading_type_code(TradingType::Index), "I"},
      {trading_type_code(TradingType::Scheduled), "N"},
      {time_slice_order_type_code(TimeSliceOrderType::Type1), "41"},
      {time_slice_order_type_code(TimeSliceOrderType::Type3), "47"},
      {time_slice_order_type_code(TimeSliceOrderType::Type4), "16"},
      {time_slice_order_type_code(TimeSliceOrderType::Type7), "19"},
      {stop_sign_code(StopSign::Full), "F"},
      {stop_sign_code(StopSign::Partial), "P"},
      {stop_sign_code(StopSign::UntilEnd), "N"},
      {condition_status_code(std::nullopt), "QCT01"},
      {condition_status_code(ConditionStatus::Type9), "QCT09"},
      {condition_status_code(ConditionStatus::Type11), "QCT11"},
      {history_status_code(std::nullopt), "QCH01"},
      {history_status_code(HistoryStatus::Type6), "QCH06"},
      {stock_direction_code(Direction::Down), "D"},
      {futopt_direction_code(Direction::Down), "DT"},
      {futopt_direction_code(Direction::Up), "UT"},
      {leading_code(CMT::Common), "01"},
      {leading_code(CMT::Fixing), "01"},
      {leading_code(CMT::Odd), "02"},
      {leading_code(CMT::IntradayOdd), "03"},
      {stock_reference_kind(CMT::Fixing), "T"},
      {stock_reference_kind(CMT::IntradayOdd), "S"},
      {stock_single_condition_kind(CMT::Common), "1301"},
      {stock_multi_condition_kind(CMT::Odd), "1304"},
      {stock_time_slice_kind(CMT::Fixing), "1303"},
      {stock_multi_condition_kind(CMT::IntradayOdd), "1305"},
      {order_kind(ConditionOrderType::DayTrade), "9"},
      {order_kind(ConditionOrderType::Short), "2"},
      {closing_order_kind(ConditionOrderType::Margin), "2"},
      {closing_order_kind(ConditionOrderType::Short), "1"},
      {closing_order_kind(ConditionOrderType::DayTrade), "0"},
      {price_mark(ConditionPriceType::Reference), "7"},
      {price_mark(FutOptConditionPriceType::RangeMarket), "8"},
      {market_type_code(FMT::Option), "O"},
      {market_type_code(FMT::FutureNight), "G"},
      {futopt_reference_kind(7, FMT::OptionNight), "G"},
      {futopt_reference_kind(10, FMT::Future), "O"},
      {futopt_reference_kind(8, FMT::FutureNight), "P"},
      {futopt_reference_kind(3, FMT::Option), "F"},
      {futopt_single_condition_kind(FMT::Future, TriggerContent::AskPrice), "2301"},
      {futopt_single_condition_kind(FMT::OptionNight, TriggerContent::TotalQuantity), "3302"},
      {futopt_single_condition_kind(FMT::Option, TriggerContent::Time), "3303"},
      {futopt_single_condition_kind(FMT::Future, TriggerContent::TotalValue), ""},
      {futopt_multi_condition_kind(FMT::FutureNight), "2304"},
      {futopt_time_slice_kind(FMT::Option), "3303"},
      {open_offset_kind(FutOptConditionOrderType::Close), "1"},
  };
  // EXPECT_EQ rather than ASSERT_EQ, so every mismatching row is reported in one run.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  // Fixing counts quantity in lots and IntradayOdd does not. The split and trail tests rely on
  // this when they turn 2000 shares into 2.
  EXPECT_TRUE(quantity_in_lots(CMT::Fixing));
  EXPECT_FALSE(quantity_in_lots(CMT::IntradayOdd));
  // MatchedPrice is a price trigger and TotalQuantity is not. Only price triggers have their
  // values scaled to hundredths in condition strings.
  EXPECT_TRUE(is_price_trigger(TriggerContent::MatchedPrice));
  EXPECT_FALSE(is_price_trigger(TriggerContent::TotalQuantity));
}
