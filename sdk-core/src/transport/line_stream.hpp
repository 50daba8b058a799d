// The bytes under a WebSocket session: a connected TCP socket, with TLS over it for wss. Reads and
// writes never block (they report would-block); only the opening steps wait, each up to a deadline.
// Not thread-safe: its owner serialises every use.
#pragma once

#include <openssl/ssl.h>

#include <boost/system/error_code.hpp>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "transport/opening_watch.hpp"
#include "util/error.hpp"

namespace vorel::transport {

class LineStream {
 public:
  using Clock = std::chrono::steady_clock;
  using error_code = boost::system::error_code;

  // Takes a connected socket.
  explicit LineStream(int fd);
  ~LineStream();
  LineStream(const LineStream&) = delete;
  LineStream& operator=(const LineStream&) = delete;

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  // What may end the opening steps' waits early, until set back to null; it must outlive them.
  void watch_opening(OpeningWatch* watch) { watch_ = watch; }

  // The TLS client handshake: the peer's chain must be trusted by the system store (SSL_CERT_FILE and
  // SSL_CERT_DIR are honoured) and name `host`.
  Status start_tls(const std::string& host, Clock::time_point deadline);

  // Bytes read (never 0 without an error); would_block when nothing is there yet, eof once the peer
  // has closed.
  std::size_t read_some(char* buf, std::size_t n, error_code& ec);
  std::size_t write_some(const char* data, std::size_t n, error_code& ec);
  // A TLS read can need to write first; it then waits for the socket to take bytes, not to bring them.
  bool read_wants_write() const { return read_wants_write_; }
  bool write_wants_read() const { return write_wants_read_; }
  // A write that would block may still have taken its bytes into a TLS record, which the next write
  // must offer again unchanged.
  bool keeps_blocked_writes() const { return ssl_ != nullptr; }
  // Bytes already taken off the socket and not yet read (TLS), which no readiness will announce.
  bool buffered() const;

  // For the opening steps: everything written, or some bytes read, waiting up to `deadline`
  // (beast's timeout error when it passes, operation_aborted when the watch ends the wait).
  void write_all(std::string_view bytes, Clock::time_point deadline, error_code& ec);
  std::size_t read_wait(char* buf, std::size_t n, Clock::time_point deadline, error_code& ec);

  // Our side is done: TLS close_notify (best effort), then the TCP send side is shut.
  void shutdown_send();
  void close();

 private:
  // The TLS context and connection, ready for the handshake.
  Status set_up_tls(const std::string& host);
  // Waits until the socket is readable (or writable), at most until `deadline`.
  void wait(bool for_write, Clock::time_point deadline, error_code& ec);
  template <class Tls, class Plain>
  std::size_t transfer(bool reading, Tls tls, Plain plain, error_code& ec);
  // The outcome of an SSL call that returned `r`.
  void tls_error(int r, error_code& ec, bool reading);

  int fd_;
  OpeningWatch* watch_ = nullptr;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  bool read_wants_write_ = false;
  bool write_wants_read_ = false;
};

}  // namespace vorel::transport
