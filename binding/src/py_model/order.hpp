// `Order`: the stock order that Python code builds and hands to the stock placement. It has no
// attributes; its values show only in its text form and reach the core through order_to_core_order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "py_model/core_enums.hpp"
#include "py_runtime/record_class.hpp"
#include "vorel/methods/stock_order.hpp"

namespace vorel::py {

// The order as the constructor took it, nothing checked yet.
struct Order {
  vorel::BSAction buy_sell = vorel::BSAction::Buy;
  std::string symbol;
  std::optional<std::string> price;
  std::int64_t quantity = 0;
  vorel::MarketType market_type = vorel::MarketType::Common;
  vorel::PriceType price_type = vorel::PriceType::Limit;
  vorel::TimeInForce time_in_force = vorel::TimeInForce::ROD;
  vorel::OrderType order_type = vorel::OrderType::Stock;
  std::optional<std::string> user_def;
};

// The stock order record that the placement cleans, checks and sends; the Order is consumed.
models::stock::Order order_to_core_order(Order&& order);

template <>
struct RecordClass<Order> {
  static constexpr TextForm text_form = TextForm::Debug;
  static constexpr const char* name = "Order";
  static constexpr const char* doc = "";
  static constexpr OptionalStyle optional_style = OptionalStyle::Bare;
  // Printed only: the class defines no attributes.
  static inline const Field<Order> text_fields[] = {
      field<&Order::buy_sell>("buy_sell"),
      field<&Order::symbol>("symbol"),
      field<&Order::price>("price"),
      field<&Order::quantity>("quantity"),
      field<&Order::market_type>("market_type"),
      field<&Order::price_type>("price_type"),
      field<&Order::time_in_force>("time_in_force"),
      field<&Order::order_type>("order_type"),
      field<&Order::user_def>("user_def"),
  };
  static inline const Constructor<Order> constructor{{
      param<&Order::buy_sell>("buy_sell"),
      param<&Order::symbol>("symbol"),
      param<&Order::quantity>("quantity"),
      param<&Order::market_type>("market_type"),
      param<&Order::price_type>("price_type"),
      param<&Order::time_in_force>("time_in_force"),
      param<&Order::order_type>("order_type"),
      param<&Order::price>("price"),
      param<&Order::user_def>("user_def"),
  }};
};

}  // namespace vorel::py
