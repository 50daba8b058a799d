// The lines whose stop has begun and whose close frame has not gone out yet, process-wide. A process
// that is about to end waits for them, each at most until its close is due, so that the gateway still
// sees every close; a forked child has none of its parent's.
#pragma once

#include <chrono>

namespace vorel::transport::closing_lines {

using Clock = std::chrono::steady_clock;

// The close of `line` goes out at `due` at the latest.
void add(const void* line, Clock::time_point due);
// Its close has gone out, or it never will (the line has ended).
void remove(const void* line);
// Until every line added has sent its close or passed its due time (and the moment it takes to write
// a close due then). Returns at once when there are none.
void wait_for_all();

}  // namespace vorel::transport::closing_lines
