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
};

}  // namespace vorel::py
