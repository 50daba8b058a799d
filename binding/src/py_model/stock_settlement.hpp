// The settlements of a stock account with their short account record. All read-only.
#pragma once

#include "py_runtime/record_class.hpp"
#include "vorel/models/account_res.hpp"
#include "vorel/models/stock/settlement.hpp"

namespace vorel::py {

// The second class named `Account`: only `SettlementData.account` gives one, and it is no trading account.
template <>
struct RecordClass<models::AccountRes> {
  using R = models::AccountRes;
  static constexpr const char* name = "Account";
  static constexpr const char* debug_name = "AccountRes";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::None;
  static constexpr OptionalStyle optional_style = OptionalStyle::Bare;
  static inline const Field<R> fields[] = {
      field<&R::branch_no>("branch_no"),
      field<&R::account>("account"),
  };
};

template <>
struct RecordClass<models::stock::Settlement> {
  using R = models::stock::Settlement;
  static constexpr const char* name = "Settlement";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::None;
  static constexpr OptionalStyle optional_style = OptionalStyle::Bare;
  static inline const Field<R> fields[] = {
      field<&R::date>("date"),
      field<&R::settlement_date>("settlement_date"),
      field<&R::buy_value>("buy_value"),
      field<&R::buy_fee>("buy_fee"),
      field<&R::buy_settlement>("buy_settlement"),
      field<&R::buy_tax>("buy_tax"),
      field<&R::sell_value>("sell_value"),
      field<&R::sell_fee>("sell_fee"),
      field<&R::sell_settlement>("sell_settlement"),
      field<&R::sell_tax>("sell_tax"),
      field<&R::total_bs_value>("total_bs_value"),
      field<&R::total_fee>("total_fee"),
      field<&R::total_tax>("total_tax"),
      field<&R::total_settlement_amount>("total_settlement_amount"),
      field<&R::currency>("currency"),
  };
};

template <>
struct RecordClass<models::stock::SettlementData> {
  using R = models::stock::SettlementData;
  static constexpr TextForm text_form = TextForm::Debug;
  static constexpr const char* name = "SettlementData";
  static constexpr const char* doc = "";
  static constexpr OptionalStyle optional_style = OptionalStyle::Bare;
  static inline const Field<R> fields[] = {
      field<&R::account>("account"),
      field<&R::details>("details"),
  };
};

}  // namespace vorel::py
