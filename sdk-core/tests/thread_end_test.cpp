// A thread ended by pthread_exit inside code run by parking_on_thread_end parks where that code was
// called, whatever exception is being handled on the thread then; a C++ exception leaving that code is
// no thread's end and passes on. Each end runs in a process of its own, which the faulty forms abort.
#include "util/thread_end.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::atomic<bool> parked{false};
std::atomic<bool> unwound_past{false};  // a frame above the parking one was unwound

void park() {
  parked = true;
  for (;;) ::pause();
}

// As the interpreter lock's guard calls it: from a noexcept function, which ends the process if the
// thread's end unwinds as far as it.
template <class F>
decltype(auto) guarded(F&& f) noexcept {
  return vorel::util::parking_on_thread_end<park>(f);
}

// Notes being left by anything but a C++ exception.
struct NotesUnwinding {
  int uncaught = std::uncaught_exceptions();
  ~NotesUnwinding() {
    if (std::uncaught_exceptions() == uncaught) unwound_past = true;
  }
};

void end_the_thread() { ::pthread_exit(nullptr); }

// Ends the thread inside the guard, with a frame of the caller's above it.
void ended_inside_the_guard() {
  NotesUnwinding above;
  guarded([] { end_the_thread(); });
}

// Each place the thread is ended from: the exceptions being handled or in flight then are another
// library's.
const std::pair<const char*, std::function<void()>> kPlaces[] = {
    {"no handler", [] { ended_inside_the_guard(); }},
    {"a catch handler",
     [] {
       try {
         throw std::runtime_error("another library's failure");
       } catch (const std::runtime_error&) {
         ended_inside_the_guard();
       }
     }},
    {"a handler inside a handler",
     [] {
       try {
         throw std::runtime_error("outer");
       } catch (...) {
         try {
           throw 7;
         } catch (int) {
           ended_inside_the_guard();
         }
       }
     }},
    {"a rethrown exception's handler",
     [] {
       try {
         try {
           throw std::runtime_error("first");
         } catch (...) {
           throw;
         }
       } catch (const std::exception&) {
         ended_inside_the_guard();
       }
     }},
    {"a destructor run by an exception in flight",
     [] {
       struct EndsTheThread {
         ~EndsTheThread() { ended_inside_the_guard(); }
       };
       try {
         EndsTheThread on_the_way;
         throw std::runtime_error("in flight");
       } catch (...) {
       }
     }},
};

TEST(ThreadEnd, AThreadEndedInsideParksThereWhateverExceptionIsBeingHandled) {
  for (const auto& [where, run] : kPlaces) {
    SCOPED_TRACE(where);
    EXPECT_EXIT(
        {
          ::alarm(30);  // a thread that neither parks nor ends fails the case
          pthread_t thread;
          auto body = +[](void* run) -> void* {
            (*static_cast<const std::function<void()>*>(run))();
            return nullptr;
          };
          if (::pthread_create(&thread, nullptr, body, const_cast<std::function<void()>*>(&run)) != 0) ::_exit(2);
          // Until it parks, or ends having unwound all the way.
          while (!parked.load() && ::pthread_tryjoin_np(thread, nullptr) == EBUSY) std::this_thread::sleep_for(1ms);
          std::this_thread::sleep_for(20ms);  // a parked thread stays parked
          if (!parked.load()) ::_exit(3);
          if (unwound_past.load()) ::_exit(4);
          ::_exit(::pthread_tryjoin_np(thread, nullptr) == EBUSY ? 0 : 5);  // parked for good
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST(ThreadEnd, ACppExceptionLeavingTheCodePassesOn) {
  // To the caller, who may catch it.
  bool caught = false;
  try {
    vorel::util::parking_on_thread_end<park>([]() -> int { throw std::runtime_error("a fault of the code's own"); });
  } catch (const std::runtime_error&) {
    caught = true;
  }
  EXPECT_TRUE(caught);
  EXPECT_FALSE(parked.load());
  // Through the noexcept guard it ends the process, inside another library's handler as well: a breach of
  // the code's contract is never taken for the thread's end.
  EXPECT_DEATH(guarded([] { throw std::runtime_error("breach"); }), "breach");
  EXPECT_DEATH(
      {
        try {
          throw 1;
        } catch (int) {
          guarded([] { throw std::runtime_error("breach inside a handler"); });
        }
      },
      "breach inside a handler");
}

TEST(ThreadEnd, ResultsComeBackAsTheCodeGivesThem) {
  int value = 5;
  int& same = guarded([&]() -> int& { return value; });
  EXPECT_EQ(&same, &value);
  EXPECT_EQ(guarded([] { return std::string(100, 'x'); }), std::string(100, 'x'));
  int moved_from = 0;
  int&& rvalue = guarded([&]() -> int&& { return std::move(moved_from); });
  EXPECT_EQ(&rvalue, &moved_from);
  bool ran = false;
  guarded([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_FALSE(parked.load());
}

}  // namespace
