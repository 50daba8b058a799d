#include "util/log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "util/base64.hpp"
#include "util/date.hpp"
#include "util/log_dispatcher.hpp"

namespace vorel::log {
namespace {

using namespace std::chrono;

std::string two(int v) {
  char buf[3] = {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10), 0};
  return buf;
}

std::string digits(long long v, int width) {
  std::string s = std::to_string(v);
  return std::string(s.size() < static_cast<std::size_t>(width) ? width - s.size() : 0, '0') + s;
}

// Seconds east of UTC of the local zone at `t`, from the broken-down local time.
long long utc_offset(std::time_t t, const std::tm& tm) {
  auto civil = sys_days(year_month_day{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                                       day{static_cast<unsigned>(tm.tm_mday)}}) +
               hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
  return civil.time_since_epoch().count() - static_cast<long long>(t);
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Leaked on purpose: detached threads may still log while the process exits.
std::atomic<Dispatcher*> g_dispatcher{nullptr};
std::mutex g_setup_mutex;

}  // namespace

const char* level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "INFO";
}

std::string format_time(system_clock::time_point tp) {
  auto secs = floor<seconds>(tp);
  long long nanos = duration_cast<nanoseconds>(tp - secs).count();
  std::time_t t = system_clock::to_time_t(secs);
  std::tm tm = local_tm(t);
  std::string out = digits(tm.tm_year + 1900, 4) + "-" + two(tm.tm_mon + 1) + "-" + two(tm.tm_mday) + " " +
                    two(tm.tm_hour) + ":" + two(tm.tm_min) + ":" + two(tm.tm_sec);
  if (nanos != 0) {
    if (nanos % 1'000'000 == 0) {
      out += "." + digits(nanos / 1'000'000, 3);
    } else if (nanos % 1'000 == 0) {
      out += "." + digits(nanos / 1'000, 6);
    } else {
      out += "." + digits(nanos, 9);
    }
  }
  long long offset = utc_offset(t, tm);
  out += offset < 0 ? " -" : " +";
  long long minutes_east = (offset < 0 ? -offset : offset) / 60;
  out += two(static_cast<int>(minutes_east / 60)) + ":" + two(static_cast<int>(minutes_east % 60));
  return out;
}

std::string file_date(system_clock::time_point tp) {
  std::tm tm = local_tm(system_clock::to_time_t(floor<seconds>(tp)));
  return digits(tm.tm_year + 1900, 4) + two(tm.tm_mon + 1) + two(tm.tm_mday);
}

bool create_log_directory(const std::filesystem::path& dir) {
  std::filesystem::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  std::error_code ec;
  return std::filesystem::is_directory(dir, ec);
}

Dispatcher::DatedFile::DatedFile(std::filesystem::path dir, std::string prefix)
    : dir_(std::move(dir)), prefix_(std::move(prefix)) {}

Dispatcher::DatedFile::~DatedFile() {
  if (fd_ >= 0) ::close(fd_);
}

void Dispatcher::DatedFile::write(const std::string& date, std::string_view line) {
  std::lock_guard lock(mutex_);
  if (fd_ < 0 || date != date_) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    date_.clear();
    auto path = dir_ / (prefix_ + date);
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      // Told once per day on standard error; the other destinations go on.
      if (failed_date_ != date) {
        failed_date_ = date;
        std::fprintf(stderr, "cannot open log file %s: %s\n", path.c_str(), std::strerror(errno));
      }
      return;
    }
    fd_ = fd;
    date_ = date;
  }
  write_all(fd_, line);
}

Dispatcher::Dispatcher(std::filesystem::path dir, Level base, Clock clock, std::FILE* out)
    : base_(base),
      clock_(std::move(clock)),
      out_(out),
      program_(dir, "program.log."),
      client_(dir, "client.log."),
      notify_(dir, "notify.log.") {}

void Dispatcher::write(Level level, std::string_view target, std::string_view message) {
  if (level < base_) return;
  const auto now = clock_();
  const std::string time = format_time(now);
  const std::string date = file_date(now);
  const std::string head = "[" + time + " " + level_name(level);
  std::string plain = head + "] ";
  plain.append(message);
  plain += '\n';

  if (target != kNotify) {
    std::string line = head + " ";
    line.append(target);
    line += "] ";
    line.append(message);
    program_.write(date, base64_encode(line) + "\n");
  }
  if (target == kClient) client_.write(date, plain);
  if (target == kNotify) notify_.write(date, plain);
  if (out_) {
    std::lock_guard lock(out_mutex_);
    std::fwrite(plain.data(), 1, plain.size(), out_);
    std::fflush(out_);
  }
}

bool setup_logger(Level base) {
  try {
    std::lock_guard lock(g_setup_mutex);
    const std::filesystem::path dir = "./log";
    if (!create_log_directory(dir)) return false;
    if (g_dispatcher.load(std::memory_order_acquire)) return false;
    std::error_code ec;
    auto absolute = std::filesystem::absolute(dir, ec);
    if (ec) return false;
    g_dispatcher.store(new Dispatcher(
                           absolute, base, [] { return system_clock::now(); }, stdout),
                       std::memory_order_release);
    return true;
  } catch (...) {
    return false;
  }
}

void write(Level level, std::string_view target, std::string_view message) {
  Dispatcher* d = g_dispatcher.load(std::memory_order_acquire);
  if (!d) return;
  try {
    d->write(level, target, message);
  } catch (...) {
    // Logging is best effort; memory exhaustion here must not end the caller's operation.
  }
}

}  // namespace vorel::log
