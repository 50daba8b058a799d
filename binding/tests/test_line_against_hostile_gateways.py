"""What a hostile gateway cannot take from the caller: a flood of pushes holds up neither Ctrl-C, nor a
logout, nor the push callable; a gateway that answers nothing holds up neither a logout nor the end of
the session, what it sent before the close still arrives, and an exiting process still sends it the
close, within the close's bound; one that never answers the upgrade holds up neither Ctrl-C nor a
logout."""
import contextlib
import gc
import os
import queue
import signal
import textwrap
import threading
import time

import pytest

import _vorel_qon as m
from child_process import (BOUND, BOUND_MARGIN, CLOSE_BOUND, CLOSE_STAMP_MARGIN, EXIT_BEYOND_THE_CLOSE_BOUND,
                           EXIT_MARGIN, EXIT_SLACK, SANITIZER_EXIT_SLACK, run_python)
from fake_gateway.raw_gateway import RawGateway
from log_reading import read_logged
from stock_session import PID, user  # noqa: F401  (fixtures)
from test_session_lifecycle import native_threads, needs_proc, open_fds, wait_until

CLOSED = "Unable to make method calls because underlying connection is closed"
INVENTORIES = "WktXBFTXAcc"
FLOOD_SECONDS = 2.0
# The flood is under way this long before the caller interrupts it.
INTERRUPT_AFTER = 0.5


def login(sdk, user):
    result = sdk.login(PID, "pw", user.p12_path)
    assert result.is_success, result.message
    return result.data[0]


@pytest.mark.parametrize("interrupt", ["ctrl_c", "logout"])
def test_a_flood_of_pushes_holds_up_neither_ctrl_c_nor_logout_nor_the_callable(tmp_path, user, interrupt):
    with RawGateway(str(tmp_path / "raw_gateway.log"), mode="flood", trigger=INVENTORIES, seconds=FLOOD_SECONDS,
                    pushes=500_000) as gateway:
        sdk = m.CoreSDK(url=gateway.url)
        delivered = []
        sdk.set_on_filled(lambda message, record: delivered.append(time.monotonic()))
        account = login(sdk, user)
        # The main thread returning and Ctrl-C being pressed exclude each other: an interrupt never lands
        # outside the call that it is meant for.
        turn = threading.Lock()
        state = {"waiting": True}

        def interrupt_the_wait():
            flood = gateway.wait_for("flood")
            state["flood"] = flood["at"]
            time.sleep(max(flood["at"] + INTERRUPT_AFTER - time.monotonic(), 0))
            with turn:
                if not state["waiting"]:
                    return
                state["interrupted"] = time.monotonic()
                if interrupt == "ctrl_c":
                    os.kill(os.getpid(), signal.SIGINT)
            if interrupt == "logout":
                state["logged_out"] = sdk.logout()
                state["logout_returned"] = time.monotonic()

        def yield_to_a_pending_interrupt():
            pass  # entering a Python function runs a handler whose signal has already come

        helper = threading.Thread(target=interrupt_the_wait)
        # A process started in the background inherits SIGINT ignored, and Python then installs no handler.
        previous = signal.signal(signal.SIGINT, signal.default_int_handler)
        try:
            helper.start()
            try:
                # The gateway answers only once its flood is over.
                result = sdk.accounting.inventories(account)
                with turn:
                    state["waiting"] = False
                yield_to_a_pending_interrupt()
            except KeyboardInterrupt:
                result = KeyboardInterrupt
                state["keyboard_interrupt"] = time.monotonic()
        finally:
            signal.signal(signal.SIGINT, previous)
        helper.join(30)
        assert not helper.is_alive()
        end = gateway.wait_for("flood_end", timeout=30)
        assert "interrupted" in state, f"the call returned before the interruption: {result!r}"
        # The interruption came while the flood went on.
        assert state["interrupted"] < end["at"], (state, end)

        if interrupt == "ctrl_c":
            assert result is KeyboardInterrupt, "the interrupt waited for the reply"
            took = state["keyboard_interrupt"] - state["interrupted"]
        else:
            took = state["logout_returned"] - state["interrupted"]
        assert took <= BOUND + BOUND_MARGIN, f"{interrupt} took {took:.2f}s under a flood of {end['pushes']} pushes"
        if interrupt == "logout":
            assert state["logged_out"] is True
            assert (result.is_success, result.message) == (False, CLOSED)

        # The callable was served all through the flood, not only once it was over: after a logout too,
        # since what is read before the close still reaches it.
        start, length = state["flood"], end["at"] - state["flood"]
        thirds = [sum(1 for t in delivered if start + i * length / 3 <= t < start + (i + 1) * length / 3)
                  for i in range(3)]
        assert all(thirds), f"pushes delivered in each third of the flood: {thirds} of {end['pushes']} sent"
        sdk.logout()


@pytest.mark.parametrize("end, final", [("logout", ("302", "manual disconnect")), ("del", ("300", "disconnect"))],
                         ids=["logout", "del"])
def test_ending_the_session_returns_at_once_against_a_gateway_that_answers_nothing(tmp_path, user, end, final):
    # Written in answer to the stop, so they are read after the end has begun and before the close.
    pushes = 200
    with RawGateway(str(tmp_path / "raw_gateway.log"), mode="silent", pushes=pushes) as gateway:
        sdk = m.CoreSDK(url=gateway.url)
        got = queue.Queue()
        sdk.set_on_filled(lambda message, record: got.put(record.filled_no))
        sdk.set_on_event(lambda code, message: got.put((code, message)))
        login(sdk, user)
        started = time.monotonic()
        if end == "logout":
            assert sdk.logout() is True
        else:
            del sdk
        took = time.monotonic() - started
        assert took <= BOUND + BOUND_MARGIN, f"{end} waited {took:.2f}s for a gateway that answers nothing"

        if end == "logout":
            # A new line, while the old one still waits for its close.
            login(sdk, user)
            gateway.wait_for("connected", count=2)
        gateway.wait_for("stop")
        seen = []
        while final not in seen:
            seen.append(got.get(timeout=30))
        fills = [x for x in seen if isinstance(x, str)]
        assert fills == [f"f{i}" for i in range(pushes)]
        if end == "logout":
            sdk.logout()


def test_a_logout_then_the_drop_log_the_end_of_the_receive_loop_once(tmp_path, user, capfd):
    # The gateway holds the line open after the logout's stop, so the drop asks the open line again.
    with RawGateway(str(tmp_path / "raw_gateway.log"), mode="silent", pushes=0) as gateway:
        sdk = m.CoreSDK(url=gateway.url)
        got = queue.Queue()
        sdk.set_on_event(lambda code, message: got.put(code))
        login(sdk, user)
        read_logged(capfd)
        assert sdk.logout() is True
        gateway.wait_for("stop")
        del sdk
        while got.get(timeout=30) != "302":
            pass
        logged = read_logged(capfd).out
    assert logged.count("Transport incoming message loop received shutdown message") == 1, logged


def stamps(gateway, event):
    return sorted(e["at"] for e in gateway.events if e["event"] == event)


def assert_each_close_follows_its_stop_within_the_bound(gateway, lines):
    # The gateway reports a line's stop before its close; with its lines unnamed, each close still follows
    # its own stop within the bound exactly when the sorted closes follow the sorted stops so.
    stops, closes = stamps(gateway, "stop"), stamps(gateway, "close")
    assert (len(stops), len(closes)) == (lines, lines), gateway.events
    for stop, close in zip(stops, closes):
        assert stop < close <= stop + CLOSE_BOUND + CLOSE_STAMP_MARGIN, (stops, closes)


@pytest.mark.parametrize("session", ["live", "logged_out"])
def test_exiting_python_still_sends_each_stopped_lines_close(tmp_path, user, session):
    # The gateway never answers the stop's marked ping: the close goes when its bound is over, and
    # the process waits for it, no longer.
    with RawGateway(str(tmp_path / "raw_gateway.log"), mode="silent", pushes=0) as gateway:
        script = textwrap.dedent(f"""
            import time
            import _vorel_qon as m
            sdk = m.CoreSDK(url={gateway.url!r})
            result = sdk.login({PID!r}, "pw", {user.p12_path!r})
            assert result.is_success, result.message
            if {session == "logged_out"!r}:
                sdk.logout()
            with open("exiting", "w") as out:
                out.write(repr(time.monotonic()))
        """)
        done = run_python(script, tmp_path)
        ended = time.monotonic()
        assert done.returncode == 0, done.stderr.decode()
        exiting = float((tmp_path / "exiting").read_text())
        # A close that reaches the gateway was written before the process ended; the gateway may stamp it
        # after the test saw the end.
        gateway.wait_for("gone")
        assert_each_close_follows_its_stop_within_the_bound(gateway, lines=1)
        if session == "live":
            # Open when the script ended: the exit stopped it. A logout's stop is older than the mark, but
            # the gateway's stamp of it need not be.
            assert exiting < gateway.wait_for("stop")["at"]
        assert ended - exiting <= CLOSE_BOUND + EXIT_SLACK, f"exiting took {ended - exiting:.2f}s"


# What the daemon thread runs, a function of the script as a user writes one: its frame keeps the
# script's globals, so the interpreter frees none of them at exit.
OTHER_THREADS = {
    "sleeping": """
        def other():
            time.sleep(3600)
    """,
    "waiting_in_a_call": """
        def other():
            logged_in.accounting.inventories(result.data[0])  # the gateway never answers it
    """,
    "connecting": """
        def other():
            m.CoreSDK(url=URL)  # the gateway holds its upgrade unanswered
    """,
}


@pytest.mark.parametrize("other_thread", list(OTHER_THREADS))
def test_exiting_beside_a_live_daemon_thread_closes_every_open_line_and_abandons_a_handshake(tmp_path, user,
                                                                                            other_thread):
    # Two open lines, one logged in; the gateway answers neither the stop's ping nor the close, so each
    # close goes at its bound. The connection of a thread still connecting is the third, held unanswered.
    open_lines = 2
    connecting = other_thread == "connecting"
    with RawGateway(str(tmp_path / "raw_gateway.log"), mode="silent", pushes=0,
                    stall_from=open_lines if connecting else None) as gateway:
        script = textwrap.dedent(f"""
            import os, threading, time
            import _vorel_qon as m
            URL = {gateway.url!r}
            logged_in = m.CoreSDK(url=URL)
            result = logged_in.login({PID!r}, "pw", {user.p12_path!r})
            assert result.is_success, result.message
            connected = m.CoreSDK(url=URL)
        """) + textwrap.dedent(OTHER_THREADS[other_thread]) + textwrap.dedent(f"""
            threading.Thread(target=other, daemon=True).start()
            if {connecting!r}:
                deadline = time.monotonic() + 30
                while not os.path.exists("stalled"):  # made by the test once the gateway holds the upgrade
                    assert time.monotonic() < deadline, "the connect never reached the gateway"
                    time.sleep(0.01)
            with open("exiting", "w") as out:
                out.write(repr(time.monotonic()))
        """)
        if connecting:
            def tell_the_child():
                with contextlib.suppress(TimeoutError):
                    gateway.wait_for("stalled", timeout=30)
                    (tmp_path / "stalled").touch()

            threading.Thread(target=tell_the_child, daemon=True).start()
        done = run_python(script, tmp_path)
        ended = time.monotonic()
        assert done.returncode == 0, done.stderr.decode()
        exiting = float((tmp_path / "exiting").read_text())
        gateway.wait_for("gone", count=open_lines + connecting)
        took = ended - exiting
        closes = stamps(gateway, "close")
        assert len(closes) == open_lines, (
            f"{len(closes)} of {open_lines} open lines sent their close at exit, which took {took:.2f}s")
        assert_each_close_follows_its_stop_within_the_bound(gateway, lines=open_lines)
        # Open when the script ended, every line was stopped by the exit; a close that reaches the gateway
        # was written before the process ended, though the gateway may stamp it after the test saw the end.
        assert exiting < stamps(gateway, "stop")[0]
        exit_bound = CLOSE_BOUND + EXIT_BEYOND_THE_CLOSE_BOUND + EXIT_MARGIN + SANITIZER_EXIT_SLACK
        assert closes[-1] - exiting <= exit_bound, f"the last close went {closes[-1] - exiting:.2f}s after the end"
        assert took <= exit_bound, f"exiting took {took:.2f}s"
        if connecting:
            abandoned = gateway.wait_for("stall_ended")
            assert abandoned["written_after_request"] == 0, abandoned
            # At once: it waits neither for the open lines' closes nor for the handshake's limit.
            assert abandoned["at"] - exiting < CLOSE_BOUND / 2, abandoned["at"] - exiting


# Far below the handshake's limit (30 s): an interrupted connect never waits that limit out.
WELL_BEFORE_THE_HANDSHAKE_LIMIT = 10


@needs_proc
@pytest.mark.parametrize("during, interrupt", [("CoreSDK()", "ctrl_c"), ("login()", "ctrl_c"), ("login()", "logout")])
def test_a_gateway_that_never_answers_the_upgrade_holds_up_neither_ctrl_c_nor_logout(tmp_path, user, during,
                                                                                       interrupt):
    # The connection that reconnects (the first one for CoreSDK(), the one after a logout for login()) is
    # accepted and never answered; the gateway answers every later one.
    stalled = 0 if during == "CoreSDK()" else 1
    with RawGateway(str(tmp_path / "raw_gateway.log"), mode="flood", trigger="none", stall_from=stalled,
                    stalls=1) as gateway:
        gc.collect()
        threads, fds = native_threads(), open_fds()
        sdk = None
        if during == "login()":
            sdk = m.CoreSDK(url=gateway.url)
            login(sdk, user)
            assert sdk.logout() is True
        state = {}

        def interrupt_the_connect():
            gateway.wait_for("stalled")
            state["interrupted"] = time.monotonic()
            if interrupt == "ctrl_c":
                os.kill(os.getpid(), signal.SIGINT)
            else:
                state["logged_out"] = sdk.logout()
                state["logout_returned"] = time.monotonic()

        helper = threading.Thread(target=interrupt_the_connect)
        # A process started in the background inherits SIGINT ignored, and Python then installs no handler.
        previous = signal.signal(signal.SIGINT, signal.default_int_handler)
        try:
            helper.start()
            with pytest.raises(KeyboardInterrupt) if interrupt == "ctrl_c" else contextlib.nullcontext():
                if during == "CoreSDK()":
                    m.CoreSDK(url=gateway.url)
                else:
                    result = sdk.login(PID, "pw", user.p12_path)
            returned = time.monotonic()
        finally:
            signal.signal(signal.SIGINT, previous)
        helper.join(30)
        assert not helper.is_alive()
        took = returned - state["interrupted"]
        assert took < WELL_BEFORE_THE_HANDSHAKE_LIMIT, f"the connect ended {took:.2f}s after the {interrupt}"
        if interrupt == "logout":
            assert state["logged_out"] is True
            assert state["logout_returned"] - state["interrupted"] < WELL_BEFORE_THE_HANDSHAKE_LIMIT
            assert (result.is_success, result.message) == (False, CLOSED)
        # The abandoned connection is cut; the next connect reaches the gateway and logs in.
        gateway.wait_for("gone", count=stalled + 1, timeout=30)
        if sdk is None:
            sdk = m.CoreSDK(url=gateway.url)
        login(sdk, user)
        assert sdk.logout() is True
        del sdk
        # Nothing of the abandoned connect is left behind.
        assert wait_until(lambda: native_threads() <= threads and open_fds() <= fds, timeout=30), (
            native_threads() - threads, open_fds(), fds)
