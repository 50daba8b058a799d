#include "util/tls_work.hpp"

#include <openssl/crypto.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/ssl/error.hpp>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "util/log.hpp"
#include "util/process_owner.hpp"

namespace vorel::tls_work {

namespace {

constexpr std::string_view kTarget = "sdk_core::util::tls_work";

// Marks held by this thread; only the outermost one counts.
thread_local int depth = 0;

// Threads inside a mark, and whether the exit has closed them. Entering adds itself before it looks at
// `closed`, and the exit sets `closed` before it looks at the count (both sequentially consistent), so
// one of them always sees the other.
std::atomic<int> inside{0};
std::atomic<bool> closed{false};

struct Closer {
  std::mutex mutex;
  std::condition_variable left;  // woken by the last thread that leaves once the marks are closed
  std::thread::id exiting;       // set before `closed`: the one thread that still passes
};

// Never destroyed: marks are held while the process ends.
Closer* closer = nullptr;

void close_at_exit() { close_and_wait(kExitBound); }

void leave_counted() {
  if (inside.fetch_sub(1) != 1 || !closed.load()) return;
  // Taken so that the wake-up cannot fall between the closer's look at the count and its wait.
  { std::lock_guard lock(closer->mutex); }
  closer->left.notify_all();
}

[[noreturn]] void stay_out() {
  // Until the process ends: the library's clean-up may be under way or done.
  for (;;) ::pause();
}

}  // namespace

void arm_at_exit() {
  static const bool armed = [] {
    closer = new Closer;
    // A forked child has none of its parent's threads inside; the forking thread may be.
    guard_across_fork(closer->mutex, [] { inside.store(depth > 0 ? 1 : 0); });
    // Exit handlers run in reverse: with the library set up first, this close comes before its clean-up.
    // A call that asks for nothing returns before setting anything up; the error texts are loaded by
    // the first TLS context anyway, and a set-up done before returns at once.
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    std::atexit(close_at_exit);
    return true;
  }();
  (void)armed;
}

Mark::Mark() {
  if (depth++ > 0) return;
  arm_at_exit();
  inside.fetch_add(1);
  if (!closed.load()) return;
  if (closer->exiting == std::this_thread::get_id()) return;
  leave_counted();
  stay_out();
}

Mark::~Mark() {
  if (--depth > 0) return;
  leave_counted();
}

std::string error_text(const boost::system::error_code& ec) {
  if (ec.category() != boost::asio::error::get_ssl_category()) return ec.message();
  Mark mark;
  return ec.message();
}

void close_and_wait(std::chrono::milliseconds bound) {
  arm_at_exit();
  std::unique_lock lock(closer->mutex);
  closer->exiting = std::this_thread::get_id();
  closed.store(true);
  // The exit run from inside a mark would otherwise wait for itself.
  const int own = depth > 0 ? 1 : 0;
  if (closer->left.wait_for(lock, bound, [&] { return inside.load() <= own; })) return;
  const int still = inside.load() - own;
  lock.unlock();
  log::warn(kTarget, std::to_string(still) + " thread(s) still inside the TLS library at exit after " +
                         std::to_string(bound.count()) + " ms; the exit goes on without them");
}

}  // namespace vorel::tls_work
