// The futures/options order reports: `FutOptOrderResult` (every attribute settable, since Python code
// changes it before handing it back to cancel or change an order) with its `FutOptOrderDetail` rows,
// `FutOptFilledData` and `EstimateMargin`.
#pragma once

#include "py_model/core_enums.hpp"
#include "py_runtime/record_class.hpp"
#include "vorel/models/futopt/estimate_margin.hpp"
#include "vorel/models/futopt/filled.hpp"
#include "vorel/models/futopt/order_result.hpp"

namespace vorel::py {

template <>
struct RecordClass<models::futopt::FutOptOrderDetail> {
  static constexpr const char* name = "FutOptOrderDetail";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::None;  // printed only inside a FutOptOrderResult
};

// The docstrings are kept as users know them, trailing " v" and double blanks included.
template <>
struct RecordClass<models::futopt::FutOptOrderResult> {
  static constexpr const char* name = "FutOptOrderResult";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
  static constexpr bool settable = true;
  static constexpr FieldDoc docs[] = {
      {"date", "日期 v"},
      {"branch_no", "帳號"},
      {"account", "帳號"},
      {"order_no", "委託書號 v"},
      {"asset_type", "資產類別"},
      {"market", "市場 v"},
      {"market_type", "市場"},
      {"symbol", "商品代碼 v"},
      {"unit", "交易單位"},
      {"currency", "幣別"},
      {"expiry_date", "到期日"},
      {"strike_price", "履約價"},
      {"buy_sell", "買賣別  v"},
      {"symbol_leg2", "商品代碼2"},
      {"expiry_date_leg2", "到期月份2"},
      {"strike_price_leg2", "履約價2"},
      {"call_put_leg2", "買賣權2"},
      {"buy_sell_leg2", "買賣別2"},
      {"price", "價格 v"},
      {"after_price", "有效價格"},
      {"after_lot", "有效股數"},
      {"time_in_force", "條件別 v"},
      {"order_type", "交易別"},
      {"status", "狀態"},
      {"is_pre_order", "是否預約單"},
      {"after_price_type", "異動後委託價格別"},
      {"filled_lot", "成交股/口數 v"},
      {"filled_money", "成交價金"},
      {"before_lot", "原始有效股數"},
      {"before_price", "原始有效價格"},
      {"last_time", "異動時間"},
  };
};

template <>
struct RecordClass<models::futopt::FutOptFilledData> {
  static constexpr const char* name = "FutOptFilledData";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
  static constexpr FieldDoc docs[] = {
      {"expiry_date", "到期日"},         {"strike_price", "履約價"},       {"symbol_leg2", "商品代碼2"},
      {"expiry_date_leg2", "到期月份2"}, {"strike_price_leg2", "履約價2"}, {"call_put_leg2", "買賣權2"},
      {"buy_sell_leg2", "買賣別2"},
  };
};

template <>
struct RecordClass<models::futopt::EstimateMargin> {
  static constexpr const char* name = "EstimateMargin";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
};

}  // namespace vorel::py
