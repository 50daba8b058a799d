// `Futopt`: the futures/options trading methods of a logged-in session. Objects come only from
// CoreSDK.futopt; every one shares the session core of its CoreSDK.
#pragma once

#include <memory>

#include "py_runtime/record_class.hpp"
#include "py_runtime/session_handle.hpp"

namespace vorel::py {

struct FutoptHandle : SessionHandle {};

template <>
struct RecordClass<FutoptHandle> {
  static constexpr const char* name = "Futopt";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::None;
};

// A new Futopt object holding a share of `core`.
Ref futopt_create_object(std::shared_ptr<SdkCore> core);

}  // namespace vorel::py
