// The dispatcher behind the logging facade: three dated files and standard output, each with its
// filter and line format. Callers only stamp and queue a record; one writer thread formats the lines
// and writes them in batches, in the order of the calls. Tests build their own with a fixed clock and
// directory.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "util/log.hpp"

namespace vorel::log {

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
const char* level_name(Level level);

// Local time as "YYYY-MM-DD HH:MM:SS[.fraction] +HH:MM"; the fraction has 3, 6 or 9 digits, the
// fewest that hold it exactly, and is left out when zero.
std::string format_time(std::chrono::system_clock::time_point tp);

// Local date as "%Y%m%d", the suffix of the day's files.
std::string file_date(std::chrono::system_clock::time_point tp);

// What format_time and file_date take from one second of local time, broken down once.
struct SecondStamp {
  explicit SecondStamp(std::time_t t);
  static std::time_t second_of(std::chrono::system_clock::time_point tp);
  // format_time(tp) appended to `out`; `tp` lies within this second.
  void append_time(std::string& out, std::chrono::system_clock::time_point tp) const;

  std::time_t second;
  std::string clock;   // "YYYY-MM-DD HH:MM:SS"
  std::string offset;  // " +HH:MM"
  std::string date;    // "YYYYMMDD"
};

// Creates the missing parts of `dir` with mode 0700; true when it is a directory afterwards.
bool create_log_directory(const std::filesystem::path& dir);

class Dispatcher {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // Queued text beyond which a caller waits for the writer rather than queue more.
  static constexpr std::size_t kDefaultQueueBound = std::size_t{64} << 20;

  // `dir` must exist; `out` takes every record (standard output in the engine). With `threaded` false
  // every record is written on the caller's thread (a child after fork has no writer thread).
  Dispatcher(std::filesystem::path dir, Level base, Clock clock, std::FILE* out, bool threaded = true,
             std::size_t queue_bound = kDefaultQueueBound);
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;
  // Writes what is still queued and ends the writer.
  ~Dispatcher();

  bool enabled(Level level) const { return level >= base_; }
  // Stamps the record with the clock and queues it; the writer formats and writes it.
  void write(Level level, std::string_view target, std::string_view message);
  // `prefix` followed by mask_secrets(json_text); the masking is the writer's work.
  void write_masked(Level level, std::string_view target, std::string_view prefix, std::string_view json_text);
  // Returns once every record queued before the call is written.
  void flush();
  // Writes what is queued and ends the writer; later records are written on their caller's thread.
  // For the end of the process, when nothing queued may stay behind.
  void go_synchronous();
  // go_synchronous() for the process's exit, which never waits on a writer stuck in I/O: once one
  // write or open has not returned for `stuck_after`, the writer is left behind and every later record
  // is dropped. The dispatcher must then outlive the process.
  void go_synchronous_at_exit(std::chrono::steady_clock::duration stuck_after);

  // fork() handlers, which never wait for the writer (it may be stuck in a write). Before: when the
  // writer is between batches, it stays there while the process is copied. In the child, only the
  // calling thread exists: it gets a dispatcher of its own that writes on the caller's thread (this
  // one's locks and queue belong to the parent, whose writer writes what was queued; nothing of a
  // batch is left in the child's copy of the output stream's buffer).
  void before_fork();
  void after_fork_in_parent();
  Dispatcher* make_fork_child() const;

 private:
  struct Record {
    Level level;
    std::chrono::system_clock::time_point time;
    std::size_t target_size;                    // `text` is the target followed by the message
    std::size_t mask_from = std::string::npos;  // from here on `text` is JSON whose secrets are masked
    std::string text;
  };
  void enqueue(Record record);
  void writer_loop();
  // Takes the whole queue and writes it; io_mutex_ keeps batches in the order they were taken.
  void drain();
  void write_batch(std::vector<Record>& batch);
  // out_pending_ to the output stream.
  void write_output();
  const SecondStamp& stamp_of(std::chrono::system_clock::time_point tp);

  // When the I/O call under way began (steady clock, nanoseconds); 0 between calls.
  using IoClock = std::atomic<std::int64_t>;
  // One destination whose file follows the date of the records it takes. Lines are gathered and
  // written with one write per batch (or per date within a batch).
  class DatedFile {
   public:
    DatedFile(std::filesystem::path dir, std::string prefix, IoClock& io_since);
    ~DatedFile();
    // The text waiting for this file, to append lines of `date` to.
    std::string& pending_for(const std::string& date);
    void write_out();

   private:
    std::filesystem::path dir_;
    std::string prefix_;
    IoClock& io_since_;
    int fd_ = -1;
    std::string date_;
    std::string failed_date_;
    std::string pending_date_;
    std::string pending_;
  };

  const std::filesystem::path dir_;
  const Level base_;
  const Clock clock_;
  std::FILE* const out_;
  const std::size_t queue_bound_;

  IoClock io_since_{0};
  bool fork_holds_io_ = false;  // before_fork() took io_mutex_

  // Lock order: io_mutex_ before mutex_.
  std::mutex io_mutex_;  // the destinations below
  DatedFile program_;
  DatedFile client_;
  DatedFile notify_;
  std::string out_pending_;
  std::vector<Record> batch_;
  // The writer's work, kept from one record to the next.
  static constexpr std::size_t kKeptBufferBytes = std::size_t{1} << 20;
  std::optional<SecondStamp> stamp_;
  std::string message_, head_, line_, plain_;

  std::mutex mutex_;                 // the queue and the flags below
  std::condition_variable work_cv_;  // the writer waits for records
  std::condition_variable done_cv_;  // callers wait for records written or for room in the queue
  std::vector<Record> queue_;
  std::size_t queued_bytes_ = 0;
  std::uint64_t queued_count_ = 0;   // records ever queued
  std::uint64_t written_count_ = 0;  // records ever written (or lost to a failed format)
  bool writer_idle_ = false;         // sleeping without a deadline: the next record wakes it
  bool gathering_ = false;           // sleeping until the gather time is up or enough is queued
  bool hurry_ = false;               // someone waits: write what is queued without gathering more
  bool synchronous_ = false;
  bool writer_ended_ = false;
  bool abandoned_ = false;  // the exit left a stuck writer behind: records are dropped
  std::thread writer_;
};

}  // namespace vorel::log
