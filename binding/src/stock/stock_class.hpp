// `Stock`: the stock trading methods of a logged-in session. Objects come only from CoreSDK.stock;
// every one shares the session core of its CoreSDK.
#pragma once

#include <memory>

#include "py_runtime/record_class.hpp"
#include "py_runtime/session_handle.hpp"

namespace vorel::py {

struct StockHandle : SessionHandle {};

template <>
struct RecordClass<StockHandle> {
  static constexpr const char* name = "Stock";
  static constexpr const char* doc =
      "Stock trading function\n\nFunction include : place_order() ,  modify_price(), cancel_order() …etc";
  static constexpr TextForm text_form = TextForm::None;
};

// A new Stock object holding a share of `core`.
Ref stock_create_object(std::shared_ptr<SdkCore> core);

}  // namespace vorel::py
