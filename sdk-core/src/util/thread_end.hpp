// Running code that may end the thread under it: pthread_exit ends a thread by an unwind that is no C++
// exception (a finalizing interpreter ends so a thread that asks for its lock). No catch clause may meet
// that unwind while an exception is being handled on the thread, whichever library's handler it is: the
// C++ runtime ends the process there. So the unwind is stopped by a destructor first, which runs for it
// as for any exception, and the thread parks in it. Its frame must not be noexcept: GCC ends the process
// at a noexcept frame before its locals' destructors run.
//
// The destructor tells the thread's end from a C++ exception by the count of uncaught exceptions, which
// a rethrow raises for good, whatever it rethrows: an end that a frame inside passed on by `throw;` (as
// C++ code passes on what it must not swallow) reaches the destructor looking like a C++ exception. A
// catch of the end's own type behind the destructor parks that one. It meets no running handler: the
// frame that rethrew caught the end itself, which the runtime allows only where no handler was running,
// and the rethrow took it off the thread's handled exceptions again.
#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <type_traits>
#include <utility>

namespace vorel::util {

namespace detail {

// Parks the thread when its frame is left neither by a return nor by a C++ exception: a C++ exception
// raises the count of uncaught ones, an unwind that ends the thread leaves it as it was on entry.
template <void (*Park)()>
class ParkOnThreadEnd {
 public:
  ParkOnThreadEnd() noexcept : uncaught_(std::uncaught_exceptions()) {}
  ~ParkOnThreadEnd() {
    if (!returned_ && std::uncaught_exceptions() == uncaught_) [[unlikely]] {
      Park();
      std::abort();  // a park that returns would let the unwind go on
    }
  }
  ParkOnThreadEnd(const ParkOnThreadEnd&) = delete;
  ParkOnThreadEnd& operator=(const ParkOnThreadEnd&) = delete;
  void returned() noexcept { returned_ = true; }

 private:
  int uncaught_;
  bool returned_ = false;
};

}  // namespace detail

// Runs `f` and hands back its result. A thread ended inside `f` calls `Park`, which never returns, right
// here: only `f`'s own frames and those it called are unwound. A C++ exception leaving `f` passes on as
// usual. `f` itself must not be noexcept, or the process would end before the unwind got here.
template <void (*Park)(), class F>
std::invoke_result_t<F&> parking_on_thread_end(F&& f) {
  using Result = std::invoke_result_t<F&>;
  static_assert(!noexcept(f()), "a noexcept function ends the process when its thread is ended inside it");
  try {
    detail::ParkOnThreadEnd<Park> guard;
    if constexpr (std::is_void_v<Result>) {
      f();
      guard.returned();
    } else {
      Result result = f();
      guard.returned();
      return std::forward<Result>(result);
    }
  } catch (abi::__forced_unwind&) {
    // Only an end that a frame inside rethrew gets past the guard.
    Park();
    std::abort();
  }
}

}  // namespace vorel::util
