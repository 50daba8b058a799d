// Work inside the TLS library, process-wide. The library frees its global tables and locks in an exit
// handler of its own, and nothing stops a thread that computes inside one of its calls without the
// interpreter lock from running on through them. So every such piece of work holds a mark; the exit,
// once the lines have let go and before the library's clean-up, closes the marks: it waits a moment for
// the work inside, and from then on keeps every other thread out.
#pragma once

#include <boost/system/error_code.hpp>
#include <chrono>
#include <string>

namespace vorel::tls_work {

// Held around calls into the TLS library, never across a wait for the network: the exit waits for it.
// Nests on one thread at no further cost. Once the exit has closed the marks, a thread other than the
// exiting one that reaches a mark never leaves it (nor returns); it holds no lock of the mark's own.
class Mark {
 public:
  Mark();
  ~Mark();
  Mark(const Mark&) = delete;
  Mark& operator=(const Mark&) = delete;
};

// The text of an error code. One of the TLS library's own category is read from the library's error
// tables, which its clean-up frees: that text is made under a mark.
std::string error_text(const boost::system::error_code& ec);

// How long the exit waits for the work inside; it takes milliseconds.
inline constexpr std::chrono::seconds kExitBound{1};

// Arms the exit's close of the marks, once per process: it runs ahead of the TLS library's clean-up,
// whenever that was set up. An exit handler armed after this one runs before it.
void arm_at_exit();

// What the exit runs: from now on no other thread enters a mark; waits up to `bound` for those inside
// and says in the log when it gives up on them.
void close_and_wait(std::chrono::milliseconds bound);

}  // namespace vorel::tls_work
