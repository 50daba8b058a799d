// Releasing the interpreter lock around engine work: the only way a wait on the gateway, a session
// mutex or a thread join is allowed to happen. Python objects must not be touched while it is released.
//
// Asking for the lock is where a finalizing interpreter reaches a thread of ours: once the exit handlers
// have run, it ends any other thread that asks by unwinding it (pthread_exit). Frames of ours cannot be
// unwound so: a reference let go on the way would be let go without the lock, by a thread whose state
// may already be freed. So every place where one of our threads may ask (taking the lock back, and each
// C API call that can run Python code, which may drop and retake it) runs inside or_stay_out: a thread
// ended there parks right there until the process ends, holding no lock of ours, and runs no Python
// again. The entry points' guard parks one that unwinds that far all the same, as a backstop. Until that
// moment every thread comes back as usual, whatever exit handler runs; nothing closes early, and nothing
// is left for a forked child to inherit. Parking happens in a destructor, before any catch clause: the
// C++ runtime ends the process where a catch meets that unwind while an exception is being handled on
// the thread, and the thread may well be inside another library's handler. Only an end that a frame in
// between caught and rethrew (another library passing it on) is parked by a catch behind the destructor:
// that catch meets no running handler (util/thread_end.hpp).
//
// The module's own rule: nothing that may ask for the lock runs while a C++ exception of ours is being
// handled, that is inside a catch handler of ours or anything it calls (an exception thrown out of the
// handler included, while it leaves). A handler keeps what it needs as a value and ends; setting the
// Python error, chaining, printing and letting references go come after it, so Python code never runs
// on top of a C++ failure of ours. A destructor run by an exception in flight, before any handler has
// caught it, may ask as usual. or_stay_out enforces the rule on every entry: entered inside a handler of
// the module's own, it ends the process at once, naming the rule, so that an error path breaking it
// fails every time it runs, not only at a rare exit. The handler that was running when Python called in
// is not ours (another library reporting its failure to a Python callable, a host that embeds Python)
// and is none of the module's business: every C function that Python calls notes it (CalledFromPython),
// and only a handler opened since counts.
#pragma once

#include <Python.h>
#include <cxxabi.h>

#include <utility>

#include "util/thread_end.hpp"

namespace vorel::py {

// The module's last low-level exit hook runs: the interpreter is gone. Other threads' states were freed
// before it (from 3.9 on, at the very start of finalization; under 3.8 when the interpreter was deleted),
// so a thread that comes back from the engine now must not touch its own: it asks for nothing.
void mark_interpreter_gone();
bool interpreter_gone();

// A thread that the interpreter ended, or that came back once it was gone, waits here for the
// process's end: the script is over, and nothing of Python may run on it again.
[[noreturn]] void stay_out_of_interpreter();

// or_stay_out entered while a C++ exception is being handled: says which rule was broken and aborts.
[[noreturn]] void asked_inside_a_handler() noexcept;

// The exception that the innermost catch handler now running on this thread handles, whichever library's
// handler it is (a foreign exception included); null when none runs. The C++ ABI's per-thread exception
// globals start with that pointer; an exception in flight enters it only once a handler catches it.
inline void* exception_being_handled() noexcept { return *reinterpret_cast<void**>(abi::__cxa_get_globals()); }

// What was being handled when Python last called into the module on this thread.
inline constinit thread_local void* handled_when_called = nullptr;

// Held by every C function that Python calls (entry points, slots, deallocation, clearing, the exit hook)
// for as long as it runs: notes the handler running at the call, and gives the outer call's note back on
// the way out, so that calls nested through Python code each keep their own.
class CalledFromPython {
 public:
  CalledFromPython() noexcept : outer_(handled_when_called) { handled_when_called = exception_being_handled(); }
  ~CalledFromPython() { handled_when_called = outer_; }
  CalledFromPython(const CalledFromPython&) = delete;
  CalledFromPython& operator=(const CalledFromPython&) = delete;

 private:
  void* outer_;
};

// Runs `f`, which may ask for the interpreter lock (taking it back, or a C API call that may run Python
// code, which drops and retakes it); a thread that the finalizing interpreter ends meanwhile parks instead
// of unwinding on. It parks in a destructor, before any catch clause: the thread may be ended inside
// another library's handler (the one that was running when Python called in), where the C++ runtime
// would end the process at any catch of that unwind. `f` must not throw: wrap the C API call alone, and
// check its result outside.
template <class F>
decltype(auto) or_stay_out(F&& f) noexcept {
  // An exception being unwound before any handler has caught it is not handled yet: destructors pass.
  if (exception_being_handled() != handled_when_called) [[unlikely]]
    asked_inside_a_handler();
  return util::parking_on_thread_end<stay_out_of_interpreter>(f);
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
