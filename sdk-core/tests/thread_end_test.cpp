// A thread ended by pthread_exit inside code run by parking_on_thread_end parks where that code was
// called, whatever exception is being handled on the thread then, and whatever frame between passed the
// end on by a rethrow; a C++ exception leaving that code is no thread's end and passes on. Each end runs
// in a process of its own, which the faulty forms abort; code that must come back runs on a thread of its
// own, which a faulty guard parks instead of the test's.
#include "util/thread_end.hpp"

#include <cxxabi.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Far beyond what parking or coming back takes, even instrumented on a busy machine, and short enough that
// a guard that misjudges fails each case within seconds instead of holding the run.
constexpr auto kBound = 10s;
constexpr unsigned kAlarm = 10;  // the same, for a death test's process

std::atomic<bool> parked{false};
std::atomic<bool> unwound_past{false};  // a frame above the parking one was unwound

void park() {
  parked = true;
  for (;;) ::pause();
}

// The two forms the binding runs code in. As the interpreter lock's guard calls it: from a noexcept
// function, which ends the process if the thread's end unwinds as far as it.
template <class F>
decltype(auto) stays_out(F&& f) noexcept {
  return vorel::util::parking_on_thread_end<park>(f);
}

// As an entry point from Python calls it: inside a try whose last clause takes anything, which would
// swallow the thread's end (the C library aborts the process then).
template <class F>
bool entry_point(F&& f) noexcept {
  try {
    vorel::util::parking_on_thread_end<park>(f);
    return true;
  } catch (const std::exception&) {
    return false;
  } catch (...) {
    return false;
  }
}

// Notes being left by anything but a C++ exception.
struct NotesUnwinding {
  int uncaught = std::uncaught_exceptions();
  ~NotesUnwinding() {
    if (std::uncaught_exceptions() == uncaught) unwound_past = true;
  }
};

// Whether the thread really ends: always, but the optimiser must not know it, as it cannot know when the
// interpreter ends one. An end it foresaw would let it drop the handlers that a return would need.
volatile bool thread_ends = true;

[[gnu::noinline]] void end_the_thread() {
  if (thread_ends) ::pthread_exit(nullptr);
}

// How the end reaches the guard: directly, or through a frame of another library that passes it on.
using End = void (*)();
const std::pair<const char*, End> kDirectly{"directly", end_the_thread};
const std::pair<const char*, End> kRethrown[] = {
    {"passed on by catch (...) { throw; }",
     [] {
       try {
         end_the_thread();
       } catch (...) {
         throw;
       }
     }},
    {"passed on by catch (abi::__forced_unwind&) { throw; }",
     [] {
       try {
         end_the_thread();
       } catch (abi::__forced_unwind&) {
         throw;
       }
     }},
};

// The thread currently run: how its end comes, and the form that guards it.
End end = nullptr;
bool as_an_entry_point = false;

// Ends the thread inside the guard, with a frame of the caller's above it.
void ended_inside_the_guard() {
  NotesUnwinding above;
  if (as_an_entry_point)
    entry_point([] { end(); });
  else
    stays_out([] { end(); });
}

using Place = std::pair<const char*, std::function<void()>>;

// Where no handler is running: a frame can catch the end there, and rethrow it.
const Place kNoHandler{"no handler", [] { ended_inside_the_guard(); }};
const Place kInFlight{"a destructor run by an exception in flight", [] {
                        struct EndsTheThread {
                          ~EndsTheThread() { ended_inside_the_guard(); }
                        };
                        try {
                          EndsTheThread on_the_way;
                          throw std::runtime_error("in flight");
                        } catch (...) {
                        }
                      }};
// Inside another library's handlers, where a catch of the end ends the process whoever's it is.
const Place kInsideHandlers[] = {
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
};

class ThreadEnd : public testing::Test {
 protected:
  // Each death test re-runs this one test alone: a thread of another test would make a fork unsafe.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  void TearDown() override { GTEST_FLAG_SET(death_test_style, style_); }

  // The thread runs `place` with `how` the end comes, under each form: it must park for good, no frame
  // above the guard unwound.
  static void expect_parked(const Place& place, const std::pair<const char*, End>& how) {
    for (const bool entry : {false, true}) {
      SCOPED_TRACE(std::string(place.first) + ", " + how.first + (entry ? ", an entry point" : ", stays out"));
      end = how.second;
      as_an_entry_point = entry;
      EXPECT_EXIT(
          {
            ::alarm(kAlarm);  // a thread that neither parks nor ends fails the case
            pthread_t thread;
            auto body = +[](void* run) -> void* {
              (*static_cast<const std::function<void()>*>(run))();
              return nullptr;
            };
            if (::pthread_create(&thread, nullptr, body, const_cast<std::function<void()>*>(&place.second)) != 0)
              ::_exit(2);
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

 private:
  std::string style_ = GTEST_FLAG_GET(death_test_style);
};

TEST_F(ThreadEnd, AThreadEndedInsideParksThereWhateverExceptionIsBeingHandled) {
  for (const Place* place : {&kNoHandler, &kInFlight}) expect_parked(*place, kDirectly);
  for (const Place& place : kInsideHandlers) expect_parked(place, kDirectly);
}

TEST_F(ThreadEnd, AThreadEndThatAFrameInsidePassedOnParksThereToo) {
  for (const Place* place : {&kNoHandler, &kInFlight})
    for (const auto& how : kRethrown) expect_parked(*place, how);
}

// Runs `f` on a thread of its own: true once it has come back, false once it parked, or had not come back
// within a bound that no sound guard comes near. A guard that takes a return or a C++ exception for the
// thread's end so parks that thread, never the test's own, and the case fails naming it. What `f` uses
// must outlive a thread left behind: it is kept in `f`, which is never let go then.
bool comes_back(std::function<void()> f) {
  struct Run {
    std::function<void()> f;
    std::atomic<bool> done{false};
  };
  parked = false;  // a thread an earlier case left parked is not this one
  auto* run = new Run{std::move(f)};
  auto body = +[](void* arg) -> void* {
    auto* r = static_cast<Run*>(arg);
    r->f();
    r->done = true;
    return nullptr;
  };
  pthread_t thread;
  if (::pthread_create(&thread, nullptr, body, run) != 0) {
    delete run;
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (!run->done.load() && !parked.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  if (!run->done.load()) {
    ::pthread_detach(thread);
    return false;
  }
  ::pthread_join(thread, nullptr);
  delete run;
  return true;
}

TEST_F(ThreadEnd, ACppExceptionLeavingTheCodePassesOn) {
  struct Outcome {
    bool caught = false;
    bool entry_point_failed = false;
  };
  auto got = std::make_shared<Outcome>();
  ASSERT_TRUE(comes_back([got] {
    // To the caller, who may catch it.
    try {
      vorel::util::parking_on_thread_end<park>([]() -> int { throw std::runtime_error("a fault of the code's own"); });
    } catch (const std::runtime_error&) {
      got->caught = true;
    }
    // An entry point's own clauses take it.
    got->entry_point_failed = !entry_point([] { throw std::runtime_error("a fault of the code's own"); });
  })) << "a C++ exception was taken for the thread's end";
  EXPECT_TRUE(got->caught);
  EXPECT_TRUE(got->entry_point_failed);
  EXPECT_FALSE(parked.load());
  // Through the noexcept guard it ends the process, inside another library's handler as well: a breach of
  // the code's contract is never taken for the thread's end (which would hang the case until the alarm).
  // Optimised, the runtime may end it before the exception is caught, without naming it.
  constexpr char kTerminated[] = "terminate called";
  EXPECT_DEATH(
      {
        ::alarm(kAlarm);
        stays_out([] { throw std::runtime_error("breach"); });
      },
      kTerminated);
  EXPECT_DEATH(
      {
        ::alarm(kAlarm);
        try {
          throw 1;
        } catch (int) {
          stays_out([] { throw std::runtime_error("breach inside a handler"); });
        }
      },
      kTerminated);
}

TEST_F(ThreadEnd, ResultsComeBackAsTheCodeGivesThem) {
  struct Outcome {
    int value = 5;
    int moved_from = 0;
    bool same_reference = false;
    bool same_rvalue = false;
    std::string text;
    bool ran = false;
  };
  auto got = std::make_shared<Outcome>();
  ASSERT_TRUE(comes_back([got] {
    int& same = stays_out([&]() -> int& { return got->value; });
    got->same_reference = &same == &got->value;
    got->text = stays_out([] { return std::string(100, 'x'); });
    int&& rvalue = stays_out([&]() -> int&& { return std::move(got->moved_from); });
    got->same_rvalue = &rvalue == &got->moved_from;
    stays_out([&] { got->ran = true; });
  })) << "a return was taken for the thread's end";
  EXPECT_TRUE(got->same_reference);
  EXPECT_EQ(got->text, std::string(100, 'x'));
  EXPECT_TRUE(got->same_rvalue);
  EXPECT_TRUE(got->ran);
  EXPECT_FALSE(parked.load());
}

}  // namespace
