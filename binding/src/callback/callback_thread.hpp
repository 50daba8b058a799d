// One callback thread per CoreSDK: it takes pushes and session events off the callback channel and
// calls the user's callables with the interpreter lock held. It keeps one Python thread state for its
// whole life, and never touches Python once the interpreter has begun to shut down: an atexit hook
// stops every callback thread and waits for it first.
#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "callback/callback_slots.hpp"
#include "util/channel.hpp"
#include "vorel/events/callback_message.hpp"
#include "vorel/events/callback_message.hpp"

namespace vorel::py {

// An empty item only wakes the thread so that it looks at its stop flag.
using CallbackItem = std::optional<vorel::CallbackMessage>;

// The session core's way into the callback channel.
class ChannelSink final : public vorel::CallbackSink {
 public:
  explicit ChannelSink(Sender<CallbackItem> sender) : sender_(std::move(sender)) {}
  bool send_event(vorel::SdkEvent event) override { return sender_.send(vorel::CallbackMessage(std::move(event))); }
  bool send_push(vorel::PushMessage push) override { return sender_.send(vorel::CallbackMessage(std::move(push))); }

 private:
  Sender<CallbackItem> sender_;
};

class CallbackThread {
 public:
  // Starts the thread; the caller holds the interpreter lock. Throws std::system_error when the thread
  // cannot be started.
  static std::shared_ptr<CallbackThread> start(Receiver<CallbackItem> receiver, Sender<CallbackItem> waker,
                                               std::shared_ptr<CallbackSlots> slots);

  // Sets the stop flag and wakes the thread; it ends after the item it is handling, if any. Never waits.
  void stop();

  struct State;

 private:
  explicit CallbackThread(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// Registers the atexit hook that stops and waits for every callback thread (once per process).
// The caller holds the interpreter lock; throws PythonError.
void install_exit_hook(PyObject* module);

}  // namespace vorel::py
