// The two arguments of an order, change or fill callable, made from the push body by its route.
#pragma once

#include <optional>
#include <utility>

#include "py_runtime/ref.hpp"
#include "vorel/events/callback_message.hpp"

namespace vorel::py {

// (message or None, record). A body that does not decode is logged at Error with its masked text and
// gives nothing: the push is dropped. Throws PythonError.
std::optional<std::pair<Ref, Ref>> push_args_into_py(const vorel::PushMessage& push);

// A push with no callable set is still decoded, so that an undecodable body is logged, not lost unseen.
void note_undelivered_push(const vorel::PushMessage& push);

}  // namespace vorel::py
