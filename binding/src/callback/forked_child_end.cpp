#include "callback/forked_child_end.hpp"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "callback/callback_thread.hpp"
#include "py_runtime/interpreter_lock.hpp"
#include "py_runtime/ref.hpp"

namespace vorel::py {

namespace {

// The status a script's SystemExit gives, as the interpreter works it out: None 0, an int itself,
// anything else printed to sys.stderr and 1.
int system_exit_status() {
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  or_stay_out([&] { PyErr_NormalizeException(&type, &value, &tb); });
  Ref type_ref = Ref::steal(type), value_ref = Ref::steal(value), tb_ref = Ref::steal(tb);
  if (!value || value == Py_None) return 0;
  Ref code = Ref::steal(or_stay_out([&] { return PyObject_GetAttrString(value, "code"); }));
  // Without a code the exception itself is printed.
  if (!code) code = value_ref.new_ref();
  clear_pending();
  if (code.get() == Py_None) return 0;
  if (PyLong_Check(code.get())) {
    const int status = static_cast<int>(PyLong_AsLong(code.get()));
    clear_pending();
    return status;
  }
  PyObject* err = PySys_GetObject("stderr");  // borrowed
  if (!err || err == Py_None || or_stay_out([&] { return PyFile_WriteObject(code.get(), err, Py_PRINT_RAW); }) < 0)
    clear_pending();
  or_stay_out([] { PySys_WriteStderr("\n"); });
  return 1;
}

// The attribute, or null with nothing pending.
Ref attribute(PyObject* owner, const char* name) {
  Ref got = Ref::steal(or_stay_out([&] { return PyObject_GetAttrString(owner, name); }));
  if (!got) clear_pending();
  return got;
}

// Whether the file object says it is closed; one that cannot say is flushed all the same, as the
// interpreter's end does.
bool closed(PyObject* file) {
  Ref flag = attribute(file, "closed");
  if (!flag) return false;
  const int truth = or_stay_out([&] { return PyObject_IsTrue(flag.get()); });
  if (truth < 0) clear_pending();
  return truth > 0;
}

// Flushes a file object that is still open; false if its flush failed, with that error pending.
bool flush(PyObject* file) {
  if (!file || file == Py_None || closed(file)) return true;
  return static_cast<bool>(Ref::steal(or_stay_out([&] { return PyObject_CallMethod(file, "flush", nullptr); })));
}

// Under 3.9 to 3.12, a child forked on a thread that Python had named keeps that thread's dummy record as
// its main thread, without the held lock that threading's end releases for the main thread (it asserts
// it has one). It gets one, held, as 3.8 gives that record after the fork; 3.13 makes it a main thread's.
void give_the_main_record_its_lock(PyObject* threading) {
  Ref main = attribute(threading, "_main_thread");
  if (!main) return;
  Ref lock = attribute(main.get(), "_tstate_lock");
  if (!lock || lock.get() != Py_None) return;
  Ref stopped = attribute(main.get(), "_is_stopped");
  if (!stopped || stopped.get() != Py_False) return;
  Ref thread = Ref::steal(or_stay_out([] { return PyImport_ImportModule("_thread"); }));
  Ref held = thread
                 ? Ref::steal(or_stay_out([&] { return PyObject_CallMethod(thread.get(), "allocate_lock", nullptr); }))
                 : Ref();
  Ref acquired =
      held ? Ref::steal(or_stay_out([&] { return PyObject_CallMethod(held.get(), "acquire", nullptr); })) : Ref();
  if (!acquired || or_stay_out([&] { return PyObject_SetAttrString(main.get(), "_tstate_lock", held.get()); }) < 0)
    clear_pending();
}

// What the interpreter's end runs first: threading's own exit hooks, then the wait for every non-daemon
// thread; nothing when the script never imported threading.
void join_non_daemon_threads() {
  Ref threading = Ref::borrow(PyDict_GetItemString(PyImport_GetModuleDict(), "threading"));
  if (!threading) return;
  give_the_main_record_its_lock(threading.get());
  Ref done = Ref::steal(or_stay_out([&] { return PyObject_CallMethod(threading.get(), "_shutdown", nullptr); }));
  if (!done) or_stay_out([&] { PyErr_WriteUnraisable(threading.get()); });
}

// The exit handlers. Under 3.8 and 3.9 the last handler's error is left pending (each was printed already
// but a SystemExit), and the interpreter's end clears it; later versions print each one and leave nothing.
void run_exit_handlers() {
  Ref atexit = Ref::steal(or_stay_out([] { return PyImport_ImportModule("atexit"); }));
  Ref done = atexit
                 ? Ref::steal(or_stay_out([&] { return PyObject_CallMethod(atexit.get(), "_run_exitfuncs", nullptr); }))
                 : Ref();
  if (!done) clear_pending();
}

// How long the end waits for the flushes of the files, the standard streams included, all of them together.
// Generous, like the exit's other bounds, so that an ordinary flush (a pipe its reader drains slowly, say)
// is not cut short: the flush of a file whose lock a thread of the parent held at the fork waits for ever,
// and the limited API cannot tell that lock from a slow write.
constexpr std::chrono::seconds kFilesBound{5};

// How long one file's flush may hold back the files after it: as long as a script's end waits for a
// file's lock before it gives the process up. A fresh thread goes on from the next file; the stuck flush
// stays where it is, and may still finish within the bound (a slow reader's pipe).
constexpr std::chrono::seconds kStuckFlush{1};

// The files the end flushes, in its order: standard output, standard error, then every other file object.
constexpr std::size_t kStandardOutput = 0;
constexpr std::size_t kStandardStreams = 2;

// What the end shares with the threads that flush the files. Any of them may let it go last, without the
// interpreter lock: it touches no Python object then, and the references still in it are leaked.
struct EndFiles {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;            // every file taken, the last thread's flushes over
  bool abandoned = false;       // the end went on without the files not yet flushed
  bool report = false;          // another file's failed flush is printed, as the teardown prints it
  bool reported = false;        // one was: standard error is flushed again once the files are
  std::vector<PyObject*> held;  // strong references (null for a missing stream), each let go after its flush
  std::size_t next = 0;         // the first file that no thread has taken
  unsigned helper = 0;          // the thread that goes on; the others were left behind
  unsigned behind = 0;          // threads left behind that have not come back
  // When the thread that goes on took its file, or was started.
  std::chrono::steady_clock::time_point since;
  // Each standard stream's flush went through before the end went on.
  bool standard_flushed[kStandardStreams] = {};

  bool left_behind(unsigned who) const { return who != helper || abandoned; }
  bool standard_streams_flushed() const {
    return std::all_of(std::begin(standard_flushed), std::end(standard_flushed), [](bool flushed) { return flushed; });
  }
  bool over() const { return done && behind == 0; }
};

// Whether the interpreter's teardown prints a file's failed flush: from 3.13 on a file object's finalizer
// does, and before in development mode or a debug build.
bool teardown_reports_flush_errors() {
  PyObject* version = PySys_GetObject("hexversion");  // borrowed
  if (version && PyLong_Check(version) && PyLong_AsLong(version) >= 0x030d0000) return true;
  if (PySys_GetObject("gettotalrefcount")) return true;
  PyObject* flags = PySys_GetObject("flags");  // borrowed
  Ref dev_mode = flags ? attribute(flags, "dev_mode") : Ref();
  return dev_mode && dev_mode.get() == Py_True;
}

// A flush refused as a reentrant call, its error pending: this thread was handed the identity of the
// parent's thread that held the file's lock at the fork. Not the file's error: the file stays unflushed,
// as one whose lock is held does, and quietly.
bool refused_as_reentrant() {
  if (!PyErr_ExceptionMatches(PyExc_RuntimeError)) return false;
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  or_stay_out([&] { PyErr_NormalizeException(&type, &value, &tb); });
  Ref text = Ref::steal(or_stay_out([&] { return PyObject_Str(value); }));
  static constexpr char kReentrant[] = "reentrant call inside ";
  Ref prefix = text ? Ref::steal(PyUnicode_FromStringAndSize(kReentrant, sizeof kReentrant - 1)) : Ref();
  const bool reentrant = prefix && PyUnicode_Tailmatch(text.get(), prefix.get(), 0, PY_SSIZE_T_MAX, -1) == 1;
  clear_pending();
  PyErr_Restore(type, value, tb);
  return reentrant;
}

// What became of one file's flush.
struct Flushed {
  bool flushed;  // it went through
  bool print;    // its failure is printed, as the interpreter's end or the file's teardown prints it
};

// Flushes the file `taken`; its error, if any, is left pending. A flush refused as a reentrant call is no
// failure to print.
Flushed flush_taken(const EndFiles& files, std::size_t taken) {
  PyObject* file = files.held[taken];
  const bool flushed = flush(file);
  const bool failed = !flushed && !refused_as_reentrant();
  const bool standard = taken < kStandardStreams;
  return {flushed, failed && (standard ? taken == kStandardOutput : files.report)};
}

// Prints the pending failure of the file's flush, or drops it.
void say_failure(PyObject* file, bool print) {
  if (print)
    or_stay_out([file] { PyErr_WriteUnraisable(file); });
  else
    clear_pending();
}

// The files from the first that no thread has taken, in turn. A standard stream's failure is said as the
// interpreter's end says it: standard output's printed, standard error's dropped. Another file's error is
// dropped as a file object's finalizer drops it (or printed where the teardown prints it); then standard
// error is flushed again once such an error was printed, still within the bound. This thread may have
// been handed the identity of the parent's thread that held a file's lock: that flush fails as a
// reentrant call, and the file stays unflushed, quietly. Once another thread has taken over or the end
// has gone on, it stays out of the interpreter for good, leaving what it still holds (the process is
// ending, and the lock it may wait on is never released); a standard stream whose flush it finished in
// time still counts as flushed, and standard output's failure is still printed then, as the interpreter's
// end prints it, with standard error flushed again after it, while the end has not gone on.
void flush_in_turn(std::shared_ptr<EndFiles> files, unsigned helper) {
  PyGILState_STATE gil{};
  // Gone only once the end has gone on without these files: they are left as they are.
  if (!enter_interpreter([&] { gil = PyGILState_Ensure(); })) return;
  bool behind = false, reported = false;
  for (;;) {
    std::size_t taken = 0;
    {
      std::lock_guard lock(files->mutex);
      behind = files->left_behind(helper);
      if (behind || files->next == files->held.size()) {
        reported = files->reported;
        break;
      }
      taken = files->next++;
      files->since = std::chrono::steady_clock::now();
    }
    PyObject* file = files->held[taken];
    const auto [flushed, print] = flush_taken(*files, taken);
    const bool standard = taken < kStandardStreams;
    bool late_report = false;
    {
      std::lock_guard lock(files->mutex);
      if (standard && flushed && !files->abandoned) files->standard_flushed[taken] = true;
      // Taken over meanwhile: nothing more of this thread's runs, its file's reference included, but
      // standard output's failure while the end still waits.
      behind = files->left_behind(helper);
      late_report = behind && print && taken == kStandardOutput && !files->abandoned;
      if (behind && !late_report) break;
      files->reported = files->reported || (print && !standard);
    }
    say_failure(file, print);
    if (late_report) {
      bool in_time = false;
      {
        std::lock_guard lock(files->mutex);
        in_time = !files->abandoned;
      }
      // So that the report is not left in standard error's buffer.
      if (in_time && !flush(PySys_GetObject("stderr"))) clear_pending();
      break;
    }
    Ref::steal(std::exchange(files->held[taken], nullptr)).reset();
  }
  if (!behind && reported && !flush(PySys_GetObject("stderr"))) clear_pending();
  {
    std::lock_guard lock(files->mutex);
    behind = files->left_behind(helper);
    if (helper != files->helper)
      --files->behind;
    else if (!behind)
      files->done = true;
  }
  files->finished.notify_all();
  if (behind) {
    PyEval_SaveThread();
    stay_out_of_interpreter();
  }
  or_stay_out([gil] { PyGILState_Release(gil); });
}

// Starts a thread that flushes the files from the first not taken; false if none could start.
bool start_flushing(const std::shared_ptr<EndFiles>& files, unsigned helper) {
  try {
    std::thread(flush_in_turn, files, helper).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

// How the process ends when the flushes on the ending thread have not come back by the bound; read by the
// bound's signal handler, so only what a handler may read.
volatile sig_atomic_t bound_status = 120;  // the status, until both standard streams went through
volatile sig_atomic_t bound_interrupted = 0;

// At the bound, as the threads' path ends there, without what would follow the flushes (the C library's
// exit handlers, the wait for closing lines): this thread may be stuck on a lock it will never get, holding
// the interpreter's. Only async-signal-safe calls.
extern "C" void end_at_the_bound(int) {
  if (bound_interrupted) {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    if (::sigaction(SIGINT, &default_action, nullptr) == 0 && ::pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr) == 0)
      ::raise(SIGINT);
    ::_exit(128 + SIGINT);
  }
  ::_exit(bound_status);
}

// Ends the process at the bound unless disarmed first, starting no thread: a POSIX timer whose expiry
// sends a real-time signal that nothing in the process handles (the script's own SIGALRM and timers stay
// its own), taken by end_at_the_bound on this thread, where that signal is unblocked for it (or on a thread
// the child started before it could start no more, where the handler ends the process all the same).
// Disarmed, the signal's handling and this thread's mask are as they were.
class BoundTimer {
 public:
  BoundTimer() = default;
  BoundTimer(const BoundTimer&) = delete;
  BoundTimer& operator=(const BoundTimer&) = delete;
  ~BoundTimer() { disarm(); }

  // False, with nothing changed, when no signal is free or no timer can be made.
  bool arm(std::chrono::steady_clock::time_point bound) {
    signal_ = free_real_time_signal();
    if (signal_ == 0) return false;
    sigemptyset(&only_);
    sigaddset(&only_, signal_);
    if (::pthread_sigmask(SIG_BLOCK, &only_, &previous_mask_) != 0) return false;
    struct sigaction action {};
    action.sa_handler = end_at_the_bound;
    sigfillset(&action.sa_mask);
    if (::sigaction(signal_, &action, &previous_action_) != 0) {
      ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
      return false;
    }
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = signal_;
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) {
      restore();
      return false;
    }
    // One sent before this path began would end the process at once.
    drain();
    const auto left = std::max(bound - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration(1));
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(seconds.count());
    when.it_value.tv_nsec = static_cast<long>(std::chrono::nanoseconds(left - seconds).count());
    if (::timer_settime(timer_, 0, &when, nullptr) != 0) {
      ::timer_delete(timer_);
      restore();
      return false;
    }
    armed_ = true;
    ::pthread_sigmask(SIG_UNBLOCK, &only_, nullptr);
    return true;
  }

  void disarm() {
    if (!armed_) return;
    armed_ = false;
    ::pthread_sigmask(SIG_BLOCK, &only_, nullptr);
    ::timer_delete(timer_);
    drain();
    restore();
  }

 private:
  // The first real-time signal at its default action, which therefore nothing of the script's awaits.
  static int free_real_time_signal() {
    for (int candidate = SIGRTMIN; candidate <= SIGRTMAX; ++candidate) {
      struct sigaction current {};
      if (::sigaction(candidate, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
          current.sa_handler == SIG_DFL)
        return candidate;
    }
    return 0;
  }
  void drain() {
    const timespec now{};
    while (::sigtimedwait(&only_, nullptr, &now) == signal_) {
    }
  }
  void restore() {
    ::sigaction(signal_, &previous_action_, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
  }

  int signal_ = 0;
  sigset_t only_{};
  sigset_t previous_mask_{};
  struct sigaction previous_action_ {};
  timer_t timer_{};
  bool armed_ = false;
};

// How the child ends, for the bound's handler to end it so: its own status, and whether an uncaught
// KeyboardInterrupt ended it.
struct ChildEnd {
  int status;
  bool interrupted;
};

// When no thread can start: the files are flushed here, in the end's order, as the interpreter's end
// flushes them on its own thread, a timer ending the process at the bound if a flush has not come back by
// then. A stuck file holds back those after it until the bound. Whether both standard streams went
// through; nullopt, with nothing flushed, when the timer cannot be armed.
std::optional<bool> flush_here(EndFiles& files, std::chrono::steady_clock::time_point bound, ChildEnd end) {
  bound_interrupted = end.interrupted ? 1 : 0;
  bound_status = 120;
  BoundTimer timer;
  if (!timer.arm(bound)) return std::nullopt;
  bool reported = false;
  for (std::size_t taken = 0; taken < files.held.size(); ++taken) {
    const auto [flushed, print] = flush_taken(files, taken);
    const bool standard = taken < kStandardStreams;
    if (standard) files.standard_flushed[taken] = flushed;
    if (taken + 1 == kStandardStreams && files.standard_streams_flushed()) bound_status = end.status;
    reported = reported || (print && !standard);
    say_failure(files.held[taken], print);
    // Letting a file go may run its finalizer: within the bound too.
    Ref::steal(std::exchange(files.held[taken], nullptr)).reset();
  }
  if (reported && !flush(PySys_GetObject("stderr"))) clear_pending();
  timer.disarm();
  return files.standard_streams_flushed();
}

// Flushes the files on threads of their own, waiting for them all at most kFilesBound: a flush not
// finished after kStuckFlush is left to finish if it can while a fresh thread goes on from the next file.
// Those not flushed by the bound are left as they are, as a script's child leaves a file whose lock it
// never gets. Whether both standard streams were flushed, in time. When no thread can start, they are
// flushed here within the same bound (flush_here).
bool flush_within_the_bound(std::vector<PyObject*> held, ChildEnd end) {
  auto files = std::make_shared<EndFiles>();
  files->held = std::move(held);
  files->report = teardown_reports_flush_errors();
  const auto bound = std::chrono::steady_clock::now() + kFilesBound;
  files->since = std::chrono::steady_clock::now();
  if (!start_flushing(files, files->helper)) {
    if (const auto flushed = flush_here(*files, bound, end)) return *flushed;
    // Nothing can bound a flush here: as if the bound had passed with nothing flushed, since a flush could
    // wait for good on a lock that a parent thread held at the fork. The references go outside the
    // handler: one may run a finalizer.
    for (PyObject*& file : files->held) Ref::steal(std::exchange(file, nullptr)).reset();
    return false;
  }
  WithoutInterpreterLock unlocked;
  std::unique_lock lock(files->mutex);
  for (;;) {
    // Only a flush with files after it is worth leaving behind.
    const bool more = files->next < files->held.size();
    const auto until = more ? std::min(bound, files->since + kStuckFlush) : bound;
    if (files->finished.wait_until(lock, until, [&] { return files->over(); }))
      return files->standard_streams_flushed();
    const auto now = std::chrono::steady_clock::now();
    if (now >= bound) break;
    if (files->next == files->held.size() || now < files->since + kStuckFlush) continue;
    const unsigned fresh = ++files->helper;
    ++files->behind;
    files->since = now;
    lock.unlock();
    const bool started = start_flushing(files, fresh);
    lock.lock();
    if (!started) break;
  }
  files->abandoned = true;
  return files->standard_streams_flushed();
}

// The standard streams and the files beneath them (a text file's buffer, a buffer's raw file), which
// their flushes flush: the references keep each alive, so that its address names it.
std::vector<Ref> standard_layers(PyObject* out, PyObject* err) {
  std::vector<Ref> layers;
  for (PyObject* stream : {out, err}) {
    Ref layer = Ref::borrow(stream);
    for (const char* beneath : {"buffer", "raw", ""}) {
      if (!layer || layer.get() == Py_None) break;
      PyObject* above = layer.get();
      layers.push_back(std::move(layer));
      if (*beneath) layer = attribute(above, beneath);
    }
  }
  return layers;
}

// Every file object still open but the standard streams and what lies beneath them, which the end
// flushes first, as new references; none when they cannot be found.
std::vector<PyObject*> other_open_files(PyObject* out, PyObject* err) {
  Ref io = Ref::steal(or_stay_out([] { return PyImport_ImportModule("_io"); }));
  Ref gc = Ref::steal(or_stay_out([] { return PyImport_ImportModule("gc"); }));
  Ref base = io ? attribute(io.get(), "_IOBase") : Ref();
  Ref objects =
      gc ? Ref::steal(or_stay_out([&] { return PyObject_CallMethod(gc.get(), "get_objects", nullptr); })) : Ref();
  std::vector<PyObject*> held;
  if (!base || !PyType_Check(base.get()) || !objects || !PyList_Check(objects.get())) {
    clear_pending();
    return held;
  }
  auto* io_base = reinterpret_cast<PyTypeObject*>(base.get());
  const std::vector<Ref> standard = standard_layers(out, err);
  const auto is_standard = [&standard](PyObject* object) {
    return std::any_of(standard.begin(), standard.end(), [object](const Ref& layer) { return layer.get() == object; });
  };
  for (Py_ssize_t i = 0, n = PyList_Size(objects.get()); i < n; ++i) {
    PyObject* object = PyList_GetItem(objects.get(), i);  // borrowed; the list holds it
    if (!PyType_IsSubtype(Py_TYPE(object), io_base) || is_standard(object) || closed(object)) continue;
    Py_INCREF(object);
    held.push_back(object);
  }
  return held;
}

// The standard streams, in the order of the interpreter's end: a failure of standard output is printed,
// one of standard error is not, and either makes the status 120, as does a stream left unflushed (its
// lock held at the fork by a parent thread, or a reader that stopped). Then every other file object still
// open, quietly, as a file object's finalizer does. All within the one bound, on threads of their own,
// so that a stuck stream holds back neither the other one nor the files: the child never hangs there,
// where a script's child aborts or waits for its reader for good. `end` is how the child ends should the
// bound pass while no thread could start.
bool flush_files(ChildEnd end) {
  PyObject* out = PySys_GetObject("stdout");  // borrowed
  PyObject* err = PySys_GetObject("stderr");  // borrowed
  std::vector<PyObject*> held{Ref::borrow(out).release(), Ref::borrow(err).release()};
  for (PyObject* file : other_open_files(out, err)) held.push_back(file);
  return flush_within_the_bound(std::move(held), end);
}

// As the interpreter ends a script that an uncaught KeyboardInterrupt ended: by SIGINT at its default
// action, so that whoever waits for the process sees the interrupt; with 130 where the signal does not end
// it.
[[noreturn]] void end_interrupted() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  if (::sigaction(SIGINT, &default_action, nullptr) == 0) ::kill(::getpid(), SIGINT);
  std::exit(128 + SIGINT);
}

}  // namespace

[[noreturn]] void end_forked_child(PyObject* result) {
  int status = 0;
  bool interrupted = false;
  if (result) {
    Ref::steal(result).reset();
  } else if (PyErr_ExceptionMatches(PyExc_SystemExit)) {
    status = system_exit_status();
  } else {
    // That class exactly, as the interpreter checks it.
    interrupted = PyErr_Occurred() == PyExc_KeyboardInterrupt;
    or_stay_out([] { PyErr_PrintEx(0); });
    status = 1;
  }
  join_non_daemon_threads();
  run_exit_handlers();
  if (!flush_files({status, interrupted})) status = 120;
  // As the interpreter's last exit hook does, and before a signal, which skips the C library's exit handlers.
  wait_for_closing_lines();
  if (interrupted) end_interrupted();
  std::exit(status);
}

}  // namespace vorel::py
