#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "util/base64.hpp"
#include "util/date.hpp"
#include "util/log_dispatcher.hpp"
#include "util/mask.hpp"

using namespace vorel;
using namespace vorel::log;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

fs::path make_temp_dir() {
  std::string tmpl = (fs::temp_directory_path() / "vorel_log_XXXXXX").string();
  char* made = ::mkdtemp(tmpl.data());
  EXPECT_NE(made, nullptr);
  return fs::path(tmpl);
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string read_all(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
  return out;
}

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

// Sends standard error to a file of its own until take() or the end of the scope.
class StderrCapture {
 public:
  StderrCapture() : file_(std::tmpfile()), saved_(::dup(STDERR_FILENO)) {
    std::fflush(stderr);
    ::dup2(::fileno(file_), STDERR_FILENO);
  }
  ~StderrCapture() {
    restore();
    std::fclose(file_);
  }
  std::string take() {
    restore();
    return read_all(file_);
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_;
};

// Pins the local zone for one test and puts the old one back.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~ZoneGuard() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

std::string dashed(Date d) {
  auto s = compact_date(d);
  return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
}

struct Fixture {
  fs::path dir = make_temp_dir();
  std::FILE* out = std::tmpfile();
  system_clock::time_point now = system_clock::now();
  Dispatcher dispatcher{dir, Level::Debug, [this] { return now; }, out};
  ~Fixture() {
    dispatcher.go_synchronous();  // the writer ends before its destinations go
    std::fclose(out);
    fs::remove_all(dir);
  }
  fs::path file(const char* prefix) const { return dir / (std::string(prefix) + file_date(now)); }
};

}  // namespace

TEST(LogTime, FractionHasTheFewestExactDigitsAndTheZoneOffset) {
  ZoneGuard zone("UTC-8");  // POSIX spelling of eight hours east of UTC
  const Date day{floor<days>(system_clock::now() + hours{8})};
  const auto local_930 = sys_days(day) - hours{8} + hours{9} + minutes{30} + seconds{1};
  struct Case {
    nanoseconds fraction;
    const char* text;
  };
  const Case cases[] = {
      {nanoseconds{0}, ""},
      {milliseconds{123}, ".123"},
      {milliseconds{5}, ".005"},
      {microseconds{123456}, ".123456"},
      {microseconds{1000001}, ".000001"},  // a whole second more, carried into the seconds field
      {nanoseconds{123456700}, ".123456700"},
      {nanoseconds{1}, ".000000001"},
  };
  for (const auto& c : cases) {
    const auto since_epoch = duration_cast<system_clock::duration>(local_930.time_since_epoch() + c.fraction);
    const auto tp = system_clock::time_point(since_epoch);
    const std::string seconds_field = c.fraction >= seconds{1} ? "02" : "01";
    EXPECT_EQ(format_time(tp), dashed(day) + " 09:30:" + seconds_field + c.text + " +08:00");
  }
  EXPECT_EQ(file_date(local_930), compact_date(day));
}

TEST(LogTime, ZonesWestOfUtcHaveANegativeOffset) {
  ZoneGuard zone("<-0330>3:30");
  const auto now = system_clock::now();
  const std::string text = format_time(now);
  EXPECT_EQ(text.substr(text.size() - 7), " -03:30");
  const Date local_day{floor<days>(now - hours{3} - minutes{30})};
  EXPECT_EQ(file_date(now), compact_date(local_day));
}

TEST(LogDispatcher, RoutesByTargetWithEachDestinationsLineFormat) {
  struct Case {
    const char* target;
    bool program, client, notify;
  };
  const Case cases[] = {
      {"client", true, true, false},
      {"notify", false, false, true},
      {"sdk_core::vorel::ws_connector", true, false, false},
      {"clients", true, false, false},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.dispatcher.write(Level::Info, c.target, "hello 世界");
    f.dispatcher.flush();
    const std::string time = format_time(f.now);
    const std::string plain = "[" + time + " INFO] hello 世界\n";
    EXPECT_EQ(read_all(f.out), plain) << c.target;
    EXPECT_EQ(fs::exists(f.file("program.log.")), c.program) << c.target;
    EXPECT_EQ(fs::exists(f.file("client.log.")), c.client) << c.target;
    EXPECT_EQ(fs::exists(f.file("notify.log.")), c.notify) << c.target;
    if (c.program) {
      EXPECT_EQ(read_file(f.file("program.log.")),
                base64_encode("[" + time + " INFO " + c.target + "] hello 世界") + "\n");
    }
    if (c.client) {
      EXPECT_EQ(read_file(f.file("client.log.")), plain);
    }
    if (c.notify) {
      EXPECT_EQ(read_file(f.file("notify.log.")), plain);
    }
  }
}

TEST(LogDispatcher, LevelsBelowTheBaseAreDropped) {
  Fixture f;
  f.dispatcher.write(Level::Trace, "client", "never");
  f.dispatcher.flush();
  EXPECT_EQ(read_all(f.out), "");
  EXPECT_FALSE(fs::exists(f.file("program.log.")));
  EXPECT_FALSE(fs::exists(f.file("client.log.")));

  const std::pair<Level, const char*> levels[] = {
      {Level::Debug, "DEBUG"}, {Level::Info, "INFO"}, {Level::Warn, "WARN"}, {Level::Error, "ERROR"}};
  std::string want;
  for (const auto& [level, name] : levels) {
    f.dispatcher.write(level, "client", "m");
    want += "[" + format_time(f.now) + " " + name + "] m\n";
  }
  f.dispatcher.flush();
  EXPECT_EQ(read_all(f.out), want);
  EXPECT_EQ(read_file(f.file("client.log.")), want);
}

TEST(LogDispatcher, FilesAreOwnerOnlyAndAppendedAcrossRestarts) {
  Fixture f;
  f.dispatcher.write(Level::Info, "client", "first");
  f.dispatcher.write(Level::Info, "notify", "push");
  f.dispatcher.flush();
  EXPECT_EQ(mode_of(f.file("program.log.")), 0600u);
  EXPECT_EQ(mode_of(f.file("client.log.")), 0600u);
  EXPECT_EQ(mode_of(f.file("notify.log.")), 0600u);
  {
    // A second process on the same day appends to the day's files.
    Dispatcher again(
        f.dir, Level::Debug, [&] { return f.now; }, nullptr);
    again.write(Level::Info, "client", "second");
  }
  const std::string time = format_time(f.now);
  EXPECT_EQ(read_file(f.file("client.log.")), "[" + time + " INFO] first\n[" + time + " INFO] second\n");
}

TEST(LogDispatcher, RecordsOnBothSidesOfLocalMidnightGoToTheirOwnDates) {
  Fixture f;
  std::tm tm = local_tm(system_clock::to_time_t(f.now));
  tm.tm_hour = 23;
  tm.tm_min = 59;
  tm.tm_sec = 59;
  tm.tm_isdst = -1;
  const auto before = system_clock::from_time_t(std::mktime(&tm)) + milliseconds{500};
  const auto after = before + seconds{1};
  ASSERT_NE(file_date(before), file_date(after));

  f.now = before;
  f.dispatcher.write(Level::Info, "notify", "late");
  f.now = after;
  f.dispatcher.write(Level::Info, "notify", "early");
  f.now = before;  // a clock step back reopens the earlier day's file
  f.dispatcher.write(Level::Info, "notify", "stepped back");
  f.dispatcher.flush();

  EXPECT_EQ(read_file(f.dir / ("notify.log." + file_date(before))),
            "[" + format_time(before) + " INFO] late\n[" + format_time(before) + " INFO] stepped back\n");
  EXPECT_EQ(read_file(f.dir / ("notify.log." + file_date(after))), "[" + format_time(after) + " INFO] early\n");
}

TEST(LogDispatcher, RecordsOfOneSecondAndTheNextEachKeepTheirOwnTime) {
  ZoneGuard zone("UTC-8");
  Fixture f;
  const Date day{floor<days>(system_clock::now() + hours{8})};
  const auto local_930 = sys_days(day) - hours{8} + hours{9} + minutes{30};
  struct Case {
    nanoseconds at;
    const char* time;
  };
  // The writer breaks a second down once for all its records; each keeps its fraction, and a clock
  // that steps back to an earlier second gets that second's text again.
  const Case cases[] = {
      {milliseconds{250}, "09:30:00.250"},
      {microseconds{250001}, "09:30:00.250001"},
      {seconds{1}, "09:30:01"},
      {nanoseconds{1999999999}, "09:30:01.999999999"},
      {milliseconds{5}, "09:30:00.005"},
      {hours{1}, "10:30:00"},
  };
  std::string want;
  for (const auto& c : cases) {
    f.now = system_clock::time_point(duration_cast<system_clock::duration>(local_930.time_since_epoch() + c.at));
    f.dispatcher.write(Level::Info, "notify", c.time);
    want += "[" + dashed(day) + " " + c.time + " +08:00 INFO] " + c.time + "\n";
  }
  f.dispatcher.flush();
  EXPECT_EQ(read_file(f.dir / ("notify.log." + compact_date(day))), want);
  EXPECT_EQ(read_all(f.out), want);
}

TEST(LogDispatcher, AnUnwritableFileLosesOnlyItsOwnRecords) {
  enum class Stands { Directory, Link, Fifo };
  struct Case {
    const char* name;
    Stands stands;                   // what stands where the client file would go
    bool link_target_exists = false;  // the file a link names
    bool fifo_read = false;           // someone reads the FIFO
  };
  const Case cases[] = {
      {"a directory", Stands::Directory},
      {"a link to another file", Stands::Link, true},
      {"a link to a missing file", Stands::Link, false},
      {"a FIFO nobody reads", Stands::Fifo},
      {"a FIFO somebody reads", Stands::Fifo, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    const fs::path elsewhere = make_temp_dir();
    const fs::path target = elsewhere / "victim";
    if (c.link_target_exists) std::ofstream(target) << "kept\n";
    int reader = -1;
    switch (c.stands) {
      case Stands::Directory: fs::create_directory(f.file("client.log.")); break;
      case Stands::Link: fs::create_symlink(target, f.file("client.log.")); break;
      case Stands::Fifo:
        ASSERT_EQ(::mkfifo(f.file("client.log.").c_str(), 0600), 0);
        if (c.fifo_read) reader = ::open(f.file("client.log.").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        break;
    }
    StderrCapture err;
    f.dispatcher.write(Level::Warn, "client", "still elsewhere");
    f.dispatcher.write(Level::Warn, "client", "told once");
    // An open that waits for a reader holds the writer for ever: a reader then lets it go, so that the
    // test fails rather than hangs.
    auto flushed = std::async(std::launch::async, [&] { f.dispatcher.flush(); });
    if (flushed.wait_for(seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the writer is stuck";
      if (reader < 0) reader = ::open(f.file("client.log.").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    flushed.get();
    const std::string said = err.take();
    if (reader >= 0) {
      char buf[256];
      EXPECT_LE(::read(reader, buf, sizeof buf), 0) << "the FIFO was written";
      ::close(reader);
    }
    const std::string time = format_time(f.now);
    EXPECT_EQ(read_all(f.out), "[" + time + " WARN] still elsewhere\n[" + time + " WARN] told once\n");
    EXPECT_EQ(read_file(f.file("program.log.")), base64_encode("[" + time + " WARN client] still elsewhere") + "\n" +
                                                     base64_encode("[" + time + " WARN client] told once") + "\n");
    const std::string line = "cannot open log file " + f.file("client.log.").string() + ": ";
    EXPECT_EQ(said.rfind(line, 0), 0u) << said;
    EXPECT_EQ(said.find(line, 1), std::string::npos) << said;
    if (c.link_target_exists) {
      EXPECT_EQ(read_file(target), "kept\n");
    } else {
      EXPECT_FALSE(fs::exists(target));
    }
    EXPECT_EQ(c.stands == Stands::Link, fs::is_symlink(f.file("client.log.")));
    fs::remove_all(elsewhere);
  }
}

TEST(LogDispatcher, AMaskedRecordReachesNoDestinationInTheClear) {
  Fixture f;
  const std::string text = R"({"_oprn":"AthMFAAUTHN"}{"auin":"s3cret","pass":"p4ss","ptid":"A1"})";
  f.dispatcher.write_masked(Level::Debug, "client", "[method call] = ", text);
  f.dispatcher.flush();
  const std::string message = "[method call] = " + mask_secrets(text);
  const std::string time = format_time(f.now);
  EXPECT_EQ(read_all(f.out), "[" + time + " DEBUG] " + message + "\n");
  EXPECT_EQ(read_file(f.file("client.log.")), "[" + time + " DEBUG] " + message + "\n");
  EXPECT_EQ(read_file(f.file("program.log.")), base64_encode("[" + time + " DEBUG client] " + message) + "\n");
  EXPECT_EQ(message.find("s3cret"), std::string::npos);
  EXPECT_EQ(message.find("p4ss"), std::string::npos);
}

namespace {

// Stands in for standard output: keeps each write it is given, and can hold the writer inside one.
class HeldOutput {
 public:
  HeldOutput() {
    cookie_io_functions_t io{nullptr, &HeldOutput::write_fn, nullptr, nullptr};
    file_ = ::fopencookie(this, "w", io);
    std::setvbuf(file_, nullptr, _IOFBF, std::size_t{1} << 22);  // a batch reaches us in one write
  }
  ~HeldOutput() { std::fclose(file_); }
  std::FILE* file() const { return file_; }

  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    cv_.notify_all();
  }
  // Waits until the writer sits inside a held write.
  bool wait_holding() {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, seconds{10}, [&] { return holding_; });
  }
  std::vector<std::string> writes() {
    std::lock_guard lock(mutex_);
    return writes_;
  }

 private:
  static ssize_t write_fn(void* cookie, const char* data, std::size_t size) {
    auto* self = static_cast<HeldOutput*>(cookie);
    std::unique_lock lock(self->mutex_);
    self->writes_.emplace_back(data, size);
    self->holding_ = self->held_;
    self->cv_.notify_all();
    self->cv_.wait(lock, [&] { return !self->held_; });
    self->holding_ = false;
    return static_cast<ssize_t>(size);
  }

  std::FILE* file_ = nullptr;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool held_ = false;
  bool holding_ = false;
  std::vector<std::string> writes_;
};

std::string numbered_lines(system_clock::time_point now, int from, int to, const std::string& pad = "") {
  std::string out;
  for (int i = from; i < to; ++i) out += "[" + format_time(now) + " INFO] " + std::to_string(i) + pad + "\n";
  return out;
}

// A dispatcher writing to a HeldOutput, whose writer can be held inside its write of a first record.
struct HeldRig {
  explicit HeldRig(std::size_t queue_bound = Dispatcher::kDefaultQueueBound)
      : d(dir, Level::Debug, [this] { return now; }, out.file(), true, queue_bound) {}
  ~HeldRig() {
    d.go_synchronous();
    fs::remove_all(dir);
  }
  // Record "0" + `pad`, with the writer held inside its write.
  bool hold_first(const std::string& pad = "") {
    out.hold();
    d.write(Level::Info, "client", "0" + pad);
    return out.wait_holding();
  }

  const fs::path dir = make_temp_dir();
  const system_clock::time_point now = system_clock::now();
  HeldOutput out;
  Dispatcher d;
};

}  // namespace

// Records that arrive while the writer is busy are written together: one write per destination for
// the whole batch, in the order of the calls.
TEST(LogDispatcher, RecordsQueuedWhileTheWriterIsBusyGoOutAsOneBatch) {
  HeldRig rig;
  auto& [dir, now, out, d] = rig;
  ASSERT_TRUE(rig.hold_first());
  for (int i = 1; i < 100; ++i) d.write(Level::Info, "client", std::to_string(i));
  out.release();
  d.flush();
  const auto writes = out.writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0], numbered_lines(now, 0, 1));
  EXPECT_EQ(writes[1], numbered_lines(now, 1, 100));
  EXPECT_EQ(read_file(dir / ("client.log." + file_date(now))), numbered_lines(now, 0, 100));
}

// A writer that falls behind makes its callers wait: the queue never holds more than the bound, and
// no record is dropped.
TEST(LogDispatcher, ACallerWaitsForTheWriterBeyondTheQueueBound) {
  const std::string pad(1000, '.');
  // Room for two of these records, not three.
  HeldRig rig(2 * (pad.size() + 200));
  auto& [dir, now, out, d] = rig;
  ASSERT_TRUE(rig.hold_first(pad));
  std::atomic<int> written{1};
  // Through the rig: not every compiler lets a lambda capture a structured binding.
  std::thread caller([&rig, &written, &pad] {
    for (int i = 1; i < 10; ++i, ++written) rig.d.write(Level::Info, "client", std::to_string(i) + pad);
  });
  while (written < 3) std::this_thread::yield();
  out.release();
  caller.join();
  d.flush();
  const auto writes = out.writes();
  std::string all;
  for (const auto& w : writes) {
    EXPECT_LE(std::count(w.begin(), w.end(), '\n'), 2) << "a batch beyond the bound";
    all += w;
  }
  EXPECT_EQ(all, numbered_lines(now, 0, 10, pad));
}

// Callers on several threads, a queue bound small enough to make them wait, and a dispatcher that ends
// with records still queued: every record is written once, each thread's in its own order.
TEST(LogDispatcher, NoRecordIsLostOrReorderedWhateverTheQueueBound) {
  for (std::size_t bound : {std::size_t{256}, Dispatcher::kDefaultQueueBound}) {
    const fs::path dir = make_temp_dir();
    std::FILE* out = std::tmpfile();
    const auto now = system_clock::now();
    constexpr int kThreads = 4, kEach = 1000;
    {
      Dispatcher d(
          dir, Level::Debug, [&] { return now; }, out, true, bound);
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
          for (int i = 0; i < kEach; ++i) d.write(Level::Info, "client", std::to_string(t) + " " + std::to_string(i));
        });
      for (auto& th : threads) th.join();
    }  // no flush: the end of the dispatcher writes what is queued
    for (const std::string& text : {read_all(out), read_file(dir / ("client.log." + file_date(now)))}) {
      std::istringstream lines(text);
      std::vector<int> next(kThreads, 0);
      int count = 0;
      for (std::string line; std::getline(lines, line); ++count) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str() + line.find("] ") + 2, "%d %d", &t, &i), 2) << line;
        ASSERT_EQ(i, next[t]++) << "thread " << t << ", bound " << bound;
      }
      EXPECT_EQ(count, kThreads * kEach) << "bound " << bound;
    }
    std::fclose(out);
    fs::remove_all(dir);
  }
}

// A fork while the writer is inside a write does not wait for it; the writer's batch and the records
// after the fork are still written once each.
TEST(LogDispatcher, AForkNeverWaitsForAWriterInTheMiddleOfAWrite) {
  HeldRig rig;
  auto& [dir, now, out, d] = rig;
  ASSERT_TRUE(rig.hold_first());
  auto prepared = std::async(std::launch::async, [&rig] { rig.d.before_fork(); });
  const bool waited = prepared.wait_for(seconds(20)) != std::future_status::ready;
  EXPECT_FALSE(waited) << "the fork waited for the writer";
  out.release();
  prepared.get();
  d.after_fork_in_parent();
  d.write(Level::Info, "client", "1");
  d.flush();
  // Between batches the fork holds the writer back for its moment, and lets it go after.
  d.before_fork();
  d.after_fork_in_parent();
  d.write(Level::Info, "client", "2");
  d.flush();
  std::string all;
  for (const auto& w : out.writes()) all += w;
  EXPECT_EQ(all, numbered_lines(now, 0, 3));
}

// At the end of the process: what is queued is written, and a record that comes later (from a thread
// still running) is written before its call returns.
TEST(LogDispatcher, AfterGoingSynchronousEveryRecordIsWrittenByItsCall) {
  Fixture f;
  f.dispatcher.write(Level::Info, "client", "0");
  f.dispatcher.write(Level::Info, "client", "1");
  f.dispatcher.go_synchronous();
  EXPECT_EQ(read_all(f.out), numbered_lines(f.now, 0, 2));
  f.dispatcher.write(Level::Info, "client", "2");
  EXPECT_EQ(read_all(f.out), numbered_lines(f.now, 0, 3));
  EXPECT_EQ(read_file(f.file("client.log.")), numbered_lines(f.now, 0, 3));
}

TEST(LogDirectory, CreatedOwnerOnlyAndExistingOneAccepted) {
  const fs::path root = make_temp_dir();
  EXPECT_TRUE(create_log_directory(root / "a" / "log"));
  EXPECT_EQ(mode_of(root / "a"), 0700u);
  EXPECT_EQ(mode_of(root / "a" / "log"), 0700u);
  EXPECT_TRUE(create_log_directory(root / "a" / "log"));
  std::ofstream(root / "file") << "x";
  EXPECT_FALSE(create_log_directory(root / "file"));
  // A folder that is already there keeps the mode its owner gave it.
  fs::create_directory(root / "shared");
  ::chmod((root / "shared").c_str(), 0755);
  EXPECT_TRUE(create_log_directory(root / "shared" / "log"));
  EXPECT_EQ(mode_of(root / "shared"), 0755u);
  EXPECT_EQ(mode_of(root / "shared" / "log"), 0700u);
  fs::remove_all(root);
}

// The process-wide facility; the only test that installs it.
TEST(LogSetup, NothingIsWrittenBeforeSetupAndTheFirstSetupStays) {
  // The logger is installed once per process; a repeated run has nothing left to check.
  static bool installed = false;
  if (installed) GTEST_SKIP();
  installed = true;
  const fs::path old_cwd = fs::current_path();
  const fs::path work = make_temp_dir();
  fs::current_path(work);

  log::info(kClient, "before setup");
  EXPECT_FALSE(fs::exists(work / "log"));

  ASSERT_TRUE(setup_logger(Level::Debug));
  EXPECT_EQ(mode_of(work / "log"), 0700u);
  log::trace(kClient, "dropped");
  log::debug(kClient, "after setup");

  // A second session elsewhere finds the logger installed; records still go to the first folder.
  const fs::path other = make_temp_dir();
  fs::current_path(other);
  EXPECT_FALSE(setup_logger(Level::Debug));
  log::info(kNotify, "pushed");
  fs::current_path(old_cwd);
  log::flush();

  const std::string date = file_date(system_clock::now());
  const std::string client = read_file(work / "log" / ("client.log." + date));
  EXPECT_EQ(client.find("before setup"), std::string::npos);
  EXPECT_EQ(client.find("dropped"), std::string::npos);
  EXPECT_NE(client.find(" DEBUG] after setup\n"), std::string::npos);
  EXPECT_EQ(mode_of(work / "log" / ("client.log." + date)), 0600u);
  EXPECT_NE(read_file(work / "log" / ("notify.log." + date)).find(" INFO] pushed\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(other / "log" / ("notify.log." + date)));
}

// The process ends right after its last records, while the writer still gathers them: the exit writes
// them, in order, to the files and standard output.
TEST(LogSetupDeathTest, RecordsStillQueuedAtExitAreWritten) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, with no logger installed yet
  // The fresh process runs this test again from the start: it finds the folder in its environment.
  const char* given = std::getenv("VOREL_LOG_EXIT_TEST_DIR");
  const fs::path work = given ? fs::path(given) : make_temp_dir();
  ::setenv("VOREL_LOG_EXIT_TEST_DIR", work.c_str(), 1);
  EXPECT_EXIT(
      {
        fs::current_path(work);
        if (!std::freopen((work / "out").c_str(), "w", stdout)) std::abort();
        if (!setup_logger(Level::Debug)) std::abort();
        for (int i = 0; i < 1000; ++i) log::info(kClient, std::to_string(i));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  std::string want;
  for (int i = 0; i < 1000; ++i) want += std::to_string(i) + "\n";
  const std::string date = file_date(system_clock::now());
  for (const fs::path& p : {work / "out", work / "log" / ("client.log." + date)}) {
    std::istringstream lines(read_file(p));
    std::string messages;
    for (std::string line; std::getline(lines, line);) messages += line.substr(line.find("] ") + 2) + "\n";
    EXPECT_EQ(messages, want) << p;
  }
  ::unsetenv("VOREL_LOG_EXIT_TEST_DIR");
  fs::remove_all(work);
}

// The log writer stuck in I/O holds up neither a fork nor the exit: a FIFO stands where the program
// file would go (refused on standard error, the other files written) and standard output is a pipe
// nobody reads. An alarm turns a hang into a failure.
TEST(LogSetupDeathTest, AWriterStuckInIoHoldsUpNeitherForkNorExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* given = std::getenv("VOREL_LOG_STUCK_TEST_DIR");
  const fs::path work = given ? fs::path(given) : make_temp_dir();
  ::setenv("VOREL_LOG_STUCK_TEST_DIR", work.c_str(), 1);
  const std::string date = file_date(system_clock::now());
  EXPECT_EXIT(
      {
        ::alarm(60);
        fs::current_path(work);
        if (!create_log_directory(work / "log")) std::abort();
        if (::mkfifo((work / "log" / ("program.log." + date)).c_str(), 0600) != 0) std::abort();
        int fds[2];
        if (::pipe(fds) != 0 || !std::freopen("/dev/null", "w", stdout) || ::dup2(fds[1], STDOUT_FILENO) < 0)
          std::abort();
        if (!setup_logger(Level::Debug)) std::abort();
        // Far more than the pipe takes: the writer ends up stuck writing standard output.
        const std::string pad(1000, '.');
        for (int i = 0; i < 1000; ++i) log::info(kClient, std::to_string(i) + pad);
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(0);
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || status != 0) std::abort();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "cannot open log file .*program\\.log\\.[0-9]+: ");
  const std::string client = read_file(work / "log" / ("client.log." + date));
  EXPECT_NE(client.find("] 0."), std::string::npos);
  ::unsetenv("VOREL_LOG_STUCK_TEST_DIR");
  fs::remove_all(work);
}
