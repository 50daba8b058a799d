// Releasing the interpreter lock around engine work: the only way a wait on the gateway, a session
// mutex or a thread join is allowed to happen. Python objects must not be touched while it is released.
//
// Taking the lock back goes through one gate. A finalizing interpreter ends any other thread that asks
// for its lock by unwinding it, and frames of ours cannot be unwound so; the gate closes before the
// interpreter marks itself finalizing, and a thread that finds it closed never asks.
#pragma once

#include <Python.h>

#include <utility>

namespace vorel::py {

// Closes the gate, from the thread that runs the exit, with the interpreter lock held: every thread
// already on its way back into the interpreter gets there first (the lock is released meanwhile). From
// then on only this thread takes the lock back, so that an exit handler may still call the SDK.
void close_interpreter_gate();
// The same once the interpreter is gone, when nothing may be waited for any more.
void mark_interpreter_gone();

// Takes the interpreter lock back by `take` (which must take it) unless the gate has closed for this
// thread; false then, with nothing taken.
bool enter_interpreter_through_gate(void (*take)(void*), void* arg);
template <class F>
bool enter_interpreter(F&& take) {
  return enter_interpreter_through_gate([](void* f) { (*static_cast<F*>(f))(); }, &take);
}

// A thread that came back from the engine once the gate had closed waits here for the process's end:
// the script is over, and nothing of Python may run on it again.
[[noreturn]] void stay_out_of_interpreter();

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
