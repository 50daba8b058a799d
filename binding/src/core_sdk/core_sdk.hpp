// `CoreSDK`: the one class a program constructs. It owns the session core, the seven callback slots and
// the callback thread; its session methods release the interpreter lock for every gateway round trip.
#pragma once

#include "py_runtime/type_registry.hpp"

namespace vorel::py {

// The class (subclassable).
extern TypeCell core_sdk_class;

}  // namespace vorel::py
