// The byte stream under the session.
#include "transport/line_stream.hpp"

#include <boost/asio/ssl.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/ssl.hpp>

#include "line_test_support.hpp"

using namespace vorel::line_test;
namespace beast = boost::beast;

TEST(LineStream, WritingToAPeerThatResetTheLineFailsWithoutASignal) {
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "TLS" : "TCP");
    asio::io_context ioc;
    tcp::acceptor acceptor(ioc, {asio::ip::make_address("127.0.0.1"), 0});
    std::promise<void> reset;
    auto ctx = pki().server_context(pki().good.get());
    std::thread server([&] {
      tcp::socket socket(ioc);
      beast::error_code ec;
      acceptor.accept(socket, ec);
      if (ec) return reset.set_value();
      beast::ssl_stream<tcp::socket&> tls(socket, *ctx);
      if (secure) tls.handshake(asio::ssl::stream_base::server, ec);
      // Closed with nothing lingering: the peer answers every later segment with a reset.
      socket.set_option(asio::socket_base::linger(true, 0), ec);
      socket.close(ec);
      reset.set_value();
    });
    tcp::socket client(ioc);
    client.connect(acceptor.local_endpoint());
    client.non_blocking(true);
    LineStream line(client.release());
    if (secure) {
      Status st = line.start_tls("127.0.0.1", std::chrono::steady_clock::now() + 10s);
      ASSERT_TRUE(st.ok()) << st.error().text();
    }
    reset.get_future().wait();
    server.join();
    // The first write may still be taken; the reset then fails the later ones. A signal would end the
    // process here instead.
    const std::string bytes(4096, 'x');
    boost::system::error_code ec;
    for (int i = 0; i < 100 && !ec; ++i) {
      ec.clear();
      (void)line.write_some(bytes.data(), bytes.size(), ec);
      if (ec == asio::error::would_block) {
        ec.clear();
        pollfd p{line.fd(), POLLOUT, 0};
        (void)::poll(&p, 1, 1000);
      }
    }
    EXPECT_TRUE(ec) << "every write was taken";
    // And once more after the failure.
    ec.clear();
    (void)line.write_some(bytes.data(), bytes.size(), ec);
    EXPECT_TRUE(ec);
  }
}
