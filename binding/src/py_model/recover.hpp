// `Recover`: one row of `CoreSDK.recover_event_data`, an account with a kind of report and its count.
#pragma once

#include "py_model/multi_line_text.hpp"
#include "py_runtime/record_class.hpp"
#include "vorel/models/recover.hpp"

namespace vorel::py {

template <>
struct RecordClass<models::Recover> : MultiLineText<models::Recover> {
  using R = models::Recover;
  static constexpr const char* name = "Recover";
  static constexpr const char* doc = "";
  static constexpr OptionalStyle optional_style = OptionalStyle::Wrapped;
  static inline const Field<R> fields[] = {
      field<&R::branch_no>("branch_no"),
      field<&R::account>("account"),
      field<&R::account_type>("account_type"),
      field<&R::recover_type>("recover_type"),
      field<&R::recover_count>("recover_count"),
  };
};

}  // namespace vorel::py
