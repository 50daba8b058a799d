"""A Python process of its own that imports the module under test: exiting with live sessions is tried
there. A sanitizer may write its report to the child's standard error whatever its options say, so every
child's output is searched for one."""
import os
import signal
import subprocess
import sys

import pytest

SANITIZER_REPORTS = (b"runtime error:", b"ERROR: AddressSanitizer", b"UndefinedBehaviorSanitizer",
                     b"ERROR: LeakSanitizer")

# The sanitizer pass preloads the address sanitizer's runtime into the interpreter (and its children).
UNDER_SANITIZER = "libasan" in os.environ.get("LD_PRELOAD", "")

# The address sanitizer's allocator of this toolchain is not made whole across fork(): a child forked
# while another thread of its parent allocates may wait for ever on its own first allocation. Tests whose
# child allocates so run in the plain pass only.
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
