// `Accounting`: the stock account queries of a logged-in session. Objects come only from
// CoreSDK.accounting; every one shares the session core of its CoreSDK.
#pragma once

#include <memory>

#include "py_runtime/record_class.hpp"
#include "py_runtime/session_handle.hpp"

namespace vorel::py {

struct AccountingHandle : SessionHandle {};

template <>
struct RecordClass<AccountingHandle> {
  static constexpr const char* name = "Accounting";
  static constexpr const char* doc =
      "Stock account data query\n\nFunction include : inventories(), realized_gains_and_loses(), maintenance().....etc";
  static constexpr TextForm text_form = TextForm::None;
};

Ref accounting_create_object(std::shared_ptr<SdkCore> core);

}  // namespace vorel::py
