// The settlements of a stock account with their short account record. All read-only.
#pragma once

#include "py_runtime/record_class.hpp"
#include "vorel/models/account_res.hpp"
#include "vorel/models/stock/settlement.hpp"

namespace vorel::py {

// The second class named `Account`: only `SettlementData.account` gives one, and it is no trading account.
template <>
struct RecordClass<models::AccountRes> {
  static constexpr const char* name = "Account";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::None;
};

template <>
struct RecordClass<models::stock::Settlement> {
  static constexpr const char* name = "Settlement";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::None;
};

template <>
struct RecordClass<models::stock::SettlementData> {
  static constexpr const char* name = "SettlementData";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
};

}  // namespace vorel::py
