// The kind of request operation, written under "_oxtp".
#pragma once

#include <cstdint>
#include <string_view>

#include "vorel/types/trading_enums.hpp"  // the one Oxtp

namespace vorel {

// The wire code; the two sentinels write their own names.
std::string_view oxtp_code(Oxtp o);
std::string_view oxtp_name(Oxtp o);

}  // namespace vorel
