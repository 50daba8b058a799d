// The record argument of an order, change or fill callable, made from the push body.
#pragma once

#include "py_runtime/ref.hpp"
#include "vorel/vorel_sdk/callback_message.hpp"

namespace vorel::py {

// A new Python object for the push's record; throws PythonError.
Ref push_record_into_py(const vorel::PushMessage& push);

}  // namespace vorel::py
