// The stock holdings that `Accounting` returns: inventories with their odd-lot part, and the unrealized
// and realized gains and losses. All read-only.
#pragma once

#include "py_model/core_enums.hpp"
#include "py_runtime/record_class.hpp"
#include "vorel/models/stock/inventory.hpp"
#include "vorel/models/stock/realized.hpp"
#include "vorel/models/stock/unrealized.hpp"

namespace vorel::py {

template <>
struct RecordClass<models::stock::InventoryOdd> {
  using R = models::stock::InventoryOdd;
  static constexpr const char* name = "InventoryOdd";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::None;
  static constexpr OptionalStyle optional_style = OptionalStyle::Bare;
  static inline const Field<R> fields[] = {
      field<&R::lastday_qty>("lastday_qty"),
      field<&R::buy_qty>("buy_qty"),
      field<&R::buy_filled_qty>("buy_filled_qty"),
      field<&R::buy_value>("buy_value"),
      field<&R::today_qty>("today_qty"),
      field<&R::tradable_qty>("tradable_qty"),
      field<&R::sell_qty>("sell_qty"),
      field<&R::sell_filled_qty>("sell_filled_qty"),
      field<&R::sell_value>("sell_value"),
  };
};

template <>
struct RecordClass<models::stock::Inventory> {
  using R = models::stock::Inventory;
  static constexpr TextForm text_form = TextForm::Debug;
  static constexpr const char* name = "Inventory";
  static constexpr const char* doc = "";
  static constexpr OptionalStyle optional_style = OptionalStyle::Bare;
  static inline const Field<R> fields[] = {
      field<&R::date>("date"),
      field<&R::account>("account"),
      field<&R::branch_no>("branch_no"),
      field<&R::stock_no>("stock_no"),
      field<&R::order_type>("order_type"),
      field<&R::lastday_qty>("lastday_qty"),
      field<&R::buy_qty>("buy_qty"),
      field<&R::buy_filled_qty>("buy_filled_qty"),
      field<&R::buy_value>("buy_value"),
      field<&R::today_qty>("today_qty"),
      field<&R::tradable_qty>("tradable_qty"),
      field<&R::sell_qty>("sell_qty"),
      field<&R::sell_filled_qty>("sell_filled_qty"),
      field<&R::sell_value>("sell_value"),
      field<&R::odd>("odd"),
  };
};

template <>
struct RecordClass<models::stock::UnrealizedData> {
  static constexpr const char* name = "UnrealizedData";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
  // The attributes follow the array order of the wire, the text the record's own.
  static constexpr bool attributes_in_wire_order = true;
};

template <>
struct RecordClass<models::stock::Realized> {
  using R = models::stock::Realized;
  static constexpr TextForm text_form = TextForm::Debug;
  static constexpr const char* name = "Realized";
  static constexpr const char* doc = "";
  static constexpr OptionalStyle optional_style = OptionalStyle::Bare;
  static inline const Field<R> fields[] = {
      field<&R::date>("date"),
      field<&R::branch_no>("branch_no"),
      field<&R::account>("account"),
      field<&R::stock_no>("stock_no"),
      field<&R::buy_sell>("buy_sell"),
      field<&R::filled_qty>("filled_qty"),
      field<&R::filled_price>("filled_price"),
      field<&R::order_type>("order_type"),
      field<&R::realized_profit>("realized_profit"),
      field<&R::realized_loss>("realized_loss"),
  };
};

template <>
struct RecordClass<models::stock::RealizedSummary> {
  using R = models::stock::RealizedSummary;
  static constexpr TextForm text_form = TextForm::Debug;
  static constexpr const char* name = "RealizedSummary";
  static constexpr const char* doc = "";
  static constexpr OptionalStyle optional_style = OptionalStyle::Bare;
  static inline const Field<R> fields[] = {
      field<&R::start_date>("start_date"),
      field<&R::end_date>("end_date"),
      field<&R::branch_no>("branch_no"),
      field<&R::account>("account"),
      field<&R::stock_no>("stock_no"),
      field<&R::buy_sell>("buy_sell"),
      field<&R::order_type>("order_type"),
      field<&R::filled_qty>("filled_qty"),
      field<&R::filled_avg_price>("filled_avg_price"),
      field<&R::realized_profit_and_loss>("realized_profit_and_loss"),
  };
};

}  // namespace vorel::py
