// The kind of request operation, written under "_oxtp".
#pragma once

#include <string_view>

#include "vorel/types/enum_info.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel {

// The wire code; the two sentinels write their own names.
inline std::string_view oxtp_code(Oxtp o) { return request_code(o); }
inline std::string_view oxtp_name(Oxtp o) { return member_name(o); }

}  // namespace vorel
