// Releasing the interpreter lock around engine work: the only way a wait on the gateway, a session
// mutex or a thread join is allowed to happen. Python objects must not be touched while it is released.
//
// Asking for the lock is where a finalizing interpreter reaches a thread of ours: once the exit handlers
// have run, it ends any other thread that asks by unwinding it (pthread_exit), and frames of ours cannot
// be unwound so (a destructor, an entry point that lets no exception out, a reference let go without the
// lock). Such a thread is caught where it asked and parks there until the process ends, never running
// Python again. Until that moment every thread comes back as usual, whatever exit handler runs; nothing
// closes early, and nothing is left for a forked child to inherit.
#pragma once

#include <Python.h>
#include <cxxabi.h>

#include <utility>

namespace vorel::py {

// The interpreter has been freed (its last low-level exit hook runs): a thread that comes back from the
// engine now must not touch its thread state, so it asks for nothing.
void mark_interpreter_gone();
bool interpreter_gone();

// A thread that the interpreter ended, or that came back once it was gone, waits here for the
// process's end: the script is over, and nothing of Python may run on it again.
[[noreturn]] void stay_out_of_interpreter();

// Runs `f`, which may ask for the interpreter lock (taking it back, or running Python code that drops and
// retakes it); a thread that the finalizing interpreter ends meanwhile parks instead of unwinding on.
template <class F>
decltype(auto) or_stay_out(F&& f) noexcept {
  try {
    return f();
  } catch (abi::__forced_unwind&) {
    stay_out_of_interpreter();
  }
}

// Takes the interpreter lock back by `take` (which must take it); false, with nothing taken, once the
// interpreter is gone.
template <class F>
bool enter_interpreter(F&& take) noexcept {
  if (interpreter_gone()) return false;
  or_stay_out(take);
  return true;
}

// Releases the interpreter lock for its lifetime; taken back even while an exception unwinds.
class WithoutInterpreterLock {
 public:
  WithoutInterpreterLock() : state_(PyEval_SaveThread()) {}
  ~WithoutInterpreterLock() {
    if (!enter_interpreter([this] { PyEval_RestoreThread(state_); })) stay_out_of_interpreter();
  }
  WithoutInterpreterLock(const WithoutInterpreterLock&) = delete;
  WithoutInterpreterLock& operator=(const WithoutInterpreterLock&) = delete;

 private:
  PyThreadState* state_;
};

// Runs `f` with the interpreter lock released and hands back its result.
template <class F>
auto without_gil(F&& f) {
  WithoutInterpreterLock unlocked;
  return f();
}

}  // namespace vorel::py
