// Releasing the interpreter lock around engine work: the only way a wait on the gateway, a session
// mutex or a thread join is allowed to happen. Python objects must not be touched while it is released.
#pragma once

#include <Python.h>

namespace vorel::py {

// The interpreter has been finalized: this process is about to end.
void mark_interpreter_gone();
bool interpreter_gone();
// A thread that would take the interpreter lock back once it is gone waits here for the process's end
// instead: the lock would end the thread by unwinding it through frames that cannot be unwound.
[[noreturn]] void stay_out_of_interpreter();

// Releases the interpreter lock for its lifetime; taken back even while an exception unwinds.
class WithoutInterpreterLock {
 public:
  WithoutInterpreterLock() : state_(PyEval_SaveThread()) {}
  ~WithoutInterpreterLock() {
    if (interpreter_gone()) stay_out_of_interpreter();
    PyEval_RestoreThread(state_);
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
