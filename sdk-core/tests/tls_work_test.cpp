// The exit's close of the work inside the TLS library, each case in a process of its own that really
// exits. What happens after the close is told by an exit handler registered before the close was armed,
// which therefore runs after it, and by a handler of the TLS library's own clean-up.
#include "util/tls_work.hpp"

#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/ssl/error.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "transport/closing_lines.hpp"
#include "util/address_sanitizer.hpp"
#include "util/base64.hpp"
#include "util/log.hpp"

namespace {

namespace fs = std::filesystem;
namespace tls_work = vorel::tls_work;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How a child tells what went wrong; 0 when all went as it should.
enum Fault {
  kFinishedAfterTheClose = 2,
  kLateThreadEntered = 3,
  kCloseTookTooLong = 4,
  kCleanupUnderTheWork = 5,
  kCleanupNotBeforeTheLastHandler = 6,
  kLineHeldOut = 7,
  kTextChanged = 8,
};

std::atomic<bool> exit_began{false};
std::atomic<bool> held{false};
std::atomic<bool> finished{false};
std::atomic<bool> late_entered{false};
std::atomic<bool> cleanup_ran{false};

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void wait_for(const std::atomic<bool>& flag) {
  while (!flag.load()) std::this_thread::sleep_for(1ms);
}

// Runs after the close: the held work must be over, the exiting thread still passes the mark (as a
// destructor run by a later handler does), and a thread that comes now stays out.
void after_the_close() {
  if (!finished.load()) ::_exit(kFinishedAfterTheClose);
  if (!cleanup_ran.load()) ::_exit(kCleanupNotBeforeTheLastHandler);
  {
    tls_work::Mark own;
    tls_work::Mark nested;
  }
  std::thread([] {
    tls_work::Mark mark;
    late_entered = true;
  }).detach();
  // Entering takes microseconds: this is far beyond it.
  std::this_thread::sleep_for(300ms);
  if (late_entered.load()) ::_exit(kLateThreadEntered);
}

TEST(TlsWorkDeathTest, TheExitWaitsForWorkInsideAndKeepsLaterWorkOut) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::alarm(30);  // a hang fails the case
        std::atexit(after_the_close);
        // The library is not set up yet: arming sets it up, so that its clean-up runs after the close.
        tls_work::arm_at_exit();
        OPENSSL_atexit([] {
          if (!finished.load()) ::_exit(kCleanupUnderTheWork);
          cleanup_ran = true;
        });
        std::atexit([] { exit_began = true; });
        std::thread([] {
          tls_work::Mark mark;
          unsigned char bytes[16];
          if (RAND_bytes(bytes, sizeof bytes) != 1) std::abort();
          held = true;
          wait_for(exit_began);
          // Long past the close, which is the very next handler; a nested mark still goes in.
          std::this_thread::sleep_for(150ms);
          { tls_work::Mark nested; }
          // Its state in the library goes with the work, as a line's thread lets go of it: a thread's end
          // would free it only as the clean-up runs.
          OPENSSL_thread_stop();
          finished = true;
        }).detach();
        wait_for(held);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// With nothing inside, the close adds nothing to the exit.
TEST(TlsWorkDeathTest, TheExitWithNothingInsideGoesOnAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static Clock::time_point began;
  EXPECT_EXIT(
      {
        std::atexit([] {
          if (Clock::now() - began > 300ms) ::_exit(kCloseTookTooLong);
        });
        { tls_work::Mark used_and_left; }
        std::atexit([] { began = Clock::now(); });
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Work that never ends holds the exit for the bound only, and the log says so, as it does other lines
// written at exit (the logger, set up after the close was armed, has gone synchronous by then).
TEST(TlsWorkDeathTest, WorkPastTheBoundIsLeftBehindAndLogged) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* given = std::getenv("VOREL_TLS_WORK_TEST_DIR");
  fs::path work = given ? fs::path(given) : fs::temp_directory_path() / ("tls_work_test." + std::to_string(::getpid()));
  fs::create_directories(work);
  ::setenv("VOREL_TLS_WORK_TEST_DIR", work.c_str(), 1);
  static Clock::time_point began;
  EXPECT_EXIT(
      {
        ::alarm(30);
        std::atexit([] {
          const auto took = Clock::now() - began;
          if (took < tls_work::kExitBound - 100ms || took > tls_work::kExitBound + 2s) ::_exit(kCloseTookTooLong);
        });
        fs::current_path(work);
        if (!std::freopen((work / "out").c_str(), "w", stdout)) std::abort();
        tls_work::arm_at_exit();
        if (!vorel::log::setup_logger(vorel::log::Level::Debug)) std::abort();
        std::atexit([] { began = Clock::now(); });
        std::thread([] {
          tls_work::Mark mark;
          held = true;
          for (;;) ::pause();
        }).detach();
        wait_for(held);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // Standard output has the line as the program's file has it, Base64 there and with its target.
  std::string said;
  std::istringstream out(read_file(work / "out"));
  for (std::string line; std::getline(out, line);)
    if (line.find("1 thread(s) still inside the TLS library at exit after 1000 ms") != std::string::npos) said = line;
  ASSERT_FALSE(said.empty()) << read_file(work / "out");
  std::string program;
  for (const auto& entry : fs::directory_iterator(work / "log"))
    if (entry.path().filename().string().starts_with("program.log.")) program += read_file(entry.path());
  said.replace(said.find(" WARN]"), 6, " WARN sdk_core::util::tls_work]");
  EXPECT_NE(program.find(vorel::base64_encode(said) + "\n"), std::string::npos) << said;
  ::unsetenv("VOREL_TLS_WORK_TEST_DIR");
  fs::remove_all(work);
}

// The text of a TLS library's error is read from the tables its clean-up frees: a thread that asks for
// it after the close stays out, while the exiting thread still gets the same text.
TEST(TlsWorkDeathTest, ATlsErrorsTextIsMadeInsideAMark) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::alarm(30);
        const boost::system::error_code ec(static_cast<int>(ERR_PACK(ERR_LIB_SSL, 0, SSL_R_CERTIFICATE_VERIFY_FAILED)),
                                           boost::asio::error::get_ssl_category());
        const std::string before = ec.message();
        tls_work::close_and_wait(0ms);
        if (tls_work::error_text(ec) != before) ::_exit(kTextChanged);
        std::thread([ec] {
          (void)tls_work::error_text(ec);
          late_entered = true;
        }).detach();
        std::this_thread::sleep_for(300ms);
        ::_exit(late_entered.load() ? kLateThreadEntered : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

std::atomic<bool> line_let_go{false};

}  // namespace

// A line writes its close through the TLS library while the exit waits for it: that wait comes before
// the close of the marks, however the two were armed.
TEST(TlsWorkDeathTest, TheLinesWaitComesBeforeTheCloseOfTheMarks) {
  namespace closing_lines = vorel::transport::closing_lines;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::alarm(30);
        std::atexit([] {
          if (!line_let_go.load()) ::_exit(kLineHeldOut);
        });
        // Arms the close of the marks too.
        closing_lines::arm_at_exit();
        const auto key = closing_lines::new_key();
        closing_lines::add(key, closing_lines::Clock::now());
        std::atexit([] { exit_began = true; });
        std::thread([key] {
          wait_for(exit_began);
          { tls_work::Mark close_written; }
          line_let_go = true;
          closing_lines::remove(key);
        }).detach();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// A child forked while a thread of its parent is inside a mark has nobody inside: its exit does not wait.
TEST(TlsWork, AForkedChildHasNobodyInside) {
#ifdef VOREL_ADDRESS_SANITIZER
  GTEST_SKIP() << "a forked child can hang in the address sanitizer's allocator";
#endif
  std::atomic<bool> inside{false};
  std::atomic<bool> forked{false};
  std::thread worker([&] {
    tls_work::Mark mark;
    inside = true;
    wait_for(forked);
  });
  wait_for(inside);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::alarm(10);
    const auto began = Clock::now();
    tls_work::close_and_wait(5s);
    // The fault waits all five seconds.
    ::_exit(Clock::now() - began < 1s ? 0 : 1);
  }
  forked = true;
  worker.join();
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}
