#include "vorel/vorel_sdk/auth/realtime_token.hpp"

#include <chrono>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <nlohmann/json.hpp>
#include <openssl/ssl.h>

#include "util/log.hpp"
#include "vorel/methods/services.hpp"
#include "vorel/models/auth/login_request.hpp"
#include "vorel/vorel_sdk/operation.hpp"

namespace vorel::auth {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;

constexpr std::string_view kTarget = "sdk_core::vorel::vorel_sdk::auth::auth";
constexpr auto kTimeLimit = std::chrono::seconds(30);

struct HttpsUrl {
  std::string host;
  std::string port = "443";
  std::string path;
};

Result<HttpsUrl> parse_https_url(const std::string& url) {
  constexpr std::string_view scheme = "https://";
  if (url.rfind(scheme, 0) != 0) return SdkError::with_err(SdkError::Kind::RealtimeError, "not an https URL: " + url);
  std::string rest = url.substr(scheme.size());
  auto slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  HttpsUrl out;
  out.path = slash == std::string::npos ? "/" : rest.substr(slash);
  auto colon = authority.rfind(':');
  if (colon != std::string::npos && authority.find(']') == std::string::npos) {
    out.host = authority.substr(0, colon);
    out.port = authority.substr(colon + 1);
  } else {
    out.host = authority;
  }
  if (out.host.empty()) return SdkError::with_err(SdkError::Kind::RealtimeError, "no host in URL: " + url);
  return out;
}

Error realtime_error(const std::string& what) { return SdkError::with_err(SdkError::Kind::RealtimeError, what); }

}  // namespace

Result<std::string> post_sdk_token(const std::string& base_url, const std::string& payload) {
  auto url = parse_https_url(base_url + std::string(kSdkTokenPath));
  if (!url) return std::move(url).error();
  try {
    asio::io_context io;
    ssl::context ctx(ssl::context::tls_client);
    ctx.set_default_verify_paths();
    ctx.set_verify_mode(ssl::verify_peer);
    beast::ssl_stream<beast::tcp_stream> stream(io, ctx);
    // The name is sent for SNI and checked against the server's certificate.
    if (!SSL_set_tlsext_host_name(stream.native_handle(), url->host.c_str()))
      return realtime_error("cannot set the server name");
    stream.set_verify_callback(ssl::host_name_verification(url->host));

    asio::ip::tcp::resolver resolver(io);
    beast::get_lowest_layer(stream).expires_after(kTimeLimit);
    beast::get_lowest_layer(stream).connect(resolver.resolve(url->host, url->port));
    stream.handshake(ssl::stream_base::client);

    http::request<http::string_body> req{http::verb::post, url->path, 11};
    req.set(http::field::host, url->host);
    req.set(http::field::content_type, "application/json");
    req.body() = nlohmann::json{{"payload", payload}}.dump();
    req.prepare_payload();
    http::write(stream, req);

    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    beast::error_code ignored;
    stream.shutdown(ignored);

    if (res.result_int() >= 400)
      return realtime_error("HTTP status client error (" + std::to_string(res.result_int()) + " " +
                            std::string(res.reason()) + ") for url (" + base_url + std::string(kSdkTokenPath) + ")");
    nlohmann::json body;
    try {
      body = nlohmann::json::parse(res.body());
    } catch (const nlohmann::json::exception& e) {
      return Error::json(e.what());
    }
    auto it = body.is_object() ? body.find("token") : body.end();
    if (!body.is_object() || it == body.end() || !it->is_string())
      return SdkError::with_err(SdkError::Kind::ResponseFormatError, "the market-data reply has no token");
    return it->get<std::string>();
  } catch (const beast::system_error& e) {
    return realtime_error(e.code().message());
  } catch (const std::exception& e) {
    return realtime_error(e.what());
  }
}

Result<std::string> exchange_realtime_token(SdkCore& core) {
  // The session lock covers the check and the send only: neither the gateway's reply nor the
  // market-data service is awaited with it held.
  auto reply = query_call(core, WaitingService::AuthEncrypt, [&]() -> Result<models::AuthEncrypt> {
    if (auto s = core.check_permission(Permission::MarketData); !s) return std::move(s).error();
    log::info(kTarget, "[login] exchange_realtime_token");
    return models::AuthEncrypt{};
  });
  if (!reply) {
    // A refused permission is not a failed call.
    if (const SdkError* e = reply.error().sdk_error(); e && e->kind == SdkError::Kind::PermissionDenied) return reply.error();
    return to_login_error2(reply.error());
  }
  const nlohmann::json* auth = nullptr;
  auto ptr = nlohmann::json::json_pointer("/XPSAUTHN/auth");
  if (reply->contains(ptr)) auth = &reply->at(ptr);
  if (!auth || !auth->is_string())
    return SdkError::with_err(SdkError::Kind::ResponseFormatError, "the gateway reply has no authorisation text");
  log::info(kTarget, "[realtime] url= " + std::string(kRealtimeRestUrl));
  auto token = post_sdk_token(std::string(kRealtimeRestUrl), auth->get<std::string>());
  if (!token) return token;
  log::info(kTarget, "realtime token = ***");
  return token;
}

}  // namespace vorel::auth
