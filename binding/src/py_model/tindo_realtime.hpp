// `TindoRealtime`: the fixed addresses of the real-time market-data service, as three static methods.
#pragma once

#include "py_runtime/type_registry.hpp"

namespace vorel::py {

extern TypeCell tindo_realtime_class;

}  // namespace vorel::py
