// `Recover`: one recovery count, only ever returned by recover_event_data.
#pragma once

#include "py_runtime/record_class.hpp"
#include "vorel/models/recover.hpp"

namespace vorel::py {

template <>
struct RecordClass<vorel::models::Recover> {
  static constexpr const char* name = "Recover";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
  static constexpr OptionalStyle optional_style = OptionalStyle::Bare;
  static inline const Field<vorel::models::Recover> fields[] = {
      field<&vorel::models::Recover::branch_no>("branch_no"),
      field<&vorel::models::Recover::account>("account"),
      field<&vorel::models::Recover::account_type>("account_type"),
      field<&vorel::models::Recover::recover_type>("recover_type"),
      field<&vorel::models::Recover::recover_count>("recover_count"),
  };
};

}  // namespace vorel::py
