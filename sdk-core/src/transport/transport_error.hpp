// The two errors that the transport itself produces for a waiting call.
#pragma once

#include <string_view>

#include "util/error.hpp"

namespace vorel::transport {

inline constexpr std::string_view kConnectionClosedText =
    "Unable to make method calls because underlying connection is closed";
inline constexpr std::string_view kTimeoutText = "The event waited for never came";

// The connection ended (or was never there) before the reply came.
Error connection_closed_error();
// The call's deadline passed without a reply.
Error timeout_error();

bool is_connection_closed(const Error& e);
bool is_timeout(const Error& e);

}  // namespace vorel::transport
