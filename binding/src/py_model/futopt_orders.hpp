// The futures/options order inputs: `FutOptOrder`, built by Python code and read-only, and the change
// requests `FutOptModifyPrice` / `FutOptModifyLot`, which only the Futopt makers hand out and which
// Python code may change before sending.
#pragma once

#include "py_model/core_enums.hpp"
#include "py_runtime/record_class.hpp"
#include "util/date.hpp"
#include "vorel/methods/futopt_modify.hpp"
#include "vorel/methods/futopt_order.hpp"

namespace vorel::py {

namespace detail {
// What no constructor parameter gives: the kind of request, today's local date and the exchange.
inline void finish_futopt_order(methods::futopt::FutOptOrder& o) {
  // No constructor parameter covers oxtp, date or market, so these assignments are the only way a
  // Python-built FutOptOrder gets them.
  o.oxtp = Oxtp::NewOrder;
  // The date is taken when the object is built, in local time. An order built just before midnight
  // and sent just after keeps the earlier day.
  o.date = compact_date(today_local());
  o.market = "TAIMEX";
}
}  // namespace detail

template <>
struct RecordClass<methods::futopt::FutOptOrder> {
  using R = methods::futopt::FutOptOrder;
  static constexpr const char* name = "FutOptOrder";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
  // The docs cover oxtp and date even though Python cannot pass them: they are readable attributes
  // filled by detail::finish_futopt_order.
  static constexpr FieldDoc docs[] = {
      {"oxtp", "交易類別"},
      {"market_type", "盤別"},
      {"date", "日期"},
      {"buy_sell", "買賣別"},
      {"symbol", "商品代碼"},
      {"price_type", "價格別"},
      {"price", "價格"},
      {"lot", "股/口數"},
      {"time_in_force", "ROD/FOK/IOC"},
      {"order_type", "交易別"},
      {"symbol2", "second callput"},
      {"buy_sell2", "second buy_sell"},
      {"user_def", "用戶端編號"},
  };
  // The positional order starts with market_type and price_type, unlike the docs order above. The
  // second argument gives the Constructor detail::finish_futopt_order for the three fields that no
  // parameter sets.
  static inline const Constructor<R> constructor{{
                                                     param<&R::market_type>("market_type"),
                                                     param<&R::price_type>("price_type"),
                                                     param<&R::time_in_force>("time_in_force"),
                                                     param<&R::order_type>("order_type"),
                                                     param<&R::buy_sell>("buy_sell"),
                                                     param<&R::symbol>("symbol"),
                                                     param<&R::buy_sell2>("buy_sell2"),
                                                     param<&R::symbol2>("symbol2"),
                                                     param<&R::lot>("lot"),
                                                     param<&R::price>("price"),
                                                     param<&R::user_def>("user_def"),
                                                 },
                                                 &detail::finish_futopt_order};
};

template <>
struct RecordClass<methods::futopt::FutOptModifyPrice> {
  static constexpr const char* name = "FutOptModifyPrice";
  static constexpr const char* doc = "";
  // No text form, but settable, so Python code can change new_price and new_price_type on a
  // request it received before sending it back.
  static constexpr TextForm text_form = TextForm::None;
  static constexpr bool settable = true;
  static constexpr FieldDoc docs[] = {
      {"txse", "委託單號"},
      {"order_no", "委託書號"},
      {"date", "日期"},
      {"asty", "資產類別"},
      {"stock_no", "商品代碼"},
      {"new_price", "異動後有效價格"},
      {"new_price_type", "價格別異動"},
  };
};

template <>
struct RecordClass<methods::futopt::FutOptModifyLot> {
  static constexpr const char* name = "FutOptModifyLot";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::None;
  static constexpr bool settable = true;
  // Same layout as FutOptModifyPrice, except the product code is named symbol here rather than
  // stock_no, and the changed value is new_quantity.
  static constexpr FieldDoc docs[] = {
      {"txse", "委託單號"}, {"order_no", "委託書號"}, {"date", "日期"},
      {"asty", "資產類別"}, {"symbol", "商品代碼"},   {"new_quantity", "異動後有效總量"},
  };
};

}  // namespace vorel::py
