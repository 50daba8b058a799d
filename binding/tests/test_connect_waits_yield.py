"""The waits of a connect that come before its handshake yield like the handshake: the wait for the
line that a logout left draining, and the name lookup (of CoreSDK() and of a login after a logout).
Ctrl-C ends the call with KeyboardInterrupt, and a logout from another thread returns and ends the login
as a logout during a connect does, each within half a second. Each case runs in a child interpreter of
its own, whose name lookups of "lookup.test" a preloaded library answers or stalls."""
import json
import os
import subprocess
import sys
import textwrap

import pytest

import _vorel_testkit
from child_process import BOUND, CONNECT_WAIT_MARGIN, finish_python
from fake_gateway.raw_gateway import RawGateway
from stock_session import PID, user  # noqa: F401  (fixture)

CLOSED = "Unable to make method calls because underlying connection is closed"
# A stalled lookup, and the drain of a line whose gateway answers neither the stop's ping nor the close,
# each last far longer than the bound.
STALL_SECONDS = 8.0

STALLED_LOOKUP = os.path.join(os.path.dirname(_vorel_testkit.__file__), "libvorel_stalled_lookup.so")

CHILD = textwrap.dedent("""
    import ctypes, dis, json, os, signal, sys, threading, time
    import _vorel_qon as m

    url, wait, interrupt, p12, pid, report = {args!r}
    stall = ctypes.CDLL({library!r})
    stall.vorel_stall_lookups.argtypes = [ctypes.c_double]
    stall.vorel_wait_stalled.argtypes = [ctypes.c_int, ctypes.c_double]
    sdk = None
    if wait != "lookup in CoreSDK()":
        sdk = m.CoreSDK(url=url)
        assert sdk.login(pid, "pw", p12).is_success
        assert sdk.logout() is True
    if wait != "drain":
        stall.vorel_stall_lookups({stall_seconds!r})
    state = {{}}

    def log_in():
        return sdk.login(pid, "pw", p12)

    # The main thread is inside the login's call (not about to make it) when its frame stands on the call.
    in_call = [i.offset for i in dis.get_instructions(log_in) if i.opname.startswith("CALL")][-1]
    main = threading.main_thread().ident

    def inside_login():
        frame = sys._current_frames().get(main)
        return frame is not None and frame.f_code is log_in.__code__ and frame.f_lasti == in_call

    def interrupt_the_connect():
        if wait == "drain":
            # Inside login() while the old line drains (checked by the test), nothing else holds it up.
            end = time.monotonic() + 30
            while not inside_login() and time.monotonic() < end:
                time.sleep(0.002)
            state["inside_login"] = inside_login()
        else:
            assert stall.vorel_wait_stalled(1, 30)
        state["interrupted"] = time.monotonic()
        if interrupt == "ctrl_c":
            os.kill(os.getpid(), signal.SIGINT)
        else:
            state["logged_out"] = sdk.logout()
            state["logout_returned"] = time.monotonic()

    helper = threading.Thread(target=interrupt_the_connect)
    signal.signal(signal.SIGINT, signal.default_int_handler)
    helper.start()
    try:
        if sdk is None:
            m.CoreSDK(url=url)
            state["outcome"] = "constructed"
        else:
            result = log_in()
            state["outcome"] = [result.is_success, result.message]
    except KeyboardInterrupt:
        state["outcome"] = "KeyboardInterrupt"
    except Exception as e:
        state["outcome"] = repr(e)
    state["returned"] = time.monotonic()
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    helper.join(30)
    stall.vorel_stall_lookups(0)
    # The session is whole after the interruption: the next login opens its line and logs in.
    if sdk is not None:
        state["next_login"] = sdk.login(pid, "pw", p12).is_success
        sdk.logout()
    with open(report, "w") as f:
        json.dump(state, f)
""")


def start_with_stalled_lookups(script, cwd):
    """A child interpreter as child_process starts one, with the library preloaded after the sanitizer's
    runtime (which must come first) when there is one."""
    preload = " ".join(filter(None, [os.environ.get("LD_PRELOAD"), STALLED_LOOKUP]))
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path), LD_PRELOAD=preload)
    return subprocess.Popen([sys.executable, "-c", script], cwd=cwd, env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)


@pytest.mark.parametrize("wait, interrupt", [
    ("drain", "ctrl_c"), ("drain", "logout"),
    ("lookup in CoreSDK()", "ctrl_c"),
    ("lookup in login()", "ctrl_c"), ("lookup in login()", "logout"),
])
def test_a_connects_waits_before_its_handshake_yield_to_ctrl_c_and_logout(tmp_path, user, wait, interrupt):
    # The silent gateway answers neither the stop's ping nor the close: the old line drains for seconds.
    mode = "silent" if wait == "drain" else "flood"
    with RawGateway(str(tmp_path / "raw_gateway.log"), mode=mode, trigger="none") as gateway:
        url = gateway.url.replace("127.0.0.1", "gateway.lookup.test")
        report = str(tmp_path / "state.json")
        script = CHILD.format(args=(url, wait, interrupt, user.p12_path, PID, report), library=STALLED_LOOKUP,
                              stall_seconds=STALL_SECONDS)
        done = finish_python(start_with_stalled_lookups(script, str(tmp_path)), timeout=120)
        assert done.returncode == 0, done.stderr.decode(errors="replace")
        with open(report) as f:
            state = json.load(f)
        gone = gateway.wait_for("gone", timeout=30) if wait == "drain" else None

    took = state["returned"] - state["interrupted"]
    assert took <= BOUND + CONNECT_WAIT_MARGIN, f"the {wait} wait ended {took:.2f}s after the {interrupt}"
    if interrupt == "ctrl_c":
        assert state["outcome"] == "KeyboardInterrupt"
    else:
        assert state["logged_out"] is True
        returned = state["logout_returned"] - state["interrupted"]
        assert returned <= BOUND + CONNECT_WAIT_MARGIN, f"logout() returned {returned:.2f}s after it was called"
        assert state["outcome"] == [False, CLOSED]
    if wait == "drain":
        # The interruption came while login() waited for the old line, which still drained.
        assert state["inside_login"], f"the {interrupt} came before login() was called"
        assert gone["at"] > state["interrupted"], "the old line had ended before the interruption"
    if "next_login" in state:
        assert state["next_login"] is True
