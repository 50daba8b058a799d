// How the trading classes reach the session core. The arguments are copied out of their Python
// objects first; then the interpreter lock is released, the session locked, the operation run and the
// session unlocked, and only then is the interpreter lock taken back to build the result. No thread
// ever waits for a session mutex while it holds the interpreter lock.
#pragma once

#include <Python.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "py_runtime/errors.hpp"
#include "py_runtime/interpreter_lock.hpp"
#include "py_runtime/record_class.hpp"
#include "util/error.hpp"
#include "util/log.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"
#include "vorel/vorel_sdk/stock/order.hpp"
#include "vorel/vorel_sdk/stock/order_requests.hpp"

namespace vorel::py {

// What a Stock, Accounting (and the other trading objects) hold: a share of the one session core.
struct SessionHandle {
  std::shared_ptr<SdkCore> core;
};

// A query: `op(SdkCore&)` under the session lock, with the interpreter lock released.
template <class F>
auto run_locked(const std::shared_ptr<SdkCore>& core, F&& op) {
  using R = decltype(op(*core));
  std::optional<R> out;
  {
    WithoutInterpreterLock unlocked;
    auto session = core->lock();
    out.emplace(op(*core));
  }
  return std::move(*out);
}

// An order call: the operation sends under the session lock and hands back its pending reply; the
// reply is awaited after the session is unlocked. The elapsed-time line ("[label]: 1.2ms") follows a
// successful wait only.
template <class F>
Result<nlohmann::json> run_order_call(const std::shared_ptr<SdkCore>& core, const char* label, F&& op) {
  std::optional<Result<nlohmann::json>> out;
  {
    WithoutInterpreterLock unlocked;
    auto start = std::chrono::steady_clock::now();
    std::optional<Result<transport::PendingReply>> sent;
    {
      auto session = core->lock();
      sent.emplace(op(*core));
    }
    if (!sent->ok()) {
      out.emplace(Error(into_sdk_error(std::move(*sent).error())));
    } else {
      out.emplace(stock::wait_stock_order_reply(std::move(*sent).value()));
      if (out->ok())
        log::info(stock::kClientTarget, std::string("[") + label + "]: " +
                                            stock::duration_text(std::chrono::steady_clock::now() - start));
    }
  }
  return std::move(*out);
}

// The share of the session core held by a Stock or Accounting object.
template <class Handle>
std::shared_ptr<SdkCore> core_of(PyObject* self) {
  return borrow<Handle>(self)->core;
}

}  // namespace vorel::py
