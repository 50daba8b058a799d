#include "transport/host_lookup.hpp"

#include <algorithm>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/core/error.hpp>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace vorel::transport {

namespace {

// What a lookup and its caller share: the caller may be gone by the time the answer comes.
struct Answer {
  std::mutex mutex;
  std::condition_variable ready_cv;  // woken by the lookup's thread once the answer is in
  std::optional<Result<Endpoints>> result;
};

}  // namespace

Result<Endpoints> system_resolve(const std::string& host, const std::string& port) {
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::resolver resolver(ioc);
  boost::system::error_code ec;
  auto endpoints = resolver.resolve(host, port, ec);
  if (ec) return Error::io(ec.message());
  return endpoints;
}

Result<Endpoints> look_up(const std::string& host, const std::string& port,
                          std::chrono::steady_clock::time_point deadline, OpeningWatch* watch, Resolve resolve) {
  using Clock = std::chrono::steady_clock;
  auto answer = std::make_shared<Answer>();
  try {
    std::thread([answer, host, port, resolve = std::move(resolve)] {
      auto result = resolve(host, port);
      {
        std::lock_guard lock(answer->mutex);
        answer->result.emplace(std::move(result));
      }
      answer->ready_cv.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    return Error::io(e.what());
  }
  for (;;) {
    {
      std::unique_lock lock(answer->mutex);
      auto left = std::max(deadline - Clock::now(), Clock::duration::zero());
      if (watch) left = std::min<Clock::duration>(left, OpeningWatch::kSlice);
      answer->ready_cv.wait_for(lock, left, [&] { return answer->result.has_value(); });
      if (answer->result) return std::move(*answer->result);
    }
    // The watch's check may take the interpreter's lock: it is asked with the answer's lock let go.
    if (Clock::now() >= deadline) return Error::io(boost::system::error_code(boost::beast::error::timeout).message());
    if (watch && watch->ended())
      return Error::io(boost::system::error_code(boost::asio::error::operation_aborted).message());
  }
}

}  // namespace vorel::transport
