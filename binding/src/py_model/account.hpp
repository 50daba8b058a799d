// `Account`: the trading account that the logins return and account-bound methods take.
#pragma once

#include "py_runtime/record_class.hpp"
#include "vorel/models/account.hpp"

namespace vorel::py {

template <>
struct RecordClass<vorel::Account> {
  static constexpr const char* name = "Account";
  static constexpr const char* doc = "Account";
  static constexpr TextForm text_form = TextForm::Debug;
  static constexpr OptionalStyle optional_style = OptionalStyle::Bare;
  static inline const Field<vorel::Account> fields[] = {
      field<&vorel::Account::name>("name"),
      field<&vorel::Account::branch_no>("branch_no"),
      field<&vorel::Account::account>("account"),
      field<&vorel::Account::account_type>("account_type"),
  };
};

}  // namespace vorel::py
