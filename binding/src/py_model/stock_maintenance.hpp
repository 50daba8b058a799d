// The margin maintenance of a stock account: its summary and its positions. All read-only.
#pragma once

#include "py_model/core_enums.hpp"
#include "py_runtime/record_class.hpp"
#include "vorel/models/stock/maintenance.hpp"

namespace vorel::py {

template <>
struct RecordClass<models::stock::MaintenanceSummary> {
  using R = models::stock::MaintenanceSummary;
  static constexpr const char* name = "MaintenanceSummary";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::None;
  static constexpr OptionalStyle optional_style = OptionalStyle::Bare;
  static inline const Field<R> fields[] = {
      field<&R::margin_value>("margin_value"),
      field<&R::shortsell_value>("shortsell_value"),
      field<&R::shortsell_margin>("shortsell_margin"),
      field<&R::collateral>("collateral"),
      field<&R::margin_loan_amt>("margin_loan_amt"),
      field<&R::maintenance_ratio>("maintenance_ratio"),
  };
};

template <>
struct RecordClass<models::stock::MaintenanceDetail> {
  using R = models::stock::MaintenanceDetail;
  static constexpr const char* name = "MaintenanceDetail";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::None;
  static constexpr OptionalStyle optional_style = OptionalStyle::Bare;
  static inline const Field<R> fields[] = {
      field<&R::stock_no>("stock_no"),
      field<&R::order_no>("order_no"),
      field<&R::order_type>("order_type"),
      field<&R::quantity>("quantity"),
      field<&R::price>("price"),
      field<&R::cost_price>("cost_price"),
      field<&R::shortsell_margin>("shortsell_margin"),
      field<&R::collateral>("collateral"),
      field<&R::margin_loan_amt>("margin_loan_amt"),
      field<&R::maintenance_ratio>("maintenance_ratio"),
      field<&R::collateral_interest>("collateral_interest"),
      field<&R::margin_interest>("margin_interest"),
      field<&R::shortsell_interest>("shortsell_interest"),
  };
};

template <>
struct RecordClass<models::stock::MaintenanceData> {
  using R = models::stock::MaintenanceData;
  static constexpr TextForm text_form = TextForm::Debug;
  static constexpr const char* name = "MaintenanceData";
  static constexpr const char* doc = "";
  static constexpr OptionalStyle optional_style = OptionalStyle::Bare;
  static inline const Field<R> fields[] = {
      field<&R::date>("date"),
      field<&R::branch_no>("branch_no"),
      field<&R::account>("account"),
      field<&R::maintenance_summary>("maintenance_summary"),
      field<&R::maintenance_detail>("maintenance_detail"),
  };
};

}  // namespace vorel::py
