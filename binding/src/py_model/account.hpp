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
  // Python shows the holder's name first.
  static constexpr auto view = rec::description_of<vorel::Account>().led_by("name");
};

}  // namespace vorel::py
