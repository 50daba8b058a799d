// `FutoptAccounting`: the futures/options account queries of a logged-in session. Objects come only from
// CoreSDK.futopt_accounting; every one shares the session core of its CoreSDK.
#pragma once

#include <memory>

#include "py_runtime/record_class.hpp"
#include "py_runtime/session_handle.hpp"

namespace vorel::py {

struct FutoptAccountingHandle : SessionHandle {};

template <>
struct RecordClass<FutoptAccountingHandle> {
  static constexpr const char* name = "FutoptAccounting";
  static constexpr const char* doc = "Futopt account data query\n";
  static constexpr TextForm text_form = TextForm::None;
};

Ref futopt_accounting_create_object(std::shared_ptr<SdkCore> core);

}  // namespace vorel::py
