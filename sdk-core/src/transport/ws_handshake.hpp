// The opening of a line: TCP to every address of the host in turn (no delay: small frames leave at
// once), TLS for wss (the chain trusted by the system store, the host name checked), the standard
// upgrade with no headers of our own, and redirections within the same scheme.
#pragma once

#include <chrono>
#include <memory>
#include <string>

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

// Follows at most 254 redirections; each handshake is bounded by `timeout`.
Result<OpenedLine> open_line(const WsUrl& url, std::chrono::nanoseconds timeout);

}  // namespace vorel::transport
