// The health check of one connection, without a clock or a socket: the connection pings, waits one
// interval, and tells the schedule whether anything at all was read meanwhile.
#pragma once

#include <chrono>
#include <cstdint>

namespace vorel::transport {

struct PingSettings {
  std::chrono::nanoseconds first_ping_delay = std::chrono::seconds(2);
  std::chrono::nanoseconds pong_interval = std::chrono::seconds(30);
  // Silent intervals in a row after which the connection is given up; 0 or less: never.
  std::int64_t missed_count = 2;
};

// Whether a frame counts as a sign of life for the ping sent at `ping_sent`. Both are compared in whole
// Unix seconds: a frame read earlier in the ping's own second counts too.
inline bool read_since_ping(std::chrono::system_clock::time_point last_read,
                            std::chrono::system_clock::time_point ping_sent) {
  using std::chrono::floor;
  using std::chrono::seconds;
  return floor<seconds>(last_read.time_since_epoch()) >= floor<seconds>(ping_sent.time_since_epoch());
}

class PingPongSchedule {
 public:
  enum class Verdict {
    Alive,       // something was read: the count of silent intervals starts again
    PongMissed,  // a silent interval: report it, ping again
    GiveUp,      // one silent interval too many: report it and give the connection up
  };

  explicit PingPongSchedule(std::int64_t missed_count) : missed_count_(missed_count) {}

  // Called at the end of each ping interval.
  Verdict interval_ended(bool frame_read) {
    if (frame_read) {
      missed_ = 0;
      return Verdict::Alive;
    }
    ++missed_;
    if (missed_count_ <= 0 || missed_ < missed_count_) return Verdict::PongMissed;
    return Verdict::GiveUp;
  }

  std::int64_t missed() const { return missed_; }

 private:
  std::int64_t missed_count_;
  std::int64_t missed_ = 0;
};

}  // namespace vorel::transport
