// The recovery counts of the logged-in person: per account, how many order and fill reports wait.
#pragma once

#include <vector>

#include "util/error.hpp"
#include "vorel/models/recover.hpp"

namespace vorel {

class SdkCore;

// Takes the session lock to send; waits with none. NotLoginError before a login; nothing is sent then.
Result<std::vector<models::Recover>> recover_event_data(SdkCore& core);

}  // namespace vorel
