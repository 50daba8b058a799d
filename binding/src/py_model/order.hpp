// `Order`: the stock order that Python code builds and hands to the stock placement. It has no
// attributes; it shows the named rows of the order's writer table.
#pragma once

#include "py_model/core_enums.hpp"
#include "py_runtime/record_class.hpp"
#include "vorel/methods/stock_order.hpp"
#include "vorel/methods/stock_order_bodies.hpp"

namespace vorel::py {

template <>
struct RecordClass<methods::stock::Order> {
  using R = methods::stock::Order;
  static constexpr TextForm text_form = TextForm::Debug;
  static constexpr const char* name = "Order";
  static constexpr const char* doc = "";
  static const auto& body() { return methods::stock::kOrderBody; }
  static inline const Constructor<R> constructor{{
                                                     param<&R::buy_sell>("buy_sell"),
                                                     param<&R::stock_no>("symbol"),
                                                     param<&R::quantity>("quantity"),
                                                     param<&R::market_type>("market_type"),
                                                     param<&R::price_type>("price_type"),
                                                     param<&R::time_in_force>("time_in_force"),
                                                     param<&R::order_type>("order_type"),
                                                     param<&R::price>("price"),
                                                     param<&R::user_def>("user_def"),
                                                 },
                                                 &methods::stock::set_session_flag};
};

}  // namespace vorel::py
