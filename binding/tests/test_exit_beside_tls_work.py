"""A script ends while a daemon thread's login is computing inside the TLS library without the interpreter
lock: the process's exit waits for that work before the library frees its global state, so the process
ends with the script's own status. A preloaded library holds the login's key decoding inside the TLS
library until the exit handlers have begun and a while after, and ends the process with its own status if
the library's clean-up begins while the call is still inside."""
import os
import subprocess
import sys
import textwrap

import _vorel_testkit
from child_process import finish_python
from fake_gateway.raw_gateway import RawGateway
from stock_session import PID, user  # noqa: F401  (fixture)
from test_exit_beside_other_threads import STATUS

HELD_KEY_DECODING = os.path.join(os.path.dirname(_vorel_testkit.__file__), "libvorel_held_key_decoding.so")
# What the library ends the process with when the clean-up runs under the held call.
CLEANUP_UNDER_A_CALL = 86
# How long the held call stays inside after the exit handlers have begun: well inside the exit's one
# second for work inside the TLS library, far beyond what that exit takes without it.
STAY = 0.5

SCRIPT = textwrap.dedent("""
    import ctypes, sys, threading
    held = ctypes.CDLL({library!r})
    held.vorel_hold_key_decoding.argtypes = [ctypes.c_double]
    held.vorel_wait_key_decoding_held.argtypes = [ctypes.c_double]
    import _vorel_qon as m
    sdk = m.CoreSDK(url={url!r})
    held.vorel_hold_key_decoding({stay!r})
    threading.Thread(target=lambda: sdk.login({pid!r}, "pw", {p12!r}), daemon=True).start()
    assert held.vorel_wait_key_decoding_held(30), "the login never decoded its key"
    sys.exit({status!r})
""")


def start_with_the_call_held(script, cwd):
    """A child interpreter as child_process starts one, with the library preloaded after the sanitizer's
    runtime (which must come first) when there is one."""
    preload = " ".join(filter(None, [os.environ.get("LD_PRELOAD"), HELD_KEY_DECODING]))
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path), LD_PRELOAD=preload)
    return subprocess.Popen([sys.executable, "-c", script], cwd=cwd, env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)


def test_the_exit_waits_for_a_login_inside_the_tls_library(tmp_path, user):
    with RawGateway(str(tmp_path / "raw_gateway.log"), mode="answer") as gateway:
        script = SCRIPT.format(library=HELD_KEY_DECODING, url=gateway.url, stay=STAY, pid=PID,
                               p12=user.p12_path, status=STATUS)
        done = finish_python(start_with_the_call_held(script, str(tmp_path)), timeout=60)
    err = done.stderr.decode(errors="replace")
    assert "clean-up ran under a call still inside it" not in err, err
    assert done.returncode == STATUS, err
