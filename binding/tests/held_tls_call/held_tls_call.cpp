// A test-only library (never installed), preloaded into a child interpreter: while switched on, it holds
// the next call of one TLS-library function made through it (the login's key decoding, EVP_PKCS82PKEY, or
// a TLS handshake's step, SSL_do_handshake) until the process's exit handlers begin (the interpreter is
// gone by then), and then a while longer, as a slow computation there would. If the TLS library's
// clean-up begins while that call is still inside, the process ends at once with kCleanupUnderACall,
// saying so. Python drives it through ctypes.
#include <dlfcn.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

constexpr int kCleanupUnderACall = 86;

std::mutex mutex;
std::condition_variable changed;  // woken when a call is held, when the exit begins, when the clean-up begins
std::chrono::duration<double> stay{0};
std::string armed;  // the function whose next call is held; empty when none is
bool held = false;  // a held call is inside
bool exit_began = false;
bool cleanup_began = false;

// Registered after the module's own exit handlers, so run before them.
void on_exit() {
  std::lock_guard lock(mutex);
  exit_began = true;
  changed.notify_all();
}

void on_cleanup() {
  std::lock_guard lock(mutex);
  cleanup_began = true;
  changed.notify_all();
  if (!held) return;
  static const char kSay[] = "the TLS library's clean-up ran under a call still inside it\n";
  (void)!::write(STDERR_FILENO, kSay, sizeof kSay - 1);
  ::_exit(kCleanupUnderACall);
}

// Calls `next`, first holding the call when it is the one armed.
template <class Next>
auto pass_on(const char* name, Next next) {
  bool mine = false;
  {
    std::unique_lock lock(mutex);
    if (armed == name) {
      mine = true;
      armed.clear();
      held = true;
      changed.notify_all();
      // Bounded, so that a script that never exits still ends.
      changed.wait_for(lock, std::chrono::seconds(60), [] { return exit_began; });
      changed.wait_for(lock, stay, [] { return cleanup_began; });
    }
  }
  auto result = next();
  if (mine) {
    std::lock_guard lock(mutex);
    held = false;
  }
  return result;
}

template <class F>
F next_of(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) EVP_PKEY* EVP_PKCS82PKEY(const PKCS8_PRIV_KEY_INFO* p8) {
  static auto next = next_of<EVP_PKEY* (*)(const PKCS8_PRIV_KEY_INFO*)>("EVP_PKCS82PKEY");
  return pass_on("EVP_PKCS82PKEY", [&] { return next(p8); });
}

__attribute__((visibility("default"))) int SSL_do_handshake(SSL* ssl) {
  static auto next = next_of<int (*)(SSL*)>("SSL_do_handshake");
  return pass_on("SSL_do_handshake", [&] { return next(ssl); });
}

// Holds the next call of `function`; once the exit handlers have begun it stays inside `seconds` longer,
// or until the TLS library's clean-up begins.
__attribute__((visibility("default"))) void vorel_hold_tls_call(const char* function, double seconds) {
  std::atexit(on_exit);
  // Run at the start of the library's clean-up.
  OPENSSL_atexit(on_cleanup);
  std::lock_guard lock(mutex);
  stay = std::chrono::duration<double>(seconds);
  armed = function;
}

// Whether a call is held within `seconds`.
__attribute__((visibility("default"))) int vorel_wait_tls_call_held(double seconds) {
  std::unique_lock lock(mutex);
  return changed.wait_for(lock, std::chrono::duration<double>(seconds), [] { return held; });
}
}
