// The one line to the gateway: a WebSocket session (TLS for wss) with an I/O thread of its own. A caller
// writes its text itself; incoming texts, missed pongs and the end of the line go to the receive side
// on the thread that carries them out (the I/O thread, or a thread reading for its reply or while
// idle); a ping schedule watches that the line is alive. The connection never looks into the texts and
// never reconnects.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "transport/line_machine.hpp"
#include "transport/opening_watch.hpp"
#include "transport/ping_pong_schedule.hpp"
#include "util/error.hpp"

namespace vorel::transport {

// The receive side, as the connection tells it what came: in wire order, on the thread that carries it
// out, with no lock of the line held. None of these may wait on more than a short lock.
class LineListener {
 public:
  virtual ~LineListener() = default;
  // One incoming text frame (or binary frame read as UTF-8); false once the receive side takes no more,
  // which ends reading.
  virtual bool text(std::string_view text) = 0;
  // One ping interval passed in which nothing was read; false once the receive side has ended.
  virtual bool pong_missed() = 0;
  // The line has ended, or is to be shut down (see LineEnd); false when the receive side had ended.
  virtual bool ended(LineEnd why) = 0;
};

struct ConnectionSettings {
  PingSettings ping;
  // Bounds each opening handshake (TCP, TLS and upgrade), so that a silent peer cannot hang a connect.
  std::chrono::nanoseconds handshake_timeout = std::chrono::seconds(30);
  // From a stop to the end of reading at the latest.
  std::chrono::nanoseconds drain_bound = kStopDrainBound;
  // An open line silent for this long is given up (LineEnd::Silent); never without one.
  std::optional<std::chrono::nanoseconds> silence_bound;
};

class ReplyDriver;

// Lets a thread that has nothing else to do read the line until it has work (the callback thread), so
// that a push wakes only the thread that runs it. A caller waiting for its reply takes the reading over.
class IdleReader {
 public:
  virtual ~IdleReader() = default;
  // Reads and routes incoming texts on this thread until `ready()` holds or the line ends. Returns at
  // once when another thread reads idly already or the line has ended.
  virtual void read_while_idle(const std::function<bool()>& ready) = 0;
  // Wakes the thread inside read_while_idle to look at `ready()` again; cheap when none is there.
  virtual void nudge_idle() = 0;
};

namespace detail {
class Link;
}

class WebSocketConnection {
 public:
  explicit WebSocketConnection(std::shared_ptr<detail::Link> link);
  WebSocketConnection(const WebSocketConnection&) = delete;
  WebSocketConnection& operator=(const WebSocketConnection&) = delete;
  // Lets go of the connection; the I/O thread runs on until the session ends.
  ~WebSocketConnection();

  // Queues one text frame. Fails only when the session no longer takes frames (closed or closing);
  // a frame once queued is never reported as failed.
  Status send_text(std::string text);

  // Stops the ping schedule and takes no more texts; the closing handshake starts once the gateway
  // has answered a marked ping, so that every text it sent before the stop is still read. Reading
  // goes on until the gateway's close, a broken line or a protocol fault ends it, or at the latest the
  // drain bound after the stop. `once_read_handed_on` runs (without waiting for it here) once every
  // text read before the stop has been handed on.
  void shutdown_websocket(std::function<void()> once_read_handed_on = {});

  // Waits until the I/O thread has ended (every handler done).
  bool wait_until_finished(std::chrono::nanoseconds timeout) const;

  // What the line holds in memory now: bytes that wait to be written, and all its buffers reserve.
  struct Buffers {
    std::size_t unwritten = 0;
    std::size_t reserved = 0;
  };
  Buffers buffers() const;

  // Lets a caller waiting for its reply read the line itself (see PendingReply::drive_with).
  std::shared_ptr<ReplyDriver> reply_driver() const;
  std::shared_ptr<IdleReader> idle_reader() const;

 private:
  std::shared_ptr<detail::Link> link_;
};

// Opens the session to `url` (ws:// or wss://) and starts its I/O thread. Blocks until the opening
// handshake is done; a wss peer must present a chain trusted by the system store and match the host.
// `watch` (if any) ends the handshake's waits early; a line it cancelled is not started.
// The connection lets go of `receiver` once it has told it that reading ended and its I/O thread ends.
Result<std::shared_ptr<WebSocketConnection>> connect_websocket(std::string_view url,
                                                               std::optional<std::uint32_t> connection_id,
                                                               std::shared_ptr<LineListener> receiver,
                                                               const ConnectionSettings& settings,
                                                               OpeningWatch* watch = nullptr);

}  // namespace vorel::transport
