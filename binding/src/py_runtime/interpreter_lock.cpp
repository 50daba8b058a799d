#include "py_runtime/interpreter_lock.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace vorel::py {

namespace {

std::atomic<bool> gone{false};

}  // namespace

void mark_interpreter_gone() { gone.store(true); }

bool interpreter_gone() { return gone.load(); }

void asked_inside_a_handler() noexcept {
  static constexpr char kText[] =
      "_vorel_qon: the interpreter was asked for inside a C++ catch handler: nothing that may take the "
      "interpreter lock back or run Python code runs while a C++ exception is being handled\n";
  // Nothing that could allocate or lock: the process is in a state no one planned for.
  (void)!::write(2, kText, sizeof kText - 1);
  std::abort();
}

void stay_out_of_interpreter() {
  for (;;) ::pause();
}

}  // namespace vorel::py
