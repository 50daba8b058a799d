/*
 * Parses and checks URLs for the gateway connection. check_absolute_url only asks whether text
 * reads as an absolute URL, checking a host and port for schemes that name one. parse_ws_url turns
 * a ws or wss URL into a WsUrl with the host lowered, a port always set and a target of at least
 * "/". redirect_target runs a Location value through parse_ws_url and refuses a change between ws
 * and wss. WsUrl's own methods rebuild the Host header and a printable URL from those parts.
 */
#include "transport/ws_url.hpp"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <cctype>

namespace vorel::transport {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Accepts bytes 0x21 to 0x7E only, so spaces, control bytes, DEL and any byte above 0x7F fail.
bool visible_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f; });
}

bool scheme_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; }

// Port text of an authority: empty, or decimal within 16 bits.
bool valid_port(std::string_view port) {
  if (port.empty()) return true;
  // The length check comes first so stoul never sees more than five digits; "65536" passes it and
  // fails the range.
  return port.size() <= 5 && std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }) &&
         std::stoul(std::string(port)) <= 65535;
}

}  // namespace

Status check_absolute_url(std::string_view text) {
  auto fail = [](std::string_view why) { return Error::message(std::string(why)); };
  // Spaces, control bytes and DEL are refused, but bytes above 0x7F pass this check.
  if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return c > 0x20 && c != 0x7f; }))
    return fail("invalid character in URL");
  auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])) ||
      !std::all_of(text.begin(), text.begin() + colon, scheme_char))
    return fail("relative URL without a base");
  const std::string scheme = lower(text.substr(0, colon));
  // Schemes whose URLs name a host need one; others may hold anything after the colon.
  constexpr std::string_view kWithHost[] = {"http", "https", "ws", "wss", "ftp"};
  if (std::find(std::begin(kWithHost), std::end(kWithHost), scheme) == std::end(kWithHost)) return {};
  std::string_view rest = text.substr(colon + 1);
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  std::string_view authority = rest.substr(0, rest.find_first_of("/\\?#"));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority, port;
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos || !is_ip_literal(authority.substr(1, close - 1)))
      return fail("invalid IPv6 address");
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after.front() != ':') return fail("invalid port number");
    if (!after.empty()) port = after.substr(1);
  } else if (auto c = authority.rfind(':'); c != std::string_view::npos) {
    host = authority.substr(0, c);
    port = authority.substr(c + 1);
  }
  if (host.empty()) return fail("empty host");
  if (!valid_port(port)) return fail("invalid port number");
  return {};
}

std::string WsUrl::host_header() const {
  // A colon in the host marks an IPv6 literal, which the Host header must bracket; wss to ::1 on
  // 8443 gives "[::1]:8443".
  std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  if (port != (secure ? "443" : "80")) h += ":" + port;
  return h;
}

std::string WsUrl::text() const {
  std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  // Unlike the Host header, the printed URL always carries the port, the default one included.
  return std::string(secure ? "wss://" : "ws://") + h + ":" + port + target;
}

bool is_ip_literal(std::string_view host) {
  boost::system::error_code ec;
  boost::asio::ip::make_address(std::string(host), ec);
  return !ec;
}

Result<WsUrl> parse_ws_url(std::string_view text) {
  auto fail = [&](std::string_view why) {
    return Error::message("invalid WebSocket URL " + std::string(text) + ": " + std::string(why));
  };
  if (!visible_ascii(text)) return fail("holds blanks or characters outside visible ASCII");
  auto sep = text.find("://");
  if (sep == std::string_view::npos) return fail("relative URL without a base");
  WsUrl url;
  std::string scheme = lower(text.substr(0, sep));
  if (scheme == "wss") {
    url.secure = true;
  } else if (scheme != "ws") {
    return fail("URL scheme not supported");
  }
  std::string_view rest = text.substr(sep + 3);
  auto path_at = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, path_at);
  std::string_view tail = path_at == std::string_view::npos ? std::string_view{} : rest.substr(path_at);
  // The fragment is never sent, so it is cut from the target.
  if (auto hash = tail.find('#'); hash != std::string_view::npos) tail = tail.substr(0, hash);
  if (authority.find('@') != std::string_view::npos) return fail("user information is not allowed");

  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return fail("unclosed IPv6 address");
    // The bracketed text is kept without brackets and without lowering; it must then parse as an
    // IP address.
    url.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return fail("invalid port");
      port = after.substr(1);
    }
    if (!is_ip_literal(url.host)) return fail("invalid IPv6 address");
  } else {
    // The last colon splits off the port; only a bracketed host may hold colons of its own.
    auto colon = authority.rfind(':');
    if (colon != std::string_view::npos) {
      port = authority.substr(colon + 1);
      authority = authority.substr(0, colon);
    }
    url.host = lower(authority);
  }
  if (url.host.empty()) return fail("empty host");
  if (!port.empty()) {
    if (!valid_port(port)) return fail("invalid port");
    url.port = std::string(port);
  } else {
    url.port = url.secure ? "443" : "80";
  }
  url.target = tail.empty() ? "/" : std::string(tail);
  if (url.target.front() == '?') url.target.insert(url.target.begin(), '/');
  return url;
}

Result<WsUrl> redirect_target(const WsUrl& from, std::string_view location) {
  // A Location must be an absolute ws or wss URL; a relative one fails here as "relative URL
  // without a base".
  auto next = parse_ws_url(location);
  if (!next.ok()) return std::move(next).error();
  if (next->secure != from.secure)
    return Error::message("redirection to " + std::string(location) + " refused: it changes the URL scheme");
  return next;
}

}  // namespace vorel::transport
