// The opening of a line: TCP to every address of the host in turn (no delay: small frames leave at
// once), TLS for wss (the chain trusted by the system store, the host name checked), the standard
// upgrade with no headers of our own, and redirections within the same scheme.
#pragma once

#include <boost/beast/http/message.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "transport/line_stream.hpp"
#include "transport/ws_url.hpp"
#include "util/error.hpp"

namespace vorel::transport {

// An opened line: its stream, the bytes read past the handshake's answer, and where it ended up.
struct OpenedLine {
  std::unique_ptr<LineStream> line;
  std::string surplus;
  WsUrl url;
};

// The verdict on one handshake's answer to the request that sent `key`: the line is open (no location),
// a redirection to follow (its location), or the refusal. A redirection that may not be followed any
// more is refused like any other status.
Result<std::optional<std::string>> check_upgrade_answer(const boost::beast::http::response_header<>& answer,
                                                        std::string_view key, bool may_redirect);

// Follows at most 254 redirections; each handshake is bounded by `timeout`, and every wait ends early
// when `watch` (if any) says so. A redirection answering the last handshake is the error.
Result<OpenedLine> open_line(const WsUrl& url, std::chrono::nanoseconds timeout, OpeningWatch* watch = nullptr);

}  // namespace vorel::transport
