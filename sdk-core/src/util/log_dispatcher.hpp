// The dispatcher behind the logging facade: three dated files and standard output, each with its
// filter and line format. Tests build their own with a fixed clock and directory.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "util/log.hpp"

namespace vorel::log {

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
const char* level_name(Level level);

// Local time as "YYYY-MM-DD HH:MM:SS[.fraction] +HH:MM"; the fraction has 3, 6 or 9 digits, the
// fewest that hold it exactly, and is left out when zero.
std::string format_time(std::chrono::system_clock::time_point tp);

// Local date as "%Y%m%d", the suffix of the day's files.
std::string file_date(std::chrono::system_clock::time_point tp);

// Creates the missing parts of `dir` with mode 0700; true when it is a directory afterwards.
bool create_log_directory(const std::filesystem::path& dir);

class Dispatcher {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // `dir` must exist; `out` takes every record (standard output in the engine).
  Dispatcher(std::filesystem::path dir, Level base, Clock clock, std::FILE* out);
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  void write(Level level, std::string_view target, std::string_view message);

 private:
  // One destination whose file follows the date of the records it takes.
  class DatedFile {
   public:
    DatedFile(std::filesystem::path dir, std::string prefix);
    ~DatedFile();
    void write(const std::string& date, std::string_view line);

   private:
    std::filesystem::path dir_;
    std::string prefix_;
    std::mutex mutex_;
    int fd_ = -1;
    std::string date_;
    std::string failed_date_;
  };

  Level base_;
  Clock clock_;
  std::FILE* out_;
  std::mutex out_mutex_;
  DatedFile program_;
  DatedFile client_;
  DatedFile notify_;
};

}  // namespace vorel::log
