#include "callback/callback_thread.hpp"

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "callback/push_record.hpp"
#include "py_runtime/convert.hpp"
#include "py_runtime/errors.hpp"
#include "py_runtime/interpreter_lock.hpp"
#include "util/log.hpp"

namespace vorel::py {

namespace {

constexpr std::string_view kTarget = "vorel_qon::callback";

// Every callback thread that has not ended yet; the exit hook waits for this set to empty.
struct LiveThreads {
  std::mutex mutex;
  std::condition_variable ended;
  std::set<CallbackThread::State*> live;
  bool exiting = false;
};

LiveThreads& live_threads() {
  static auto* threads = new LiveThreads;  // never destroyed: threads may outlive static destruction
  return *threads;
}

}  // namespace

struct CallbackThread::State {
  std::atomic<bool> stop{false};
  Sender<CallbackItem> waker;
  std::shared_ptr<CallbackSlots> slots;

  void wake() {
    stop.store(true);
    waker.send(std::nullopt);
  }
};

namespace {

// Builds the two arguments and calls the slot's object; whatever it raises is discarded.
void dispatch(const CallbackSlots& slots, vorel::CallbackMessage&& message) {
  try {
    Ref callable = slots.get(vorel::callback_slot(message));
    if (!callable) {
      if (auto* push = std::get_if<vorel::PushMessage>(&message)) note_undelivered_push(*push);
      return;
    }
    Ref first, second;
    if (auto* event = std::get_if<vorel::SdkEvent>(&message)) {
      first = to_py(vorel::event_code(*event));
      second = to_py(vorel::event_message(*event));
    } else {
      auto& push = std::get<vorel::PushMessage>(message);
      auto args = push_args_into_py(push);
      if (!args) return;  // undecodable: logged by the decoder
      first = std::move(args->first);
      second = std::move(args->second);
    }
    Ref args = check(PyTuple_Pack(2, first.get(), second.get()));
    Ref result = Ref::steal(PyObject_CallObject(callable.get(), args.get()));
  } catch (const PythonError&) {
  } catch (...) {
  }
  PyErr_Clear();
}

void run(std::shared_ptr<CallbackThread::State> state, Receiver<CallbackItem> receiver) {
  PyGILState_STATE gil = PyGILState_Ensure();
  PyThreadState* ts = PyEval_SaveThread();
  while (!state->stop.load()) {
    std::optional<CallbackItem> item = receiver.recv();
    if (!item) {
      log::info(kTarget, "error: RecvError");
      break;
    }
    if (!item->has_value()) continue;  // a wake-up: look at the flag again
    PyEval_RestoreThread(ts);
    dispatch(*state->slots, std::move(**item));
    ts = PyEval_SaveThread();
  }
  log::info(kTarget, "====stop callback loop====");
  PyEval_RestoreThread(ts);
  state->slots.reset();
  {
    // Undelivered items are dropped while the thread still holds the interpreter lock.
    Receiver<CallbackItem> dropped = std::move(receiver);
  }
  PyGILState_Release(gil);
  auto& threads = live_threads();
  std::lock_guard lock(threads.mutex);
  threads.live.erase(state.get());
  threads.ended.notify_all();
}

PyObject* stop_all_callback_threads(PyObject*, PyObject*) {
  auto& threads = live_threads();
  {
    std::lock_guard lock(threads.mutex);
    threads.exiting = true;
    for (auto* state : threads.live) state->wake();
  }
  // The threads need the interpreter lock to finish the callable they may be running.
  {
    WithoutInterpreterLock unlocked;
    std::unique_lock lock(threads.mutex);
    threads.ended.wait(lock, [&] { return threads.live.empty(); });
  }
  Py_RETURN_NONE;
}

PyMethodDef stop_all_def = {"_stop_callback_threads", stop_all_callback_threads, METH_NOARGS, nullptr};

}  // namespace

std::shared_ptr<CallbackThread> CallbackThread::start(Receiver<CallbackItem> receiver, Sender<CallbackItem> waker,
                                                      std::shared_ptr<CallbackSlots> slots) {
  auto state = std::make_shared<State>();
  state->waker = std::move(waker);
  state->slots = std::move(slots);
  auto& threads = live_threads();
  {
    std::lock_guard lock(threads.mutex);
    if (threads.exiting) state->stop.store(true);
    threads.live.insert(state.get());
  }
  try {
    std::thread(run, state, std::move(receiver)).detach();
  } catch (...) {
    std::lock_guard lock(threads.mutex);
    threads.live.erase(state.get());
    throw;
  }
  return std::shared_ptr<CallbackThread>(new CallbackThread(std::move(state)));
}

void CallbackThread::stop() { state_->wake(); }

void install_exit_hook(PyObject* module) {
  Ref atexit = check(PyImport_ImportModule("atexit"));
  Ref fn = check(PyCFunction_NewEx(&stop_all_def, module, nullptr));
  Ref done = check(PyObject_CallMethod(atexit.get(), "register", "O", fn.get()));
}

}  // namespace vorel::py
