// A test-only library (never installed), preloaded into a child interpreter: the name lookups of
// "lookup.test" and the names under it answer 127.0.0.1, and while a stall is switched on each of them
// first waits that long (or until the stall is switched off) and then fails as a resolver that gives
// up does. Every other name goes to the system's resolver. Python drives it through ctypes.
#include <dlfcn.h>
#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string_view>

namespace {

std::mutex mutex;
std::condition_variable changed;  // woken when a stall starts or is switched off
std::chrono::duration<double> stall{0};
unsigned generation = 0;  // counts the switches, so that a stalled lookup sees its stall switched off
int stalled = 0;          // lookups that have begun to stall

bool ours(std::string_view node) {
  constexpr std::string_view kDomain = "lookup.test";
  if (node == kDomain) return true;
  return node.size() > kDomain.size() && node.substr(node.size() - kDomain.size() - 1) == ".lookup.test";
}

using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

int system_lookup(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
  static auto next = reinterpret_cast<GetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return next(node, service, hints, res);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                                                       addrinfo** res) {
  if (!node || !ours(node)) return system_lookup(node, service, hints, res);
  {
    std::unique_lock lock(mutex);
    if (stall.count() > 0) {
      ++stalled;
      changed.notify_all();
      const unsigned mine = generation;
      changed.wait_for(lock, stall, [&] { return generation != mine; });
      return EAI_AGAIN;
    }
  }
  return system_lookup("127.0.0.1", service, hints, res);
}

// From now on each lookup of ours stalls for `seconds` (0: not at all, and those stalling now end).
__attribute__((visibility("default"))) void vorel_stall_lookups(double seconds) {
  {
    std::lock_guard lock(mutex);
    stall = std::chrono::duration<double>(seconds);
    ++generation;
  }
  changed.notify_all();
}

// Whether `count` lookups have begun to stall within `seconds`.
__attribute__((visibility("default"))) int vorel_wait_stalled(int count, double seconds) {
  std::unique_lock lock(mutex);
  return changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stalled >= count; });
}
}
