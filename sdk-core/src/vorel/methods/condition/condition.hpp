// One trigger of a condition order and the gateway's form of futures/options symbols.
#pragma once

#include <string>
#include <string_view>

#include "vorel/models/utils/record.hpp"
#include "vorel/types/condition_enums.hpp"

namespace vorel::methods::condition {

struct Condition {
  TradingType market_type = TradingType::Reference;
  std::string symbol;
  TriggerContent trigger = TriggerContent::BidPrice;
  std::string trigger_value;  // as the user wrote it
  Operator comparison = Operator::GreaterThanOrEqual;

  bool operator==(const Condition&) const = default;
};

constexpr auto description(wire::Tag<Condition>) {
  using R = Condition;
  using rec::member;
  return rec::describe<R>("Condition", member<&R::market_type>("market_type"), member<&R::symbol>("symbol"),
                          member<&R::trigger>("trigger"), member<&R::trigger_value>("trigger_value"),
                          member<&R::comparison>("comparison"));
}

// The gateway's code of a futures product ("TXF" -> "FITX"); a code it does not list stays as it is.
std::string_view futopt_product_alias(std::string_view product);

// A futures symbol (shorter than 8 bytes: "TXFA4" -> "FITX202401", unparseable ones keep their last two
// bytes) or an option symbol (the product before the last 7 bytes takes its alias).
std::string convert_futopt_symbol(std::string_view symbol);

}  // namespace vorel::methods::condition
