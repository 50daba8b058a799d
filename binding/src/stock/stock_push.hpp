// The two arguments of the user's order, order-change and fill callables for a stock push.
#pragma once

#include <optional>
#include <utility>

#include "py_runtime/ref.hpp"
#include "vorel/vorel_sdk/callback_message.hpp"

namespace vorel::py {

// (message or None, record) for a stock order report, order change or fill. A body that does not
// decode is logged at Error with its masked text and gives nothing: the push is dropped.
std::optional<std::pair<Ref, Ref>> stock_push_into_py(const vorel::PushMessage& push);

// For a push that no callable takes: decodes it only to log (at Error) a body that does not decode.
bool stock_push_decodes(const vorel::PushMessage& push);

}  // namespace vorel::py
