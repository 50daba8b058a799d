"""A Python process of its own that imports the module under test: exiting with live sessions is tried
there. A sanitizer may write its report to the child's standard error whatever its options say, so every
child's output is searched for one."""
import contextlib
import os
import re
import signal
import subprocess
import sys

import pytest

SANITIZER_REPORTS = (b"runtime error:", b"ERROR: AddressSanitizer", b"UndefinedBehaviorSanitizer",
                     b"ERROR: LeakSanitizer")


def _address_sanitizer_runtime_loaded():
    """The sanitizer pass preloads the address sanitizer's runtime into the uninstrumented interpreter and
    so into its children: GCC's is libasan.so.N, clang's libclang_rt.asan-<arch>.so. What this process
    has mapped counts too, however it came."""
    paths = os.environ.get("LD_PRELOAD", "").replace(":", " ").split()
    with contextlib.suppress(OSError), open("/proc/self/maps") as maps:
        paths += [line.split()[-1] for line in maps if line.rstrip().endswith(".so") or ".so." in line]
    return any(re.match(r"lib(clang_rt\.)?asan([-.]|$)", os.path.basename(path)) for path in paths)


UNDER_SANITIZER = _address_sanitizer_runtime_loaded()

# The timed tests' promises, each with the margin its measure may need on a busy machine (two cores shared
# with two busy loops and a third CPU-bound job). A margin keeps far from what a fault breaks (a wait that
# ignores Ctrl-C for seconds, a close that never goes or goes at the line's 4 s drain bound); its comment
# gives the worst figure seen on such a machine, Release and sanitizer builds alike.
# Ctrl-C, a logout and the end of a session get their turn within this, however busy the line.
BOUND = 0.5
# Stamped in the test's own process, behind a flood's reader and callable that hold a core and the
# interpreter's lock. Worst seen: 0.06 s.
BOUND_MARGIN = 0.25
# A connect's wait, measured in a child interpreter that also stamps its own interruption.
# Worst seen: 0.22 s (the drain's, under the sanitizer).
CONNECT_WAIT_MARGIN = 0.5
# The close goes at most this long after a stop, answered or not.
CLOSE_BOUND = 2.0
# Both stamps are the kernel's, as the gateway's socket received the stop and the close: what remains is
# the line's timer firing late. Worst seen: 2.003 s after the stop; 2.62 s when the gateway stamped what
# it had got round to reading.
CLOSE_STAMP_MARGIN = 0.75
# What exiting takes besides the close's wait: finalizing the interpreter, ending the process.
# Worst seen: 2.02 s of 3.0 s.
EXIT_SLACK = 1.0
# What exiting may take beyond the close's bound while another thread lives, on the Release build: each
# open line's close is out, and the process has ended, this long after the script's end.
EXIT_BEYOND_THE_CLOSE_BOUND = 0.2
# What a busy machine adds to that measure: the exiting process's threads wait for a core, and the test
# stamps the end in a process of its own. Worst seen: 2.20 s (the exit table's deaf row, whose close is
# given up at the stop + 2.1 s).
EXIT_MARGIN = 0.6
# What the sanitizer build adds: its finalizing and its threads' ends run instrumented.
SANITIZER_EXIT_SLACK = 1.0 if UNDER_SANITIZER else 0.0

# Logged by a line's end once reading is over: before the process ends, for every line.
LINE_ENDED = "Sending shutdown message to message handling loop"

# Script text (after `os`, `sys` and `time` are imported): finalizing takes a second. A module that only
# sys.modules holds is torn down then, noting it in "notes" (with what it took along: the script's own
# module may be torn down first).
SLOW_TEARDOWN = """
        import types
        class SlowTeardown:
            def __del__(self, os=os, sleep=time.sleep):
                out = os.open("notes", os.O_WRONLY | os.O_APPEND | os.O_CREAT)
                os.write(out, b"TORN DOWN\\n")
                os.close(out)
                sleep(1)
        sys.modules["slow_teardown"] = types.ModuleType("slow_teardown")
        sys.modules["slow_teardown"].slow = SlowTeardown()
"""

# The address sanitizer's allocator (either compiler's: neither runtime takes its locks across fork()) is
# not made whole in a forked child: a child forked while another thread of its parent allocates may wait
# for ever on its own first allocation. Tests whose child allocates so run in the plain pass only.
forks_beside_allocating_threads = pytest.mark.skipif(
    UNDER_SANITIZER, reason="a forked child can hang in the address sanitizer's allocator")


def start_python(script, cwd):
    """Starts `script` in a child interpreter with this process's import path; its standard input is a pipe."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    # A session of its own, so that a child that hangs is ended with whatever it forked.
    return subprocess.Popen([sys.executable, "-c", script], cwd=cwd, env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)


def finish_python(proc, timeout=60):
    """Waits for a child interpreter to end; fails on a sanitizer report."""
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        raise
    done = subprocess.CompletedProcess(proc.args, proc.returncode, out, err)
    assert not any(mark in out + err for mark in SANITIZER_REPORTS), err.decode(errors="replace")
    return done


def run_python(script, cwd, timeout=60):
    """Runs `script` in a child interpreter with this process's import path; fails on a sanitizer report."""
    return finish_python(start_python(script, cwd), timeout)
