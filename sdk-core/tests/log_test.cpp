#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "util/base64.hpp"
#include "util/date.hpp"
#include "util/log_dispatcher.hpp"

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
  EXPECT_EQ(read_all(f.out), want);
  EXPECT_EQ(read_file(f.file("client.log.")), want);
}

TEST(LogDispatcher, FilesAreOwnerOnlyAndAppendedAcrossRestarts) {
  Fixture f;
  f.dispatcher.write(Level::Info, "client", "first");
  f.dispatcher.write(Level::Info, "notify", "push");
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

  EXPECT_EQ(read_file(f.dir / ("notify.log." + file_date(before))),
            "[" + format_time(before) + " INFO] late\n[" + format_time(before) + " INFO] stepped back\n");
  EXPECT_EQ(read_file(f.dir / ("notify.log." + file_date(after))), "[" + format_time(after) + " INFO] early\n");
}

TEST(LogDispatcher, AnUnwritableFileLosesOnlyItsOwnRecords) {
  Fixture f;
  // A directory where the client file would go makes that one destination fail.
  fs::create_directory(f.file("client.log."));
  f.dispatcher.write(Level::Warn, "client", "still elsewhere");
  const std::string time = format_time(f.now);
  EXPECT_EQ(read_all(f.out), "[" + time + " WARN] still elsewhere\n");
  EXPECT_EQ(read_file(f.file("program.log.")), base64_encode("[" + time + " WARN client] still elsewhere") + "\n");
}

TEST(LogDirectory, CreatedOwnerOnlyAndExistingOneAccepted) {
  const fs::path root = make_temp_dir();
  EXPECT_TRUE(create_log_directory(root / "a" / "log"));
  EXPECT_EQ(mode_of(root / "a"), 0700u);
  EXPECT_EQ(mode_of(root / "a" / "log"), 0700u);
  EXPECT_TRUE(create_log_directory(root / "a" / "log"));
  std::ofstream(root / "file") << "x";
  EXPECT_FALSE(create_log_directory(root / "file"));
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

  const std::string date = file_date(system_clock::now());
  const std::string client = read_file(work / "log" / ("client.log." + date));
  EXPECT_EQ(client.find("before setup"), std::string::npos);
  EXPECT_EQ(client.find("dropped"), std::string::npos);
  EXPECT_NE(client.find(" DEBUG] after setup\n"), std::string::npos);
  EXPECT_EQ(mode_of(work / "log" / ("client.log." + date)), 0600u);
  EXPECT_NE(read_file(work / "log" / ("notify.log." + date)).find(" INFO] pushed\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(other / "log" / ("notify.log." + date)));
}
