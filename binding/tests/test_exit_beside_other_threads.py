"""A script ends while other threads of its own still use the SDK: the process ends with the script's
status, never aborts, and each open line still sends the gateway its close (wherever the gateway still
reads), within the close's bound; every line's thread has let go before the process ends."""
import contextlib
import textwrap
import threading
import time

import pytest

from child_process import run_python
from fake_gateway.raw_gateway import RawGateway
from stock_session import PID, user  # noqa: F401  (fixture)
from test_line_against_hostile_gateways import (CLOSE_BOUND, EXIT_BEYOND_THE_CLOSE_BOUND, EXIT_MARGIN,
                                                SANITIZER_EXIT_SLACK)

# The close's bound, and what exiting is promised beyond it, with what a busy machine and the sanitizer
# build add.
EXIT_BOUND = CLOSE_BOUND + EXIT_BEYOND_THE_CLOSE_BOUND + EXIT_MARGIN + SANITIZER_EXIT_SLACK
# The script's own exit status, which the process must end with.
STATUS = 3
# Logged by a line's end once reading is over: before the process ends, for every line.
LINE_ENDED = "Sending shutdown message to message handling loop"

POLL = """
        def poll():
            while True:
                sdk.accounting.inventories(acc)
                ready.set()
"""

# Each row: the gateway's mode, how many sessions the script opens, whether the gateway still reads at
# exit, and what the script's other threads do. Each script has `URL`, `login()` (a new logged-in session
# and its stock account), and `ready`, to set once the threads are under way.
ROWS = {
    "polling": ("answer", 1, True, """
        sdk, acc = login()
    """ + POLL + """
        threading.Thread(target=poll, daemon=True).start()
    """),
    "polling_beside_a_slow_teardown": ("answer", 1, True, """
        sdk, acc = login()
        class SlowTeardown:
            def __del__(self):
                time.sleep(1)
        slow = SlowTeardown()
    """ + POLL + """
        threading.Thread(target=poll, daemon=True).start()
    """),
    "four_threads_each_on_its_own_session": ("answer", 4, True, """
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
    """),
    "polling_from_a_thread_a_callable_started": ("answer", 1, True, """
        sdk = m.CoreSDK(url=URL)
        logged_in = threading.Event()
        def poll():
            logged_in.wait()
            while True:
                sdk.accounting.inventories(acc)
                ready.set()
        def on_event(code, text):
            if code == "200":
                threading.Thread(target=poll, daemon=True).start()
        sdk.set_on_event(on_event)
        result = sdk.login(PID, "pw", P12)
        assert result.is_success, result.message
        acc = result.data[0]
        logged_in.set()
    """),
    # The gateway answers the call only once the last exit hook stops the line.
    "a_reply_after_the_last_exit_hook": ("late", 1, True, """
        sdk, acc = login()
        def call():
            sdk.accounting.inventories(acc)
        threading.Thread(target=call, daemon=True).start()
        wait_for_file("held")
        ready.set()
    """),
    # The gateway stopped reading and the socket's buffers are full: the close cannot be written.
    "a_gateway_that_stopped_reading": ("deaf", 1, False, """
        sdk, acc = login()
        def call():
            sdk.stock.query_symbol_quote(acc, "2330" * 100_000)
        for _ in range(8):
            threading.Thread(target=call, daemon=True).start()
        wait_for_file("deaf")
        ready.set()
    """),
}


@pytest.mark.parametrize("row", list(ROWS))
def test_exiting_beside_threads_that_call_the_sdk(tmp_path, user, row):
    mode, sessions, reads, threads = ROWS[row]
    with RawGateway(str(tmp_path / "raw_gateway.log"), mode=mode) as gateway:
        script = textwrap.dedent(f"""
            import os, sys, threading, time
            import _vorel_qon as m
            URL = {gateway.url!r}
            PID, P12 = {PID!r}, {user.p12_path!r}
            ready = threading.Event()
            def login():
                sdk = m.CoreSDK(url=URL)
                result = sdk.login(PID, "pw", P12)
                assert result.is_success, result.message
                return sdk, result.data[0]
            def wait_for_file(name):  # made by the test once the gateway reports it
                deadline = time.monotonic() + 30
                while not os.path.exists(name):
                    assert time.monotonic() < deadline, name
                    time.sleep(0.01)
        """) + textwrap.dedent(threads) + textwrap.dedent(f"""
            assert ready.wait(30), "the threads never got under way"
            time.sleep(0.3)
            with open("exiting", "w") as out:
                out.write(repr(time.monotonic()))
            sys.exit({STATUS})
        """)

        def tell_the_child(event):
            with contextlib.suppress(TimeoutError):
                gateway.wait_for(event, timeout=30)
                (tmp_path / event).touch()

        for event in ("held", "deaf"):
            threading.Thread(target=tell_the_child, args=(event,), daemon=True).start()
        done = run_python(script, tmp_path)
        ended = time.monotonic()
        out, err = done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")
        assert done.returncode == STATUS, err
        assert "terminate" not in err, err
        exiting = float((tmp_path / "exiting").read_text())
        assert ended - exiting <= EXIT_BOUND, f"exiting took {ended - exiting:.2f}s"
        assert out.count(LINE_ENDED) == sessions, "\n".join(line[:300] for line in out.splitlines()[-20:])
        if reads:
            gateway.wait_for("gone", count=sessions)
            closes = [e["at"] for e in gateway.events if e["event"] == "close"]
            assert len(closes) == sessions, (gateway.events, err)
            # Stamped by the gateway when it reads them, which may be after this process saw the end.
            assert all(exiting < at <= exiting + EXIT_BOUND for at in closes), (exiting, closes)
        if mode == "late":
            assert gateway.wait_for("stop")["held"] == 1, gateway.events


def test_an_exit_handler_still_calls_the_sdk_after_other_threads_are_kept_out(tmp_path, user):
    # Registered before the module, the handler runs after the module's own exit hook has kept every other
    # thread out of the interpreter; the thread that runs the exit still gets its call's answer.
    with RawGateway(str(tmp_path / "raw_gateway.log"), mode="answer") as gateway:
        script = textwrap.dedent(f"""
            import atexit, threading
            def last_words():
                print("ANSWERED", sdk.accounting.inventories(acc).is_success, flush=True)
            atexit.register(last_words)
            import _vorel_qon as m
            sdk = m.CoreSDK(url={gateway.url!r})
            result = sdk.login({PID!r}, "pw", {user.p12_path!r})
            assert result.is_success, result.message
            acc = result.data[0]
            polled = threading.Event()
            def poll():
                while True:
                    sdk.accounting.inventories(acc)
                    polled.set()
            threading.Thread(target=poll, daemon=True).start()
            assert polled.wait(30)
        """)
        done = run_python(script, tmp_path)
        err = done.stderr.decode(errors="replace")
        assert done.returncode == 0, err
        assert "ANSWERED True" in done.stdout.decode(errors="replace"), err
        gateway.wait_for("close")
