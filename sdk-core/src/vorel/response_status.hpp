// The status test that every awaited reply passes before anything is read from it.
#pragma once

#include <nlohmann/json.hpp>

#include "util/error.hpp"

namespace vorel {

// The reply, unchanged, when the gateway carried the request out; ResponseError with the status
// block's cause when it refused; ResponseParseError when the status block cannot be read. A batch-order
// reply that carries its list of order results passes whatever its status block says.
Result<nlohmann::json> check_response_status(nlohmann::json reply);

}  // namespace vorel
