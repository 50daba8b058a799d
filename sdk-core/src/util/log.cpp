#include "util/log.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "util/base64.hpp"
#include "util/date.hpp"
#include "util/log_dispatcher.hpp"
#include "util/mask.hpp"

namespace vorel::log {
namespace {

using namespace std::chrono;

void append_digits(std::string& out, long long v, int width) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  const auto n = static_cast<int>(end - buf);
  if (n < width) out.append(static_cast<std::size_t>(width - n), '0');
  out.append(buf, end);
}

void append_two(std::string& out, int v) {
  out += static_cast<char>('0' + v / 10 % 10);
  out += static_cast<char>('0' + v % 10);
}

// Seconds east of UTC of the local zone at `t`, from the broken-down local time.
long long utc_offset(std::time_t t, const std::tm& tm) {
  auto civil = sys_days(year_month_day{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                                       day{static_cast<unsigned>(tm.tm_mday)}}) +
               hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
  return civil.time_since_epoch().count() - static_cast<long long>(t);
}

// ".mmm", ".uuuuuu" or ".nnnnnnnnn", the fewest digits that hold the fraction exactly; nothing for 0.
void append_fraction(std::string& out, long long nanos) {
  if (nanos == 0) return;
  out += '.';
  if (nanos % 1'000'000 == 0) {
    append_digits(out, nanos / 1'000'000, 3);
  } else if (nanos % 1'000 == 0) {
    append_digits(out, nanos / 1'000, 6);
  } else {
    append_digits(out, nanos, 9);
  }
}

// Stamps one I/O call with its start, so that the exit can tell a writer stuck in I/O from a busy one.
class IoStamp {
 public:
  explicit IoStamp(std::atomic<std::int64_t>& since) : since_(since) {
    since_.store(steady_clock::now().time_since_epoch().count());
  }
  ~IoStamp() { since_.store(0); }
  IoStamp(const IoStamp&) = delete;
  IoStamp& operator=(const IoStamp&) = delete;

 private:
  std::atomic<std::int64_t>& since_;
};

// The most one I/O call is given, so that each call that returns shows the writer still moving.
constexpr std::size_t kIoChunk = std::size_t{1} << 20;

bool write_all(int fd, std::string_view data, std::atomic<std::int64_t>& io_since) {
  while (!data.empty()) {
    ssize_t n;
    {
      IoStamp stamp(io_since);
      n = ::write(fd, data.data(), std::min(data.size(), kIoChunk));
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A write or open that has not returned for this long at the process's exit is taken as stuck (a
// pipe nobody reads, a hung file system): the exit goes on without it.
constexpr auto kStuckAtExit = std::chrono::seconds(2);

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

SecondStamp::SecondStamp(std::time_t t) : second(t) {
  const std::tm tm = local_tm(t);
  clock.reserve(19);
  append_digits(clock, tm.tm_year + 1900, 4);
  clock += '-';
  append_two(clock, tm.tm_mon + 1);
  clock += '-';
  append_two(clock, tm.tm_mday);
  clock += ' ';
  append_two(clock, tm.tm_hour);
  clock += ':';
  append_two(clock, tm.tm_min);
  clock += ':';
  append_two(clock, tm.tm_sec);
  const long long offset_seconds = utc_offset(t, tm);
  offset = offset_seconds < 0 ? " -" : " +";
  const long long minutes_east = (offset_seconds < 0 ? -offset_seconds : offset_seconds) / 60;
  append_two(offset, static_cast<int>(minutes_east / 60));
  offset += ':';
  append_two(offset, static_cast<int>(minutes_east % 60));
  append_digits(date, tm.tm_year + 1900, 4);
  append_two(date, tm.tm_mon + 1);
  append_two(date, tm.tm_mday);
}

void SecondStamp::append_time(std::string& out, system_clock::time_point tp) const {
  out += clock;
  append_fraction(out, duration_cast<nanoseconds>(tp - floor<seconds>(tp)).count());
  out += offset;
}

std::time_t SecondStamp::second_of(system_clock::time_point tp) { return system_clock::to_time_t(floor<seconds>(tp)); }

std::string format_time(system_clock::time_point tp) {
  std::string out;
  SecondStamp(SecondStamp::second_of(tp)).append_time(out, tp);
  return out;
}

std::string file_date(system_clock::time_point tp) { return SecondStamp(SecondStamp::second_of(tp)).date; }

bool create_log_directory(const std::filesystem::path& dir) {
  std::filesystem::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  std::error_code ec;
  return std::filesystem::is_directory(dir, ec);
}

Dispatcher::DatedFile::DatedFile(std::filesystem::path dir, std::string prefix, IoClock& io_since)
    : dir_(std::move(dir)), prefix_(std::move(prefix)), io_since_(io_since) {}

Dispatcher::DatedFile::~DatedFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string& Dispatcher::DatedFile::pending_for(const std::string& date) {
  if (!pending_.empty() && date != pending_date_) write_out();
  if (date != pending_date_) pending_date_ = date;
  return pending_;
}

void Dispatcher::DatedFile::write_out() {
  if (pending_.empty()) return;
  const std::string& date = pending_date_;
  if (fd_ < 0 || date != date_) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    date_.clear();
    auto path = dir_ / (prefix_ + date);
    // A link in place of the file is refused: the folder may be shared, and the log must never be
    // appended to whatever file a link names. Nor is anything but a regular file written: opening a
    // FIFO or a device could block the writer for ever, so the open never waits.
    const char* refused = nullptr;
    int fd;
    {
      IoStamp stamp(io_since_);
      fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    }
    if (fd < 0) {
      refused = std::strerror(errno);
    } else if (struct stat st {}; ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      refused = "not a regular file";
      ::close(fd);
      fd = -1;
    }
    if (fd < 0) {
      // Told once per day on standard error; the other destinations go on.
      if (failed_date_ != date) {
        failed_date_ = date;
        std::fprintf(stderr, "cannot open log file %s: %s\n", path.c_str(), refused);
      }
      pending_.clear();
      return;
    }
    fd_ = fd;
    date_ = date;
  }
  write_all(fd_, pending_, io_since_);
  pending_.clear();
}

namespace {
// Once woken, the writer gathers records this long, or until this much is queued, so that a busy
// moment costs one wake-up and one write per destination rather than one per record. A batch costs
// tens of microseconds whatever its size, so a steady flow of calls should fill it with many records.
constexpr auto kGatherTime = std::chrono::milliseconds(5);
constexpr std::size_t kGatherBytes = std::size_t{256} << 10;
// Counted per record besides its text, for the queue bound.
constexpr std::size_t kRecordOverhead = sizeof(void*) * 8;
}  // namespace

Dispatcher::Dispatcher(std::filesystem::path dir, Level base, Clock clock, std::FILE* out, bool threaded,
                       std::size_t queue_bound)
    : dir_(dir),
      base_(base),
      clock_(std::move(clock)),
      out_(out),
      queue_bound_(queue_bound),
      program_(dir, "program.log.", io_since_),
      client_(dir, "client.log.", io_since_),
      notify_(dir, "notify.log.", io_since_),
      synchronous_(!threaded) {
  if (threaded) writer_ = std::thread([this] { writer_loop(); });
}

Dispatcher::~Dispatcher() { go_synchronous(); }

void Dispatcher::write(Level level, std::string_view target, std::string_view message) {
  if (level < base_) return;
  std::string text;
  text.reserve(target.size() + message.size());
  text.append(target).append(message);
  enqueue(Record{level, clock_(), target.size(), std::string::npos, std::move(text)});
}

void Dispatcher::write_masked(Level level, std::string_view target, std::string_view prefix,
                              std::string_view json_text) {
  if (level < base_) return;
  std::string text;
  text.reserve(target.size() + prefix.size() + json_text.size());
  text.append(target).append(prefix).append(json_text);
  enqueue(Record{level, clock_(), target.size(), target.size() + prefix.size(), std::move(text)});
}

void Dispatcher::enqueue(Record record) {
  const std::size_t bytes = record.text.size() + kRecordOverhead;
  std::unique_lock lock(mutex_);
  if (abandoned_) return;
  if (!synchronous_ && !queue_.empty() && queued_bytes_ + bytes > queue_bound_) {
    // The writer is far behind: wait for it rather than drop a record.
    hurry_ = true;
    work_cv_.notify_one();
    done_cv_.wait(lock, [&] { return synchronous_ || queue_.empty() || queued_bytes_ + bytes <= queue_bound_; });
  }
  queue_.push_back(std::move(record));
  ++queued_count_;
  const std::size_t before = queued_bytes_;
  queued_bytes_ += bytes;
  if (synchronous_) {
    lock.unlock();
    drain();
    return;
  }
  // Only a writer asleep without a deadline needs a wake-up; a gathering one is woken early only once
  // enough text is queued.
  bool wake = false;
  if (writer_idle_) {
    writer_idle_ = false;
    wake = true;
  } else if (gathering_ && before < kGatherBytes && queued_bytes_ >= kGatherBytes) {
    hurry_ = true;
    wake = true;
  }
  lock.unlock();
  if (wake) work_cv_.notify_one();
}

void Dispatcher::drain() {
  std::lock_guard io(io_mutex_);
  // batch_ is empty here; its room goes back to the queue with the swap.
  {
    std::lock_guard lock(mutex_);
    batch_.swap(queue_);
    queued_bytes_ = 0;
    hurry_ = false;
  }
  if (batch_.empty()) return;
  done_cv_.notify_all();  // room in the queue again
  try {
    write_batch(batch_);
  } catch (...) {
    // Memory exhaustion while formatting loses this batch only; a flush must still return.
  }
  const std::size_t count = batch_.size();
  batch_.clear();
  {
    std::lock_guard lock(mutex_);
    written_count_ += count;
  }
  done_cv_.notify_all();
}

void Dispatcher::writer_loop() {
  std::unique_lock lock(mutex_);
  // After a batch the writer gathers once more before it sleeps for good: under a steady flow of
  // records that is one wake-up per batch, and an idle process has none.
  bool just_wrote = false;
  for (;;) {
    if (queue_.empty()) {
      if (synchronous_) {
        writer_ended_ = true;
        done_cv_.notify_all();
        return;
      }
      if (!just_wrote) {
        writer_idle_ = true;
        work_cv_.wait(lock, [&] { return !queue_.empty() || synchronous_; });
        writer_idle_ = false;
      }
    }
    if (!hurry_ && !synchronous_) {
      gathering_ = true;
      work_cv_.wait_for(lock, kGatherTime, [&] { return hurry_ || synchronous_; });
      gathering_ = false;
    }
    just_wrote = !queue_.empty();
    if (!just_wrote) continue;
    lock.unlock();
    drain();
    lock.lock();
  }
}

const SecondStamp& Dispatcher::stamp_of(system_clock::time_point tp) {
  // Records come in bursts within one second: the local time is broken down once for all of them.
  const std::time_t second = SecondStamp::second_of(tp);
  if (!stamp_ || stamp_->second != second) stamp_.emplace(second);
  return *stamp_;
}

void Dispatcher::write_batch(std::vector<Record>& batch) {
  for (Record& r : batch) {
    const std::string_view target = std::string_view(r.text).substr(0, r.target_size);
    std::string_view message = std::string_view(r.text).substr(r.target_size);
    if (r.mask_from != std::string::npos) {
      message_.assign(r.text, r.target_size, r.mask_from - r.target_size);
      mask_secrets_append(message_, std::string_view(r.text).substr(r.mask_from));
      message = message_;
    }
    const SecondStamp& stamp = stamp_of(r.time);
    head_.assign("[");
    stamp.append_time(head_, r.time);
    head_.append(" ").append(level_name(r.level));

    if (target != kNotify) {
      line_.assign(head_).append(" ").append(target).append("] ").append(message);
      std::string& program = program_.pending_for(stamp.date);
      base64_append(program, line_);
      program += '\n';
    }
    if (target == kClient || target == kNotify || out_) {
      plain_.assign(head_).append("] ").append(message) += '\n';
      if (target == kClient) client_.pending_for(stamp.date).append(plain_);
      if (target == kNotify) notify_.pending_for(stamp.date).append(plain_);
      if (out_) out_pending_ += plain_;
    }
  }
  // The files first, then standard output, as each record always went.
  program_.write_out();
  client_.write_out();
  notify_.write_out();
  if (out_ && !out_pending_.empty()) {
    write_output();
    out_pending_.clear();
  }
  // The work buffers are kept for the next batch, unless one huge record grew them.
  for (std::string* buffer : {&message_, &head_, &line_, &plain_, &out_pending_})
    if (buffer->capacity() > kKeptBufferBytes) std::string().swap(*buffer);
}

void Dispatcher::write_output() {
  {
    IoStamp stamp(io_since_);
    std::fflush(out_);  // what others wrote to the stream goes first
  }
  // Straight to the descriptor: a writer stuck there holds neither the stream's lock nor text in its
  // buffer, which the exit and a forked child would flush again.
  if (const int fd = ::fileno(out_); fd >= 0) {
    write_all(fd, out_pending_, io_since_);
    return;
  }
  IoStamp stamp(io_since_);
  std::fwrite(out_pending_.data(), 1, out_pending_.size(), out_);
  std::fflush(out_);
}

void Dispatcher::flush() {
  std::unique_lock lock(mutex_);
  const std::uint64_t target = queued_count_;
  if (written_count_ >= target) return;
  hurry_ = true;
  work_cv_.notify_one();
  done_cv_.wait(lock, [&] { return written_count_ >= target || abandoned_; });
}

void Dispatcher::go_synchronous() {
  {
    std::lock_guard lock(mutex_);
    synchronous_ = true;
  }
  work_cv_.notify_all();
  done_cv_.notify_all();  // callers waiting for room queue and write themselves
  if (writer_.joinable() && writer_.get_id() != std::this_thread::get_id()) writer_.join();
  drain();
}

void Dispatcher::go_synchronous_at_exit(steady_clock::duration stuck_after) {
  if (!writer_.joinable() || writer_.get_id() == std::this_thread::get_id()) return go_synchronous();
  std::unique_lock lock(mutex_);
  synchronous_ = true;
  work_cv_.notify_all();
  done_cv_.notify_all();
  for (;;) {
    if (done_cv_.wait_for(lock, std::chrono::milliseconds(50), [&] { return writer_ended_; })) break;
    const std::int64_t since = io_since_.load();
    if (since != 0 && steady_clock::now() - steady_clock::time_point(steady_clock::duration(since)) > stuck_after) {
      // The process ends without it; what it holds is lost, and so is what comes later, since the
      // destinations are its until its call returns.
      abandoned_ = true;
      done_cv_.notify_all();
      writer_.detach();
      return;
    }
  }
  lock.unlock();
  writer_.join();
  drain();
}

void Dispatcher::before_fork() { fork_holds_io_ = io_mutex_.try_lock(); }

void Dispatcher::after_fork_in_parent() {
  if (fork_holds_io_) io_mutex_.unlock();
}

Dispatcher* Dispatcher::make_fork_child() const {
  return new Dispatcher(dir_, base_, clock_, out_, /*threaded=*/false, queue_bound_);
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
    // A normal exit writes whatever is still queued; a child after fork writes its own records itself.
    std::atexit([] {
      if (Dispatcher* d = g_dispatcher.load(std::memory_order_acquire)) d->go_synchronous_at_exit(kStuckAtExit);
    });
    ::pthread_atfork(
        [] {
          if (Dispatcher* d = g_dispatcher.load(std::memory_order_acquire)) d->before_fork();
        },
        [] {
          if (Dispatcher* d = g_dispatcher.load(std::memory_order_acquire)) d->after_fork_in_parent();
        },
        [] {
          Dispatcher* d = g_dispatcher.load(std::memory_order_acquire);
          if (!d) return;
          Dispatcher* own = nullptr;
          try {
            own = d->make_fork_child();
          } catch (...) {
            // Without memory for it, the child logs nothing rather than wait for a writer it lacks.
          }
          g_dispatcher.store(own, std::memory_order_release);
        });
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

void write_masked(Level level, std::string_view target, std::string_view prefix, std::string_view json_text) {
  Dispatcher* d = g_dispatcher.load(std::memory_order_acquire);
  if (!d) return;
  try {
    d->write_masked(level, target, prefix, json_text);
  } catch (...) {
  }
}

bool enabled(Level level) {
  Dispatcher* d = g_dispatcher.load(std::memory_order_acquire);
  return d && d->enabled(level);
}

void flush() {
  if (Dispatcher* d = g_dispatcher.load(std::memory_order_acquire)) d->flush();
}

}  // namespace vorel::log
