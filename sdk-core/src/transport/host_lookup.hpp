// The name lookup of a line's opening, bounded by the handshake's deadline and watched like its other
// waits. getaddrinfo can be neither cancelled nor bounded, so the lookup runs on a thread of its own
// that owns everything it uses: a lookup its caller gave up on finishes there, alone.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <functional>
#include <string>

#include "transport/opening_watch.hpp"
#include "util/error.hpp"

namespace vorel::transport {

using Endpoints = boost::asio::ip::tcp::resolver::results_type;
// Resolves a host and port on the calling thread, however long that takes.
using Resolve = std::function<Result<Endpoints>(const std::string& host, const std::string& port)>;

// The system's resolver.
Result<Endpoints> system_resolve(const std::string& host, const std::string& port);

// The endpoints of `host`, or the resolver's error; the handshake's timeout error once `deadline`
// passes, and the aborted-operation error once `watch` (if any) says so, whichever comes first.
Result<Endpoints> look_up(const std::string& host, const std::string& port,
                          std::chrono::steady_clock::time_point deadline, OpeningWatch* watch,
                          Resolve resolve = system_resolve);

}  // namespace vorel::transport
