#include "py_runtime/interpreter_lock.hpp"

#include <unistd.h>

#include <atomic>

namespace vorel::py {

namespace {

std::atomic<bool> gone{false};

}  // namespace

void mark_interpreter_gone() { gone.store(true); }

bool interpreter_gone() { return gone.load(); }

void stay_out_of_interpreter() {
  for (;;) ::pause();
}

}  // namespace vorel::py
