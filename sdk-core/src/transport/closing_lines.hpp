// The lines of this process that its end must close, process-wide: those still open, and those no
// longer open (stopped, or ended by the gateway) whose I/O thread has not ended yet. A process that is
// about to end stops the open ones, tells every line to give up a close still unwritten shortly after it
// was due, and waits until each line's thread has let go, so that the gateway still sees every close it
// can take and no line is still using the TLS library while the process tears it down; a forked child
// has none of its parent's.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace vorel::transport::closing_lines {

using Clock = std::chrono::steady_clock;

// A key no other line of this process has had.
std::uint64_t new_key();
// Line `key` is open, its machine started; `end` stops it, if it is open still, and ends its reading once
// its close is out.
// False once the process is ending: the line is then abandoned, not started.
bool add_open(std::uint64_t key, std::function<void()> end);
// Line `key` is no longer open; its close goes out at `due` at the latest.
void add(std::uint64_t key, Clock::time_point due);
// The line's thread has let go of everything it used (or it never ran).
void remove(std::uint64_t key);
// Until the thread of every line added has let go of it, bounded a little past the latest due time, or
// past the exit's beginning when that is later: the beginning of stop_all_and_wait() once that has run
// (a line it gave up on is not waited for again), else this call. Returns at once when there are none.
// Also run by the process's own exit.
void wait_for_all();
// Arms the process's own exit: the wait above, and ahead of it (in the exit's order) the close of the
// work inside the TLS library and the library's clean-up. Once per process; also done by the first line.
void arm_at_exit();
// Whether stop_all_and_wait() has begun.
bool process_ending();
// The process is ending: no line starts any more, every line is ended as add_open's `end` says, then
// the wait above, bounded from this call at the earliest.
void stop_all_and_wait();

}  // namespace vorel::transport::closing_lines
