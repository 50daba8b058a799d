"""A Python process of its own that imports the module under test: exiting with live sessions is tried
there. A sanitizer may write its report to the child's standard error whatever its options say, so every
child's output is searched for one."""
import os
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


def run_python(script, cwd, timeout=60):
    """Runs `script` in a child interpreter with this process's import path; fails on a sanitizer report."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    done = subprocess.run([sys.executable, "-c", script], cwd=cwd, env=env, capture_output=True, timeout=timeout)
    output = done.stdout + done.stderr
    assert not any(mark in output for mark in SANITIZER_REPORTS), done.stderr.decode(errors="replace")
    return done
