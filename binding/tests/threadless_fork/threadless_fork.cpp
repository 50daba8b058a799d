// A test-only library (never installed), preloaded into a child interpreter: in every process forked from
// the one it was loaded into, no thread can start (pthread_create fails with EAGAIN, as at a task limit
// that the fork itself reached); that first process starts threads as usual.
#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>

namespace {

bool forked = false;

__attribute__((constructor)) void note_forks() {
  ::pthread_atfork(nullptr, nullptr, [] { forked = true; });
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                                                                     void* (*start)(void*), void* arg) noexcept {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  if (forked) return EAGAIN;
  static const auto next = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
  return next(thread, attr, start, arg);
}
