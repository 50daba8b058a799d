#include "callback/callback_thread.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "callback/forked_child_end.hpp"
#include "callback/push_record.hpp"
#include "py_runtime/convert.hpp"
#include "py_runtime/errors.hpp"
#include "py_runtime/interpreter_lock.hpp"
#include "transport/closing_lines.hpp"
#include "util/log.hpp"
#include "util/process_owner.hpp"

namespace vorel::py {

namespace {

constexpr std::string_view kTarget = "vorel_qon::callback";

// How long exiting Python waits for callables that are still running.
constexpr std::chrono::seconds kExitWait{3};

// Every callback thread that has not ended yet; the exit hook waits for this set to empty.
struct LiveThreads {
  std::mutex mutex;
  std::condition_variable ended;
  std::set<CallbackThread::State*> live;
  bool exiting = false;  // the exit hook has run: no new thread starts
  // The exit hook stopped waiting: the interpreter may be finalizing, so a thread that is still
  // alive takes the interpreter lock no more and leaves what it holds of Python behind.
  std::atomic<bool> python_closed{false};
};

LiveThreads& live_threads() {
  // Never destroyed: threads may outlive static destruction.
  static LiveThreads* threads = [] {
    auto* made = new LiveThreads;
    // Empty in a forked child: the threads stayed with the parent, so its exit waits for none of them.
    guard_across_fork(made->mutex, [made] { made->live.clear(); });
    return made;
  }();
  return *threads;
}

bool python_closed() { return live_threads().python_closed.load(); }

// The thread's reference to the slots, released only under the interpreter lock; a thread that ends
// without the lock leaves it behind rather than releasing Python objects unlocked.
class SlotsHold {
 public:
  explicit SlotsHold(std::shared_ptr<CallbackSlots> slots)
      : slots_(new std::shared_ptr<CallbackSlots>(std::move(slots))) {}
  SlotsHold(SlotsHold&& other) noexcept : slots_(std::exchange(other.slots_, nullptr)) {}
  SlotsHold& operator=(const SlotsHold&) = delete;
  const CallbackSlots& operator*() const { return **slots_; }
  void release_locked() {
    delete slots_;
    slots_ = nullptr;
  }

 private:
  std::shared_ptr<CallbackSlots>* slots_;
};

}  // namespace

struct CallbackThread::State {
  std::atomic<bool> stop{false};
  Sender<CallbackItem> waker;
  std::shared_ptr<IdleLine> line;
  // The thread runs in this process only; a forked child must not nudge the line it reads.
  ProcessOwner owner;

  void wake() {
    if (owner.inherited()) return;
    stop.store(true);
    waker.send(ThreadSignal::LookAtStopFlag);
    line->nudge();
  }
};

namespace {

// The slot's object and its two arguments, as new references; both null when nothing is to be called.
struct PreparedCall {
  PyObject* callable = nullptr;
  PyObject* args = nullptr;
};

PreparedCall prepare(const CallbackSlots& slots, vorel::CallbackMessage& message) {
  try {
    Ref callable = slots.get(vorel::callback_slot(message));
    if (!callable) {
      if (auto* push = std::get_if<vorel::PushMessage>(&message)) note_undelivered_push(*push);
      return {};
    }
    Ref first, second;
    if (auto* event = std::get_if<vorel::SdkEvent>(&message)) {
      first = to_py(vorel::event_code(*event));
      second = to_py(vorel::event_message(*event));
    } else {
      auto pair = push_args_into_py(std::get<vorel::PushMessage>(message));
      if (!pair) return {};  // undecodable: logged by the decoder
      first = std::move(pair->first);
      second = std::move(pair->second);
    }
    Ref args = check(or_stay_out([&] { return PyTuple_Pack(2, first.get(), second.get()); }));
    return {callable.release(), args.release()};
  } catch (const PythonError&) {
  } catch (const std::exception&) {
  }
  clear_pending();
  return {};
}

// Calls the slot's object; whatever it raises is discarded. The callable may drop the interpreter lock and
// meet the interpreter's end when it asks again: the thread then stays out right here.
void dispatch(const CallbackSlots& slots, vorel::CallbackMessage&& message, const ProcessOwner& owner) {
  or_stay_out([&] {
    PreparedCall call = prepare(slots, message);
    if (!call.callable) return;
    PyObject* result = PyObject_CallObject(call.callable, call.args);
    if (owner.inherited()) end_forked_child(result);
    Py_XDECREF(result);
    Py_DECREF(call.args);
    Py_DECREF(call.callable);
    PyErr_Clear();
  });
}

void mark_ended(CallbackThread::State* state) {
  auto& threads = live_threads();
  std::lock_guard lock(threads.mutex);
  threads.live.erase(state);
  threads.ended.notify_all();
}

void run(std::shared_ptr<CallbackThread::State> state, Receiver<CallbackItem> receiver, SlotsHold slots) {
  PyGILState_STATE gil{};
  if (python_closed() || !enter_interpreter([&] { gil = PyGILState_Ensure(); })) return mark_ended(state.get());
  PyThreadState* ts = PyEval_SaveThread();
  while (!state->stop.load()) {
    std::optional<CallbackItem> item = receiver.try_recv();
    if (!item) {
      // With nothing to do, the thread reads the line itself: a push then wakes no other thread first.
      if (auto line = state->line->enter()) {
        line->read_while_idle([&] { return state->stop.load() || receiver.ready(); });
        state->line->leave();
      }
      item = receiver.recv();
    }
    if (!item) {
      log::info(kTarget, "error: RecvError");
      break;
    }
    if (auto* signal = std::get_if<ThreadSignal>(&*item)) {
      if (*signal != ThreadSignal::LookAtStopFlag) break;  // everything meant for the callables was delivered
      continue;                                            // look at the flag again
    }
    if (python_closed() || !enter_interpreter([&] { PyEval_RestoreThread(ts); })) break;
    dispatch(*slots, std::get<vorel::CallbackMessage>(std::move(*item)), state->owner);
    ts = PyEval_SaveThread();
  }
  log::info(kTarget, "====stop callback loop====");
  // Undelivered items hold no Python object; they go with the receiver.
  if (!python_closed() && enter_interpreter([&] { PyEval_RestoreThread(ts); })) {
    slots.release_locked();
    // Letting go of the thread's state clears what it holds: finalizers may run there.
    or_stay_out([gil] { PyGILState_Release(gil); });
  }
  mark_ended(state.get());
}

PyObject* stop_all_callback_threads(PyObject*, PyObject*) {
  CalledFromPython entered;
  auto& threads = live_threads();
  {
    std::lock_guard lock(threads.mutex);
    threads.exiting = true;
    for (auto* state : threads.live) state->wake();
  }
  // The threads need the interpreter lock to finish the callable they may be running; one that
  // blocks is left behind after a while, so that exiting never hangs.
  {
    WithoutInterpreterLock unlocked;
    std::unique_lock lock(threads.mutex);
    if (!threads.ended.wait_for(lock, kExitWait, [&] { return threads.live.empty(); }))
      threads.python_closed.store(true);
  }
  Py_RETURN_NONE;
}

PyMethodDef stop_all_def = {"_stop_callback_threads", stop_all_callback_threads, METH_NOARGS, nullptr};

}  // namespace

// Runs once the interpreter is gone, after the sessions that finalization dropped have begun their
// stops. Lines still open (their sessions outlived the interpreter: another thread was alive, say) are
// stopped here, and each line sends its close before the process ends, within its own bound; the C
// library's exit then waits no longer for a line this wait gave up on. A thread that a line's end wakes
// inside a call stays out without asking for the lock: its thread state was freed before this hook
// (from 3.9 on, as finalization began).
void wait_for_closing_lines() {
  mark_interpreter_gone();
  vorel::transport::closing_lines::stop_all_and_wait();
}

std::unique_ptr<CallbackThread> CallbackThread::start(Receiver<CallbackItem> receiver, Sender<CallbackItem> waker,
                                                      std::shared_ptr<CallbackSlots> slots,
                                                      std::shared_ptr<IdleLine> line) {
  auto state = std::make_shared<State>();
  state->waker = std::move(waker);
  state->line = std::move(line);
  std::unique_ptr<CallbackThread> handle(new CallbackThread(state));
  auto& threads = live_threads();
  {
    std::lock_guard lock(threads.mutex);
    if (threads.exiting) return handle;  // nothing is delivered once Python exits
    threads.live.insert(state.get());
  }
  SlotsHold hold(std::move(slots));
  std::exception_ptr failed;
  try {
    // Nobody joins it: it ends by itself once it has delivered what it holds.
    std::thread(run, state, std::move(receiver), std::move(hold)).detach();
  } catch (...) {
    failed = std::current_exception();
  }
  if (failed) {
    // Outside the handler: letting the slots go may let Python objects go.
    hold.release_locked();
    mark_ended(state.get());
    std::rethrow_exception(failed);
  }
  return handle;
}

CallbackThread::~CallbackThread() = default;

void CallbackThread::stop() { state_->wake(); }

void CallbackThread::finish() {
  if (state_->owner.inherited()) return;
  state_->waker.send(ThreadSignal::OwnerGone);
  state_->line->nudge();
}

void install_exit_hook(PyObject* module) {
  Ref atexit = check(PyImport_ImportModule("atexit"));
  Ref fn = check(PyCFunction_NewEx(&stop_all_def, module, nullptr));
  Ref done = check(PyObject_CallMethod(atexit.get(), "register", "O", fn.get()));
  // Refused only when the interpreter's few slots are taken: lines then close as the process ends.
  (void)Py_AtExit(wait_for_closing_lines);
  // Here, on the importing thread, rather than by whichever thread first opens a line or loads a key.
  vorel::transport::closing_lines::arm_at_exit();
}

}  // namespace vorel::py
