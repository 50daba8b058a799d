// How a child that a callable forked ends. In that child the callback thread is the interpreter's main
// thread and the process's only thread; the queue, the line and every lock it would take next are the
// parent's, possibly held there at the fork, so it never goes back to its loop.
#pragma once

#include <Python.h>

namespace vorel::py {

// Ends the child as a script whose main thread forked would, in its end's order: SystemExit gives its
// status, any other exception is printed and gives 1, a return gives 0; the non-daemon threads are joined;
// the exit handlers run; the files are flushed within a bound, the standard streams first; the lines the
// child opened send their close; an uncaught KeyboardInterrupt ends it by SIGINT. `result` is
// what the callable returned (a new reference), or null with its exception pending; the caller holds the
// interpreter lock. The interpreter is not finalized: from a thread other than the one that started it,
// finalizing crashes some versions, and a forked child of a script's other threads is not finalized either.
[[noreturn]] void end_forked_child(PyObject* result);

}  // namespace vorel::py
