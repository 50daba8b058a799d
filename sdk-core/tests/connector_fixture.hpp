// Shared pieces of the connector and session tests: a request body, a recording callback sink and an
// event collector.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "util/channel.hpp"
#include "util/text.hpp"
#include "vorel/events/event_listener.hpp"

namespace vorel::testing {

struct TestBody {
  std::string symb;
};
inline void write_members(const TestBody& b, nlohmann::json& o) { o["symb"] = b.symb; }
inline std::string text_form(const TestBody& b) { return "TestBody { symb: " + text::quoted(b.symb) + " }"; }

// A bare login-like record, sent without the envelope.
struct BareBody {
  std::string ptid;
};
inline nlohmann::json request_json(const BareBody& b) { return {{"ptid", b.ptid}, {"_json", 1}}; }
inline std::string text_form(const BareBody& b) { return "BareBody { ptid: " + text::quoted(b.ptid) + " }"; }

template <class T>
class Collector {
 public:
  void add(T v) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(v));
    }
    cv_.notify_all();
  }
  // Waits until `pred` holds over the items collected so far.
  template <class Pred>
  bool wait(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return pred(items_); });
  }
  std::vector<T> items() const {
    std::lock_guard lock(mutex_);
    return items_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<T> items_;
};

class RecordingSink : public CallbackSink {
 public:
  bool send_event(SdkEvent event) override {
    events.add(event_code(event));
    return true;
  }
  bool send_push(PushMessage push) override {
    pushes.add(std::move(push));
    return true;
  }
  Collector<std::string> events;
  Collector<PushMessage> pushes;
};

// Drains an event channel on its own thread.
class EventDrain {
 public:
  EventDrain() {
    auto [s, r] = make_channel<SdkEvent>();
    sender = std::move(s);
    thread_ = std::thread([this, r = std::move(r)]() mutable {
      while (auto e = r.recv()) events.add(e->kind);
    });
  }
  ~EventDrain() {
    sender = EventSender();
    thread_.join();
  }
  bool wait_for(SdkEvent::Kind kind, std::size_t count = 1) {
    return events.wait([&](const auto& v) { return std::count(v.begin(), v.end(), kind) >= static_cast<long>(count); });
  }
  EventSender sender;
  Collector<SdkEvent::Kind> events;

 private:
  std::thread thread_;
};

}  // namespace vorel::testing
