// The stock order reports: `OrderResult` (every attribute settable, since Python code changes it
// before handing it back to cancel or change an order) with its `OrderDetail` rows, `FilledData` and
// `BatchResult`.
#pragma once

#include "py_model/core_enums.hpp"
#include "py_runtime/record_class.hpp"
#include "vorel/models/stock/batch.hpp"
#include "vorel/models/stock/filled.hpp"
#include "vorel/models/stock/order_result.hpp"

namespace vorel::py {

template <>
struct RecordClass<models::stock::OrderDetail> {
  static constexpr const char* name = "OrderDetail";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::None;  // printed only inside an OrderResult
};

// The docstrings are kept as users know them, trailing " v" and double blanks included.
template <>
struct RecordClass<models::stock::OrderResult> {
  static constexpr const char* name = "OrderResult";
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
      {"stock_no", "商品代碼 v"},
      {"buy_sell", "買賣別  v"},
      {"price", "價格 v"},
      {"time_in_force", "條件別 v"},
      {"order_type", "交易別"},
      {"is_pre_order", "是否預約單"},
      {"status", "狀態"},
      {"after_price_type", "異動後委託價格別"},
      {"after_price", "有效價格"},
      {"unit", "交易單位"},
      {"after_qty", "有效股數"},
      {"filled_qty", "成交股/口數 v"},
      {"filled_money", "成交價金"},
      {"before_qty", "原始有效股數"},
      {"before_price", "原始有效價格"},
      {"last_time", "異動時間"},
  };
};

template <>
struct RecordClass<models::stock::FilledData> {
  static constexpr const char* name = "FilledData";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
};

template <>
struct RecordClass<models::stock::BatchResult> {
  static constexpr const char* name = "BatchResult";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
  static constexpr FieldDoc docs[] = {
      {"branch_no", "帳號"},
      {"account", "帳號"},
  };
};

}  // namespace vorel::py
