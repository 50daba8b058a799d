#include "py_runtime/interpreter_lock.hpp"

#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace vorel::py {

namespace {

struct Gate {
  std::mutex mutex;
  std::condition_variable settled;  // woken when the last thread on its way back has the lock
  bool closed = false;
  std::optional<std::thread::id> exiting;  // the one thread that still passes once closed
  int entering = 0;                        // threads between the gate and the interpreter lock
};

Gate& gate() {
  // Never destroyed: parked threads and late lines may look at it while the process ends.
  static Gate* g = new Gate;
  return *g;
}

bool shut_for_this_thread(const Gate& g) {
  return g.closed && (!g.exiting || *g.exiting != std::this_thread::get_id());
}

}  // namespace

void close_interpreter_gate() {
  Gate& g = gate();
  PyThreadState* self = PyEval_SaveThread();
  {
    std::unique_lock lock(g.mutex);
    if (!g.closed) {
      g.closed = true;
      g.exiting = std::this_thread::get_id();
    }
    // Woken by each entering thread once it holds the interpreter lock (released above, so it can).
    g.settled.wait(lock, [&] { return g.entering == 0; });
  }
  PyEval_RestoreThread(self);
}

void mark_interpreter_gone() {
  Gate& g = gate();
  std::lock_guard lock(g.mutex);
  g.closed = true;
  g.exiting.reset();
}

bool enter_interpreter_through_gate(void (*take)(void*), void* arg) {
  Gate& g = gate();
  {
    std::lock_guard lock(g.mutex);
    if (shut_for_this_thread(g)) return false;
    ++g.entering;
  }
  take(arg);
  std::lock_guard lock(g.mutex);
  if (--g.entering == 0) g.settled.notify_all();
  return true;
}

void stay_out_of_interpreter() {
  for (;;) ::pause();
}

}  // namespace vorel::py
