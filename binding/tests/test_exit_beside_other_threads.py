"""A script ends while other threads of its own still use the SDK: the process ends with the script's
status, never aborts, and each open line still sends the gateway its close."""
import textwrap
import time

import pytest

from child_process import UNDER_SANITIZER, run_python
from fake_gateway.raw_gateway import RawGateway
from stock_session import PID, user  # noqa: F401  (fixture)

# The close goes at most this long after a stop, answered or not.
CLOSE_BOUND = 2.0
# What exiting may take beyond the close's bound: finalizing the interpreter and ending the process on a
# busy machine; the sanitizer build is slower.
EXIT_MARGIN = 0.5 + (1.0 if UNDER_SANITIZER else 0.0)
# The script's own exit status, which the process must end with.
STATUS = 3

# What the other threads run when the script ends. Each row's script has `URL`, `login()` (a new
# logged-in session and its stock account) and `ready` (set once the threads are under way).
THREADS = {
    "polling": """
        sdk, acc = login()
        def poll():
            while True:
                sdk.accounting.inventories(acc)
                ready.set()
        threading.Thread(target=poll, daemon=True).start()
    """,
    "polling_beside_a_slow_teardown": """
        sdk, acc = login()
        class SlowTeardown:
            def __del__(self):
                time.sleep(1)
        slow = SlowTeardown()
        def poll():
            while True:
                sdk.accounting.inventories(acc)
                ready.set()
        threading.Thread(target=poll, daemon=True).start()
    """,
    "four_threads_each_on_its_own_session": """
        started = threading.Barrier(5)
        def poll():
            sdk, acc = login()
            started.wait()
            while True:
                sdk.accounting.inventories(acc)
        for _ in range(4):
            threading.Thread(target=poll, daemon=True).start()
        started.wait()
        ready.set()
    """,
    "polling_from_a_thread_a_callable_started": """
        sdk = m.CoreSDK(url=URL)
        accounts = []
        logged_in = threading.Event()
        def poll():
            logged_in.wait()
            while True:
                sdk.accounting.inventories(accounts[0])
                ready.set()
        def on_event(code, text):
            if code == "200":
                threading.Thread(target=poll, daemon=True).start()
        sdk.set_on_event(on_event)
        result = sdk.login(PID, "pw", P12)
        assert result.is_success, result.message
        accounts.append(result.data[0])
        logged_in.set()
    """,
}


@pytest.mark.parametrize("threads", list(THREADS))
def test_exiting_beside_threads_that_call_the_sdk(tmp_path, user, threads):
    sessions = 4 if threads.startswith("four") else 1
    with RawGateway(str(tmp_path / "raw_gateway.log"), mode="answer") as gateway:
        script = textwrap.dedent(f"""
            import sys, threading, time
            import _vorel_qon as m
            URL = {gateway.url!r}
            PID, P12 = {PID!r}, {user.p12_path!r}
            ready = threading.Event()
            def login():
                sdk = m.CoreSDK(url=URL)
                result = sdk.login(PID, "pw", P12)
                assert result.is_success, result.message
                return sdk, result.data[0]
        """) + textwrap.dedent(THREADS[threads]) + textwrap.dedent(f"""
            assert ready.wait(30), "the threads never got under way"
            time.sleep(0.3)
            with open("exiting", "w") as out:
                out.write(repr(time.monotonic()))
            sys.exit({STATUS})
        """)
        done = run_python(script, tmp_path)
        ended = time.monotonic()
        err = done.stderr.decode(errors="replace")
        assert done.returncode == STATUS, err
        assert "terminate" not in err, err
        exiting = float((tmp_path / "exiting").read_text())
        gateway.wait_for("gone", count=sessions)
        closes = [e["at"] for e in gateway.events if e["event"] == "close"]
        assert len(closes) == sessions, (gateway.events, err)
        assert all(exiting < at < ended for at in closes), (exiting, closes, ended)
        assert ended - exiting <= CLOSE_BOUND + EXIT_MARGIN, f"exiting took {ended - exiting:.2f}s"
