/*
 * Opens a WebSocket line one handshake at a time: connect_tcp resolves and connects within the
 * handshake's deadline, handshake_once adds TLS for wss, sends the upgrade request and parses the
 * answer, and check_upgrade_answer judges it. open_line repeats handshake_once while the answer
 * redirects, moving the target to each new location. The optional OpeningWatch is polled during
 * the connect and handed to the stream while the handshake runs. It is detached before the stream
 * is returned. Bytes read past the HTTP answer are returned with the stream, since the peer may
 * already have sent frames.
 */
#include "transport/ws_handshake.hpp"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/error.hpp>

#include "transport/host_lookup.hpp"
#include "util/base64.hpp"
#include "util/log.hpp"
#include "util/tls_work.hpp"

namespace vorel::transport {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using boost::system::error_code;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kTarget = "sdk_core::transport::websocket_connection";
// One opening handshake plus at most this many redirections.
constexpr int kMaxRedirections = 254;

std::string base64(const unsigned char* data, std::size_t n) {
  return base64_encode(std::string_view(reinterpret_cast<const char*>(data), n));
}

// The expected Sec-WebSocket-Accept value: the base64 of the SHA-1 of the key followed by the
// fixed value the WebSocket standard appends; the 20-byte digest becomes 28 characters.
std::string accept_for(std::string_view key) {
  static constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  std::string in = std::string(key) + std::string(kGuid);
  unsigned char digest[SHA_DIGEST_LENGTH];
  {
    tls_work::Mark mark;
    SHA1(reinterpret_cast<const unsigned char*>(in.data()), in.size(), digest);
  }
  return base64(digest, sizeof digest);
}

// Matches one token of a comma-separated header value, ignoring case; "keep-alive, Upgrade" holds
// "upgrade".
bool has_token(std::string_view list, std::string_view token) {
  for (auto t : http::token_list(list))
    if (beast::iequals(t, token)) return true;
  return false;
}

// Resolves and connects (every address in turn), with the no-delay option; the socket is handed over.
// The lookup counts towards the handshake's limit.
Result<int> connect_tcp(const WsUrl& target, std::chrono::nanoseconds timeout, Clock::time_point& deadline,
                        OpeningWatch* watch) {
  // The deadline is set before the lookup, so the lookup, the connect and the later TLS and HTTP
  // steps all share one budget of `timeout`.
  deadline = Clock::now() + timeout;
  auto endpoints = look_up(target.host, target.port, deadline, watch);
  if (!endpoints.ok()) return std::move(endpoints).error();
  asio::io_context ioc;
  error_code ec;
  beast::tcp_stream tcp(ioc);
  tcp.expires_at(deadline);
  // The handler only records the result; an error is checked once the io_context has run out of
  // work.
  tcp.async_connect(*endpoints, [&](error_code e, const auto&) { ec = e; });
  if (!watch) {
    ioc.run();
  } else {
    // With a watch, the loop runs in short slices so an ended watch is noticed within one slice
    // instead of at the deadline.
    while (!ioc.stopped()) {
      if (watch->ended()) tcp.close();  // the connect's handler then runs with operation_aborted
      ioc.run_for(OpeningWatch::kSlice);
    }
  }
  if (ec) return Error::io(ec.message());
  // Method-call texts are small: let them leave at once.
  tcp.socket().set_option(asio::ip::tcp::no_delay(true), ec);
  if (ec) return Error::io(ec.message());
  tcp.socket().non_blocking(true, ec);
  if (ec) return Error::io(ec.message());
  // The descriptor leaves the tcp_stream, so its destruction on return does not close it; the
  // caller owns it from here.
  return tcp.release_socket().release();
}

// An opened line: its stream and what was read past the handshake's answer.
struct Opened {
  std::unique_ptr<LineStream> line;
  std::string surplus;
};

// One opening handshake; sets `location` when the peer redirects and that may still be followed.
Result<Opened> handshake_once(const WsUrl& target, std::chrono::nanoseconds timeout, bool may_redirect,
                              std::optional<std::string>& location, OpeningWatch* watch) {
  Clock::time_point deadline;
  auto fd = connect_tcp(target, timeout, deadline, watch);
  if (!fd.ok()) return std::move(fd).error();
  auto line = std::make_unique<LineStream>(*fd);
  // The watch stays on the stream for TLS and the HTTP exchange, so those waits also end early
  // when it ends.
  line->watch_opening(watch);
  if (target.secure) {
    if (Status st = line->start_tls(target.host, deadline); !st.ok()) return std::move(st).error();
  }

  // The standard opening handshake, with no headers of our own.
  unsigned char nonce[16];
  bool drawn = false;
  {
    tls_work::Mark mark;
    drawn = RAND_bytes(nonce, sizeof nonce) == 1;
  }
  if (!drawn) return Error::io("no random bytes for the handshake key");
  // 16 random bytes give a 24-character key; the same key is later checked against the peer's
  // accept value.
  const std::string key = base64(nonce, sizeof nonce);
  std::string request = "GET " + target.target + " HTTP/1.1\r\nHost: " + target.host_header() +
                        "\r\nUpgrade: websocket\r\nConnection: upgrade\r\nSec-WebSocket-Key: " + key +
                        "\r\nSec-WebSocket-Version: 13\r\n\r\n";
  error_code ec;
  line->write_all(request, deadline, ec);
  // The stream's failures may be the TLS library's own.
  if (ec) return Error::io(tls_work::error_text(ec));

  http::response_parser<http::string_body> parser;
  // Bytes read but not yet taken by the parser; whatever is left once the answer is complete is
  // the surplus handed back with the stream.
  std::string pending;
  char buf[4096];
  while (!parser.is_done()) {
    std::size_t n = line->read_wait(buf, sizeof buf, deadline, ec);
    if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated) {
      ec.clear();
      // Nothing of an answer came: the parser would take the end for a whole answer of its defaults.
      if (!parser.got_some()) return Error::io(error_code(http::error::end_of_stream).message());
      // An end of stream after some bytes may complete an answer whose body runs to the close; the
      // parser reports an error if it does not.
      parser.put_eof(ec);
      if (ec) return Error::io(ec.message());
      break;
    }
    if (ec) return Error::io(tls_work::error_text(ec));
    pending.append(buf, n);
    std::size_t used = parser.put(asio::buffer(pending), ec);
    // put returns how many bytes it consumed; only those are dropped, so a partial header stays to
    // be fed again with the next read.
    pending.erase(0, used);
    if (ec == http::error::need_more) {
      ec.clear();
      continue;
    }
    if (ec) return Error::io(ec.message());
    // The header alone may leave the body's bytes unread.
    while (!parser.is_done() && !pending.empty()) {
      used = parser.put(asio::buffer(pending), ec);
      pending.erase(0, used);
      if (ec == http::error::need_more) {
        ec.clear();
        break;
      }
      if (ec) return Error::io(ec.message());
      if (used == 0) break;
    }
  }
  auto verdict = check_upgrade_answer(parser.get(), key, may_redirect);
  if (!verdict.ok()) return std::move(verdict).error();
  // A location means the peer redirected; the stream is dropped here, closing this connection
  // before the next handshake.
  if (*verdict) {
    location = std::move(*verdict);
    return Opened{};
  }
  line->watch_opening(nullptr);
  return Opened{std::move(line), std::move(pending)};
}

}  // namespace

Result<std::optional<std::string>> check_upgrade_answer(const http::response_header<>& answer, std::string_view key,
                                                        bool may_redirect) {
  if (answer.result() != http::status::switching_protocols) {
    unsigned status = answer.result_int();
    auto loc = answer.find(http::field::location);
    // A redirection needs permission, a 3xx status and a Location header; any other non-101
    // status, including a 3xx without Location, is refused with its status and reason.
    if (may_redirect && status >= 300 && status <= 399 && loc != answer.end())
      return std::optional<std::string>(std::string(loc->value()));
    return Error::io("HTTP error: " + std::to_string(status) + " " + std::string(answer.reason()));
  }
  auto refuse = [](websocket::error e) { return Error::io(error_code(e).message()); };
  // Each check of a 101 answer refuses with the matching Beast WebSocket error, so the message
  // names the failed requirement.
  if (answer.version() != 11) return refuse(websocket::error::bad_http_version);
  if (!has_token(answer[http::field::connection], "upgrade")) return refuse(websocket::error::no_connection);
  if (!has_token(answer[http::field::upgrade], "websocket")) return refuse(websocket::error::no_upgrade);
  auto accept = answer.find(http::field::sec_websocket_accept);
  if (accept == answer.end()) return refuse(websocket::error::no_sec_accept);
  if (accept->value() != accept_for(key)) return refuse(websocket::error::bad_sec_accept);
  return std::optional<std::string>();
}

Result<OpenedLine> open_line(const WsUrl& url, std::chrono::nanoseconds timeout, OpeningWatch* watch) {
  WsUrl target = url;
  for (int attempt = 0;; ++attempt) {
    std::optional<std::string> location;
    auto opened = handshake_once(target, timeout, attempt < kMaxRedirections, location, watch);
    if (!opened.ok()) return std::move(opened).error();
    // The returned url is the last target reached, which differs from `url` when redirections were
    // followed.
    if (!location) return OpenedLine{std::move(opened->line), std::move(opened->surplus), std::move(target)};
    auto next = redirect_target(target, *location);
    if (!next.ok()) return std::move(next).error();
    log::debug(kTarget, "redirected to " + next->text());
    target = std::move(next).value();
  }
}

}  // namespace vorel::transport
