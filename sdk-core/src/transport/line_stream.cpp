/*
 * Wraps one non-blocking socket, with optional TLS on top, for the line. With TLS, OpenSSL talks
 * to the socket through a BIO of our own that sends with MSG_NOSIGNAL. read_some and write_some
 * make one transfer and report would_block when nothing can move. read_wait and write_all then
 * call wait(), which polls until the socket is ready, the deadline passes or the opening watch
 * ends. tls_error turns OpenSSL's results into asio codes and records when a TLS read needs write
 * readiness, or a write needs read readiness. wait() uses that record to choose which readiness to
 * poll for.
 */
#include "transport/line_stream.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <cerrno>
#include <cstdint>

#include "transport/tls_failure.hpp"
#include "util/tls_work.hpp"

namespace vorel::transport {

namespace asio = boost::asio;
using boost::system::error_code;

namespace {

error_code errno_code(int e) { return error_code(e, boost::system::system_category()); }

// The socket under TLS. OpenSSL's own socket BIO writes with write(), which raises SIGPIPE once the
// peer has reset the line and so ends a process that does not ignore it; this one sends with
// MSG_NOSIGNAL, so the write fails with EPIPE like the plain TCP path.
int fd_of(BIO* b) { return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(b))); }

// On EAGAIN the retry flag makes OpenSSL report SSL_ERROR_WANT_WRITE rather than a failure; EINTR
// is simply retried.
int bio_write(BIO* b, const char* data, int n) {
  BIO_clear_retry_flags(b);
  for (;;) {
    ssize_t r = ::send(fd_of(b), data, static_cast<std::size_t>(n), MSG_NOSIGNAL);
    if (r >= 0) return static_cast<int>(r);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_write(b);
    return -1;
  }
}

int bio_read(BIO* b, char* buf, int n) {
  BIO_clear_retry_flags(b);
  for (;;) {
    ssize_t r = ::recv(fd_of(b), buf, static_cast<std::size_t>(n), 0);
    if (r > 0) return static_cast<int>(r);
    if (r == 0) {
      // Told apart from a would-block, so that a cut-off TLS stream is reported as truncated.
      BIO_set_flags(b, BIO_FLAGS_IN_EOF);
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_read(b);
    return -1;
  }
}

// FLUSH succeeds because nothing is buffered here. EOF reports the flag that bio_read sets. GET_FD
// lets OpenSSL find the descriptor. Every other control is unsupported and returns 0.
long bio_ctrl(BIO* b, int cmd, long, void* ptr) {
  switch (cmd) {
    case BIO_CTRL_FLUSH: return 1;
    case BIO_CTRL_EOF: return BIO_test_flags(b, BIO_FLAGS_IN_EOF) != 0;
    case BIO_C_GET_FD:
      if (ptr) *static_cast<int*>(ptr) = fd_of(b);
      return fd_of(b);
    default: return 0;
  }
}

// Built once on first use. If building fails, it stays null for every later call, and set_up_tls
// reports that as a setup failure.
const BIO_METHOD* socket_bio_method() {
  static BIO_METHOD* method = []() -> BIO_METHOD* {
    int index = BIO_get_new_index();
    if (index == -1) return nullptr;
    BIO_METHOD* m = BIO_meth_new(index | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "line socket");
    if (m && (BIO_meth_set_write(m, bio_write) != 1 || BIO_meth_set_read(m, bio_read) != 1 ||
              BIO_meth_set_ctrl(m, bio_ctrl) != 1)) {
      BIO_meth_free(m);
      m = nullptr;
    }
    return m;
  }();
  return method;
}

}  // namespace

LineStream::LineStream(int fd) : fd_(fd) {}

LineStream::~LineStream() { close(); }

// Safe to call twice, since the pointers are nulled and fd_ is set to -1. SSL_free also frees the
// BIO given to SSL_set_bio, and the socket is closed only after that.
void LineStream::close() {
  if (ssl_ || ctx_) {
    tls_work::Mark mark;
    SSL_free(ssl_);
    ssl_ = nullptr;
    SSL_CTX_free(ctx_);
    ctx_ = nullptr;
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

// Returns with ec empty once poll reports any event, errors and hang-ups included; the next
// transfer then finds out what happened. An EINTR or an expired slice loops back, so the watch and
// the deadline are checked again.
void LineStream::wait(bool for_write, Clock::time_point deadline, error_code& ec) {
  for (;;) {
    if (watch_ && watch_->ended()) {
      ec = asio::error::operation_aborted;
      return;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() < 0) {
      ec = boost::beast::error::timeout;
      return;
    }
    // Polling in slices means an ended watch is noticed within one slice, not at the deadline.
    if (watch_) left = std::min<std::chrono::milliseconds>(left, OpeningWatch::kSlice);
    pollfd p{fd_, static_cast<short>(for_write ? POLLOUT : POLLIN), 0};
    // duration_cast truncates, so 2.7 ms left becomes 2. Polling for 3 ms means a wakeup never
    // falls before the deadline. The cap keeps the value within an int.
    int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count() + 1, 1 << 30)));
    if (r > 0) return;
    if (r < 0 && errno != EINTR) {
      ec = errno_code(errno);
      return;
    }
  }
}

// read_wants_write_ and write_wants_read_ pick the readiness for the next wait. For example, a TLS
// read that hits WANT_WRITE makes read_wait poll for POLLOUT.
void LineStream::tls_error(int r, error_code& ec, bool reading) {
  int err = SSL_get_error(ssl_, r);
  switch (err) {
    case SSL_ERROR_WANT_READ:
      ec = asio::error::would_block;
      if (reading)
        read_wants_write_ = false;
      else
        write_wants_read_ = true;
      return;
    case SSL_ERROR_WANT_WRITE:
      ec = asio::error::would_block;
      if (reading)
        read_wants_write_ = true;
      else
        write_wants_read_ = false;
      return;
    case SSL_ERROR_ZERO_RETURN: ec = asio::error::eof; return;
    // The error queue is checked first, then errno, but only for a failed call. Otherwise the peer
    // closed without close_notify, which counts as truncation. transfer clears both first, so
    // stale values are not picked up.
    case SSL_ERROR_SYSCALL:
      if (unsigned long e = ERR_get_error()) {
        ec = error_code(static_cast<int>(e), asio::error::get_ssl_category());
      } else if (errno != 0 && r < 0) {
        ec = errno_code(errno);
      } else {
        ec = asio::ssl::error::stream_truncated;
      }
      return;
    // OpenSSL 3 reports a peer's EOF without close_notify as this reason. It gets the same
    // truncation code as the SYSCALL case.
    default: {
      unsigned long e = ERR_get_error();
      if (ERR_GET_REASON(e) == SSL_R_UNEXPECTED_EOF_WHILE_READING)
        ec = asio::ssl::error::stream_truncated;
      else
        ec = error_code(static_cast<int>(e), asio::error::get_ssl_category());
    }
  }
}

// Decrypted bytes already inside OpenSSL make no poll readiness on the socket, so a reader must
// check for them before waiting.
bool LineStream::buffered() const {
  if (!ssl_) return false;
  tls_work::Mark mark;
  return SSL_pending(ssl_) > 0;
}

// One deadline covers the whole handshake. A failure that is not a want goes through tls_error for
// its code, and tls_failure_text turns it into the message.
Status LineStream::start_tls(const std::string& host, Clock::time_point deadline) {
  if (Status st = set_up_tls(host); !st.ok()) return st;
  // Each step is marked, never the wait for the socket between steps.
  for (;;) {
    bool for_write = false;
    {
      tls_work::Mark mark;
      ERR_clear_error();
      errno = 0;
      int r = SSL_do_handshake(ssl_);
      if (r == 1) return {};
      int err = SSL_get_error(ssl_, r);
      if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) {
        error_code ec;
        tls_error(r, ec, true);
        return Error::io(tls_failure_text(ec, ssl_));
      }
      for_write = err == SSL_ERROR_WANT_WRITE;
    }
    error_code ec;
    wait(for_write, deadline, ec);
    if (ec) return Error::io(ec.message());
  }
}

// On a failure after SSL_CTX_new, whatever was made stays in ctx_ and ssl_ until close() frees it.
Status LineStream::set_up_tls(const std::string& host) {
  tls_work::Mark mark;
  ctx_ = SSL_CTX_new(TLS_client_method());
  if (!ctx_) return Error::io("cannot set up TLS");
  SSL_CTX_set_options(ctx_, SSL_OP_NO_COMPRESSION);
  SSL_CTX_set_default_verify_paths(ctx_);
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
  ssl_ = SSL_new(ctx_);
  const BIO_METHOD* method = socket_bio_method();
  BIO* bio = method ? BIO_new(method) : nullptr;
  if (!ssl_ || !bio) {
    BIO_free(bio);
    return Error::io("cannot set up TLS");
  }
  // The socket stays ours: the BIO never closes it.
  BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd_)));
  BIO_set_init(bio, 1);
  SSL_set_bio(ssl_, bio, bio);
  // Writes go out in pieces on a full socket, and are retried with the rest of our buffer.
  SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  if (!expect_peer_name(ssl_, host)) return Error::io("cannot set the expected host name");
  SSL_set_connect_state(ssl_);
  return {};
}

// One non-blocking transfer: `tls` makes it through OpenSSL, `plain` on the socket itself (a count, or -1
// with errno set; 0 from a read is the peer's end).
template <class Tls, class Plain>
std::size_t LineStream::transfer(bool reading, Tls tls, Plain plain, error_code& ec) {
  // A stream that was already closed fails at once, before any OpenSSL call or syscall.
  if (fd_ < 0) {
    ec = asio::error::bad_descriptor;
    return 0;
  }
  if (ssl_) {
    tls_work::Mark mark;
    ERR_clear_error();
    errno = 0;
    int r = tls();
    if (r > 0) {
      (reading ? read_wants_write_ : write_wants_read_) = false;
      return static_cast<std::size_t>(r);
    }
    tls_error(r, ec, reading);
    return 0;
  }
  for (;;) {
    ssize_t r = plain();
    // A plain write of 0 bytes is a count, not an error. A read of 0 is the peer's end and becomes
    // eof.
    if (r > 0 || (r == 0 && !reading)) return static_cast<std::size_t>(r);
    if (r == 0) {
      ec = asio::error::eof;
      return 0;
    }
    if (errno == EINTR) continue;
    ec = (errno == EAGAIN || errno == EWOULDBLOCK) ? error_code(asio::error::would_block) : errno_code(errno);
    return 0;
  }
}

std::size_t LineStream::read_some(char* buf, std::size_t n, error_code& ec) {
  // SSL_read takes an int, so the request is capped at 2^30. A short read is normal for a
  // non-blocking transfer.
  const int most = static_cast<int>(std::min<std::size_t>(n, 1 << 30));
  return transfer(
      true, [&] { return SSL_read(ssl_, buf, most); }, [&] { return ::recv(fd_, buf, n, 0); }, ec);
}

std::size_t LineStream::write_some(const char* data, std::size_t n, error_code& ec) {
  const int most = static_cast<int>(std::min<std::size_t>(n, 1 << 30));
  return transfer(
      false, [&] { return SSL_write(ssl_, data, most); }, [&] { return ::send(fd_, data, n, MSG_NOSIGNAL); }, ec);
}

// Stops at the first error or timeout, and the bytes already sent cannot be told apart. TLS waits
// for read readiness when a write needs the peer's data first.
void LineStream::write_all(std::string_view bytes, Clock::time_point deadline, error_code& ec) {
  while (!bytes.empty()) {
    std::size_t n = write_some(bytes.data(), bytes.size(), ec);
    if (ec == asio::error::would_block) {
      ec.clear();
      wait(!write_wants_read_, deadline, ec);
      if (ec) return;
      continue;
    }
    if (ec) return;
    bytes.remove_prefix(n);
  }
}

// Returns the first result that is not would_block, eof and errors included.
std::size_t LineStream::read_wait(char* buf, std::size_t n, Clock::time_point deadline, error_code& ec) {
  for (;;) {
    std::size_t got = read_some(buf, n, ec);
    if (ec != asio::error::would_block) return got;
    ec.clear();
    wait(read_wants_write_, deadline, ec);
    if (ec) return 0;
  }
}

// SSL_shutdown sends our close_notify without waiting for the peer's. SHUT_WR then half-closes the
// socket, so reading can go on until the peer's end arrives.
void LineStream::shutdown_send() {
  if (fd_ < 0) return;
  if (ssl_) {
    tls_work::Mark mark;
    ERR_clear_error();
    (void)SSL_shutdown(ssl_);
  }
  ::shutdown(fd_, SHUT_WR);
}

}  // namespace vorel::transport
