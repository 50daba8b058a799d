/*
 * Obtains the market-data token in two legs: exchange_realtime_token asks the gateway for an
 * authorisation text through query_call, then post_sdk_token POSTs that text to the market-data
 * service and returns the reply's "token". post_sdk_token runs a private io_context on the calling
 * thread. One coroutine, post_once, walks resolve, connect, handshake, write and read, while a
 * single timer cancels whichever step is pending when the limit passes. The TLS objects are made
 * and destroyed under a tls_work::Mark, and the stream's handlers run under one through
 * MarkedExecutor.
 */
#include "vorel/vorel_sdk/auth/realtime_token.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <optional>
#include <utility>
#include <nlohmann/json.hpp>

#include "transport/tls_failure.hpp"
#include "util/log.hpp"
#include "util/tls_work.hpp"
#include "vorel/methods/login_requests.hpp"
#include "vorel/methods/services.hpp"
#include "vorel/vorel_sdk/operation.hpp"

namespace vorel::auth {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;

constexpr std::string_view kTarget = "sdk_core::vorel::vorel_sdk::auth::auth";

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
  // Any ']' in the authority makes the whole authority the host and leaves port 443. Otherwise the
  // text after the last colon is the port.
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

// Runs each function it is given (the exchange's handlers, which call into the TLS library) under a mark
// the exit waits for; the io_context waits for the network between them, outside any mark.
template <class Inner>
class MarkedExecutor {
 public:
  explicit MarkedExecutor(Inner inner) : inner_(std::move(inner)) {}

  // query passes straight through. require and prefer wrap their result again, so any executor
  // asio derives from this one still runs its work under a mark.
  template <class Property>
  auto query(const Property& p) const -> decltype(asio::query(std::declval<const Inner&>(), p)) {
    return asio::query(inner_, p);
  }
  template <class Property>
  auto require(const Property& p) const
      -> MarkedExecutor<std::decay_t<decltype(asio::require(std::declval<const Inner&>(), p))>> {
    return MarkedExecutor<std::decay_t<decltype(asio::require(inner_, p))>>(asio::require(inner_, p));
  }
  template <class Property>
  auto prefer(const Property& p) const
      -> MarkedExecutor<std::decay_t<decltype(asio::prefer(std::declval<const Inner&>(), p))>> {
    return MarkedExecutor<std::decay_t<decltype(asio::prefer(inner_, p))>>(asio::prefer(inner_, p));
  }
  template <class F>
  void execute(F&& f) const {
    // The mark is taken on the thread that runs the function and released when the function
    // returns, so it covers only that handler's own run.
    inner_.execute([f = std::forward<F>(f)]() mutable {
      tls_work::Mark mark;
      std::move(f)();
    });
  }
  // Equality looks only at the inner executors, so two wrappers of the same io_context executor
  // compare equal.
  friend bool operator==(const MarkedExecutor& a, const MarkedExecutor& b) noexcept { return a.inner_ == b.inner_; }
  friend bool operator!=(const MarkedExecutor& a, const MarkedExecutor& b) noexcept { return !(a == b); }

 private:
  Inner inner_;
};

}  // namespace

namespace {

// One exchange, every step asynchronous so that the one time limit covers them all.
asio::awaitable<Status> post_once(beast::ssl_stream<beast::tcp_stream>& stream, asio::ip::tcp::resolver& resolver,
                                  const HttpsUrl& url, const std::string& payload,
                                  http::response<http::string_body>& res) {
  // redirect_error makes each await store its failure in ec instead of throwing, so every step is
  // a single `if (ec)` check. `failed` turns ec into text together with the TLS stream's own
  // details.
  beast::error_code ec;
  auto token = asio::redirect_error(asio::use_awaitable, ec);
  auto failed = [&] { return realtime_error(transport::tls_failure_text(ec, stream.native_handle())); };

  // When the timer fires, the resolver is cancelled or the socket is closed, and the pending step
  // ends here with ec set.
  auto endpoints = co_await resolver.async_resolve(url.host, url.port, token);
  if (ec) co_return failed();
  co_await beast::get_lowest_layer(stream).async_connect(endpoints, token);
  if (ec) co_return failed();
  co_await stream.async_handshake(ssl::stream_base::client, token);
  if (ec) co_return failed();

  // The 11 selects HTTP/1.1. Host must be set by hand because the request line carries only the
  // path.
  http::request<http::string_body> req{http::verb::post, url.path, 11};
  req.set(http::field::host, url.host);
  req.set(http::field::content_type, "application/json");
  req.body() = nlohmann::json{{"payload", payload}}.dump();
  // prepare_payload sets Content-Length from the JSON body.
  req.prepare_payload();
  co_await http::async_write(stream, req, token);
  if (ec) co_return failed();

  beast::flat_buffer buffer;
  // The reply is read into the caller's `res`, so post_sdk_token reads its status and body after
  // io.run returns.
  co_await http::async_read(stream, buffer, res, token);
  if (ec) co_return failed();
  // The reply is complete (its length is known); no TLS close is awaited from a peer that may skip it.
  co_return Status{};
}

}  // namespace

Result<std::string> post_sdk_token(const std::string& base_url, const std::string& payload,
                                   std::chrono::nanoseconds time_limit) {
  // The token path is appended to base_url as text. An unparsable result returns RealtimeError
  // before any network work starts.
  auto url = parse_https_url(base_url + std::string(kSdkTokenPath));
  if (!url) return std::move(url).error();
  http::response<http::string_body> res;
  try {
    // Each call gets a fresh io_context. io.run returns once the coroutine's completion and the
    // timer's wait have both finished.
    asio::io_context io;
    const MarkedExecutor marked(io.get_executor());
    // The TLS objects are made and let go under a mark, and used only by handlers run on `marked`.
    std::optional<ssl::context> ctx;
    std::optional<beast::ssl_stream<beast::tcp_stream>> tls;
    // let_go is declared after ctx and tls, so it is destroyed before them, on every return and on
    // exceptions. It resets the stream before the context the stream was built from.
    struct LetGo {
      std::optional<ssl::context>& ctx;
      std::optional<beast::ssl_stream<beast::tcp_stream>>& tls;
      ~LetGo() {
        tls_work::Mark mark;
        tls.reset();
        ctx.reset();
      }
    } let_go{ctx, tls};
    {
      tls_work::Mark mark;
      ctx.emplace(ssl::context::tls_client);
      ctx->set_default_verify_paths();
      ctx->set_verify_mode(ssl::verify_peer);
      // The stream is built on `marked`, so the handlers of its operations run under a mark.
      tls.emplace(marked, *ctx);
      // The name is sent for SNI and checked against the server's certificate.
      if (!transport::expect_peer_name(tls->native_handle(), url->host))
        return realtime_error("cannot set the server name");
    }
    auto& stream = *tls;
    asio::ip::tcp::resolver resolver(io);

    // The one limit over the whole exchange: when it passes, whatever step runs is cancelled.
    bool timed_out = false;
    // The timer lives on the plain executor. Its handler touches only the resolver and the TCP
    // socket beneath the TLS layer.
    asio::steady_timer limit(io);
    limit.expires_after(time_limit);
    limit.async_wait([&](beast::error_code ec) {
      // A cancelled wait, as after limit.cancel(), does nothing, so an exchange that finished in
      // time is never flagged as timed out.
      if (ec) return;
      timed_out = true;
      resolver.cancel();
      beast::get_lowest_layer(stream).close();
    });

    // This starting value survives only if the completion handler never runs.
    Status outcome = realtime_error("the exchange did not finish");
    // The completion handler cancels the timer first, so io.run need not wait out the limit. An
    // exception escaping the coroutine is turned into a RealtimeError carrying its text.
    asio::co_spawn(marked, post_once(stream, resolver, *url, payload, res), [&](std::exception_ptr ep, Status st) {
      limit.cancel();
      if (ep) {
        try {
          std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          st = realtime_error(e.what());
        }
      }
      outcome = std::move(st);
    });
    io.run();
    // A timeout is reported only together with a failed outcome; with the default 30 s limit the
    // text reads "within 30000 ms". If the exchange succeeded just as the timer fired, success
    // wins.
    if (timed_out && !outcome.ok())
      return realtime_error("no answer from the market-data service within " +
                            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(time_limit).count()) +
                            " ms");
    if (!outcome.ok()) return std::move(outcome).error();
  } catch (const std::exception& e) {
    // A system_error's text was made as it was thrown, under the mark of the step that threw.
    return realtime_error(e.what());
  }

  // Statuses below 400, including redirects, are not followed and go on to the JSON parse.
  if (res.result_int() >= 400)
    return realtime_error("HTTP status client error (" + std::to_string(res.result_int()) + " " +
                          std::string(res.reason()) + ") for url (" + base_url + std::string(kSdkTokenPath) + ")");
  nlohmann::json body;
  try {
    body = nlohmann::json::parse(res.body());
  } catch (const nlohmann::json::exception& e) {
    return Error::json(e.what());
  }
  // The body must be an object with a string "token"; for example, {"token": 5} or [] gives
  // ResponseFormatError.
  auto it = body.is_object() ? body.find("token") : body.end();
  if (!body.is_object() || it == body.end() || !it->is_string())
    return SdkError::with_err(SdkError::Kind::ResponseFormatError, "the market-data reply has no token");
  return it->get<std::string>();
}

Result<std::string> exchange_realtime_token(SdkCore& core) {
  // The session lock covers the check and the send only: neither the gateway's reply nor the
  // market-data service is awaited with it held.
  auto reply = query_call(core, WaitingService::AuthEncrypt, [&]() -> Result<methods::AuthEncrypt> {
    // The permission check runs inside the builder, under the session lock. A refusal therefore
    // stops the call before anything is sent.
    if (auto s = core.check_permission(Permission::MarketData); !s) return std::move(s).error();
    log::info(kTarget, "[login] exchange_realtime_token");
    return methods::AuthEncrypt{};
  });
  if (!reply) {
    // A refused permission is not a failed call.
    if (const SdkError* e = reply.error().sdk_error(); e && e->kind == SdkError::Kind::PermissionDenied)
      return reply.error();
    return to_login_error2(reply.error());
  }
  const nlohmann::json* auth = nullptr;
  // Reads {"XPSAUTHN": {"auth": text}}. contains() is checked first because at() throws when the
  // path is absent.
  auto ptr = nlohmann::json::json_pointer("/XPSAUTHN/auth");
  if (reply->contains(ptr)) auth = &reply->at(ptr);
  if (!auth || !auth->is_string())
    return SdkError::with_err(SdkError::Kind::ResponseFormatError, "the gateway reply has no authorisation text");
  log::info(kTarget, "[realtime] url= " + std::string(kRealtimeRestUrl));
  // The service is called with the default kTokenTimeLimit.
  auto token = post_sdk_token(std::string(kRealtimeRestUrl), auth->get<std::string>());
  if (!token) return token;
  log::info(kTarget, "realtime token = ***");
  return token;
}

}  // namespace vorel::auth
