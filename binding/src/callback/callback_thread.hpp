// One callback thread per CoreSDK: it takes pushes and session events off the callback channel and
// calls the user's callables with the interpreter lock held. It keeps one Python thread state for its
// whole life, and never touches Python once the interpreter has begun to shut down: an atexit hook
// stops every callback thread and waits a bounded time for them first. Nobody joins it: everything it
// needs is owned jointly with its CoreSDK, so it delivers what it holds and ends by itself.
#pragma once

#include <memory>
#include <mutex>
#include <variant>

#include "callback/callback_slots.hpp"
#include "transport/websocket_connection.hpp"
#include "util/channel.hpp"
#include "vorel/events/callback_message.hpp"

namespace vorel::py {

// What the thread is told about itself rather than handed to a callable.
enum class ThreadSignal {
  LookAtStopFlag,  // its CoreSDK or the exit hook set the stop flag
  SessionGone,     // the session core let go of the channel: every message of it has been queued
  OwnerGone,       // its CoreSDK went while a service object keeps the session: what came before is delivered
};

using CallbackItem = std::variant<vorel::CallbackMessage, ThreadSignal>;

// The connection the callback thread reads while it has nothing to do, so that a push wakes it alone.
// A message queued by another thread wakes it in the line it reads, which after a new login may still
// be the previous one (that line lets it go when it ends), not only in the latest.
class IdleLine {
 public:
  // The latest connection: the next one to read.
  void set(std::shared_ptr<vorel::transport::IdleReader> reader) {
    std::lock_guard lock(mutex_);
    latest_ = std::move(reader);
  }
  // The line to read now, marked as the one read until leave().
  std::shared_ptr<vorel::transport::IdleReader> enter() {
    std::lock_guard lock(mutex_);
    reading_ = latest_.lock();
    return reading_;
  }
  void leave() {
    std::lock_guard lock(mutex_);
    reading_.reset();
  }
  // Wakes the thread in the line it reads; it looks at its channel before it first waits there.
  void nudge() const {
    std::shared_ptr<vorel::transport::IdleReader> reader;
    {
      std::lock_guard lock(mutex_);
      reader = reading_;
    }
    if (reader) reader->nudge_idle();
  }

 private:
  mutable std::mutex mutex_;
  std::weak_ptr<vorel::transport::IdleReader> latest_;
  std::shared_ptr<vorel::transport::IdleReader> reading_;
};

// The session core's way into the callback channel. When the last holder lets it go (the session
// core and the threads it started), the callback thread learns that nothing more will come.
class ChannelSink final : public vorel::CallbackSink {
 public:
  ChannelSink(Sender<CallbackItem> sender, std::shared_ptr<IdleLine> line)
      : sender_(std::move(sender)), line_(std::move(line)) {}
  ChannelSink(const ChannelSink&) = delete;
  ChannelSink& operator=(const ChannelSink&) = delete;
  ~ChannelSink() override { send(ThreadSignal::SessionGone); }
  bool send_event(vorel::SdkEvent event) override { return send(vorel::CallbackMessage(std::move(event))); }
  bool send_push(vorel::PushMessage push) override { return send(vorel::CallbackMessage(std::move(push))); }
  void line_opened(std::shared_ptr<vorel::transport::IdleReader> line) override { line_->set(std::move(line)); }

 private:
  bool send(CallbackItem item) {
    bool sent = sender_.send(std::move(item));
    line_->nudge();
    return sent;
  }

  Sender<CallbackItem> sender_;
  std::shared_ptr<IdleLine> line_;
};

class CallbackThread {
 public:
  // Starts the thread; the caller holds the interpreter lock. Throws std::system_error when the thread
  // cannot be started. Once the interpreter is exiting no thread is started.
  static std::unique_ptr<CallbackThread> start(Receiver<CallbackItem> receiver, Sender<CallbackItem> waker,
                                               std::shared_ptr<CallbackSlots> slots, std::shared_ptr<IdleLine> line);

  CallbackThread(const CallbackThread&) = delete;
  CallbackThread& operator=(const CallbackThread&) = delete;
  // The thread runs on by itself until it ends.
  ~CallbackThread();

  // Sets the stop flag and wakes the thread; it ends after the item it is handling, if any. Never waits.
  void stop();

  // The owner is gone but the session goes on: the thread delivers what is queued now and then ends;
  // later messages reach no callable. Never waits.
  void finish();

  struct State;

 private:
  explicit CallbackThread(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// Registers the atexit hook that stops every callback thread and waits a bounded time for them, and the
// hook that, once the interpreter is gone, waits for every stopped line to send its close within its
// bound (once per process). The caller holds the interpreter lock; throws PythonError.
void install_exit_hook(PyObject* module);

// Stops every line still open and waits, within each line's bound, for its close to go: the hook above
// runs it once the interpreter is gone, and a child forked inside a callable as it ends.
void wait_for_closing_lines();

}  // namespace vorel::py
