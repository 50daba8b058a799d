// The gateway address, taken apart for connecting, and the rule for following a handshake redirection.
#pragma once

#include <string>
#include <string_view>

#include "util/error.hpp"

namespace vorel::transport {

struct WsUrl {
  bool secure = false;  // wss
  std::string host;     // without brackets for an IPv6 literal
  std::string port;     // always set: the default one when the URL has none
  std::string target;   // path and query, at least "/"

  // The value of the Host header: the host, and the port when it is not the scheme's default.
  std::string host_header() const;
  std::string text() const;
};

// Whether `text` reads as an absolute URL of any scheme (the session's configuration check); a URL of
// another scheme than ws or wss passes here and fails when the connection is attempted.
Status check_absolute_url(std::string_view text);

// Reads an absolute ws:// or wss:// URL.
Result<WsUrl> parse_ws_url(std::string_view text);

// Where a redirection may lead: an absolute URL of the same scheme only, so that a wss connection
// never moves to plain ws.
Result<WsUrl> redirect_target(const WsUrl& from, std::string_view location);

// Whether the host is an IP address literal (no SNI is sent for those).
bool is_ip_literal(std::string_view host);

}  // namespace vorel::transport
