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
  using R = models::stock::OrderDetail;
  static constexpr const char* name = "OrderDetail";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::None;  // printed only inside an OrderResult
  static constexpr OptionalStyle optional_style = OptionalStyle::Bare;
  static inline const Field<R> fields[] = {
      field<&R::function_type>("function_type"),
      field<&R::modified_time>("modified_time"),
      field<&R::before_qty>("before_qty"),
      field<&R::after_qty>("after_qty"),
      field<&R::before_price>("before_price"),
      field<&R::after_price>("after_price"),
      field<&R::filled_money>("filled_money"),
      field<&R::status>("status"),
      field<&R::err_msg>("err_msg"),
  };
};

// The docstrings are the gateway documentation's own, trailing " v" and double blanks included.
template <>
struct RecordClass<models::stock::OrderResult> {
  using R = models::stock::OrderResult;
  static constexpr TextForm text_form = TextForm::Debug;
  static constexpr const char* name = "OrderResult";
  static constexpr const char* doc = "";
  static constexpr OptionalStyle optional_style = OptionalStyle::Bare;
  static inline const Field<R> fields[] = {
      settable_field<&R::function_type>("function_type"),
      settable_field<&R::date>("date", "日期 v"),
      settable_field<&R::seq_no>("seq_no"),
      settable_field<&R::branch_no>("branch_no", "帳號"),
      settable_field<&R::account>("account", "帳號"),
      settable_field<&R::order_no>("order_no", "委託書號 v"),
      settable_field<&R::asset_type>("asset_type", "資產類別"),
      settable_field<&R::market>("market", "市場 v"),
      settable_field<&R::market_type>("market_type", "市場"),
      settable_field<&R::stock_no>("stock_no", "商品代碼 v"),
      settable_field<&R::buy_sell>("buy_sell", "買賣別  v"),
      settable_field<&R::price_type>("price_type"),
      settable_field<&R::price>("price", "價格 v"),
      settable_field<&R::quantity>("quantity"),
      settable_field<&R::time_in_force>("time_in_force", "條件別 v"),
      settable_field<&R::order_type>("order_type", "交易別"),
      settable_field<&R::is_pre_order>("is_pre_order", "是否預約單"),
      settable_field<&R::status>("status", "狀態"),
      settable_field<&R::after_price_type>("after_price_type", "異動後委託價格別"),
      settable_field<&R::after_price>("after_price", "有效價格"),
      settable_field<&R::unit>("unit", "交易單位"),
      settable_field<&R::after_qty>("after_qty", "有效股數"),
      settable_field<&R::filled_qty>("filled_qty", "成交股/口數 v"),
      settable_field<&R::filled_money>("filled_money", "成交價金"),
      settable_field<&R::before_qty>("before_qty", "原始有效股數"),
      settable_field<&R::before_price>("before_price", "原始有效價格"),
      settable_field<&R::user_def>("user_def"),
      settable_field<&R::last_time>("last_time", "異動時間"),
      settable_field<&R::details>("details"),
      settable_field<&R::error_message>("error_message"),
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
  using R = models::stock::BatchResult;
  static constexpr TextForm text_form = TextForm::Debug;
  static constexpr const char* name = "BatchResult";
  static constexpr const char* doc = "";
  static constexpr OptionalStyle optional_style = OptionalStyle::Wrapped;
  static inline const Field<R> fields[] = {
      field<&R::function_type>("function_type"),
      field<&R::date>("date"),
      field<&R::branch_no>("branch_no", "帳號"),
      field<&R::account>("account", "帳號"),
      field<&R::batch_seq_no>("batch_seq_no"),
  };
};

}  // namespace vorel::py
