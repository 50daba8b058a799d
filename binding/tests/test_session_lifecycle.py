"""The end of a session: deleting a CoreSDK delivers its final disconnect and joins its callback thread,
sessions caught in reference cycles are collected with their threads, and exiting Python never hangs
on a callable that blocks."""
import gc
import os
import queue
import subprocess
import sys
import textwrap
import threading
import time
import weakref

import pytest

import _vorel_qon as m
from fake_gateway import FakeGateway

needs_proc = pytest.mark.skipif(not os.path.isdir("/proc/self/task"), reason="counts threads through /proc")


@pytest.fixture
def gateway(monkeypatch, tmp_path):
    monkeypatch.chdir(tmp_path)
    with FakeGateway() as gw:
        yield gw


def native_threads():
    return set(os.listdir("/proc/self/task"))


def open_fds():
    return len(os.listdir("/proc/self/fd"))


def wait_until(predicate, timeout=10):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True


@needs_proc
def test_deleting_the_sdk_delivers_the_final_disconnect_and_joins_its_thread(gateway):
    sdk = m.CoreSDK(url=gateway.url)
    got = queue.Queue()
    sdk.set_on_event(lambda code, message: got.put((code, message, threading.get_native_id())))
    code, message, callback_thread = got.get(timeout=10)
    assert (code, message) == ("100", "connected")
    del sdk
    # Delivered before the deletion returned, by a thread that ends.
    assert got.get_nowait()[:2] == ("300", "disconnect")
    assert wait_until(lambda: str(callback_thread) not in native_threads())
    assert got.empty()


@needs_proc
def test_a_session_kept_by_a_service_object_outlives_the_sdk_and_its_thread(gateway):
    sdk = m.CoreSDK(url=gateway.url)
    got = queue.Queue()
    sdk.set_on_event(lambda code, message: got.put((code, threading.get_native_id())))
    code, callback_thread = got.get(timeout=10)
    assert code == "100"
    stock = sdk.stock
    del sdk  # must not wait for the end of a session that goes on
    assert wait_until(lambda: str(callback_thread) not in native_threads())
    gateway.wait_for_connections(1)
    del stock
    gateway.wait_for_connections(0)
    assert got.empty()


def test_a_callable_that_deletes_its_own_sdk(gateway):
    holder = {"sdk": m.CoreSDK(url=gateway.url)}
    got = queue.Queue()

    def on_event(code, message):
        got.put(code)
        holder.pop("sdk", None)  # the last reference goes on the callback thread itself

    holder["sdk"].set_on_event(on_event)
    assert got.get(timeout=10) == "100"
    assert got.get(timeout=10) == "300"
    gateway.wait_for_connections(0)


class Strategy:
    """Keeps its session and registers its own bound methods: a reference cycle through the CoreSDK."""

    def __init__(self, url):
        self.events = queue.Queue()
        self.sdk = m.CoreSDK(url=url)
        self.sdk.set_on_event(self.on_event)
        self.sdk.set_on_order(self.on_order)

    def on_event(self, code, message):
        self.events.put(code)

    def on_order(self, message, record):
        pass


class StrategySdk(m.CoreSDK):
    """The same cycle through a subclass: the session's callables are its own methods."""

    def __init__(self, url):
        self.events = queue.Queue()
        self.set_on_event(self.on_event)
        self.set_on_filled(self.on_filled)

    def on_event(self, code, message):
        self.events.put(code)

    def on_filled(self, message, record):
        pass


@needs_proc
@pytest.mark.parametrize("make", [Strategy, lambda url: StrategySdk(url=url)], ids=["holder", "subclass"])
def test_strategies_are_collected_with_their_sessions_and_threads(gateway, make):
    gc.collect()
    threads, fds = len(native_threads()), open_fds()
    for _ in range(5):
        strategy = make(gateway.url)
        assert strategy.events.get(timeout=10) == "100"
        gateway.wait_for_connections(1)
        alive = weakref.ref(strategy)
        del strategy
        gc.collect()
        assert alive() is None
        gateway.wait_for_connections(0)
    # At most the starting counts: a thread of an earlier test may still have been ending at the start.
    assert wait_until(lambda: len(native_threads()) <= threads and open_fds() <= fds), (
        (threads, fds), (len(native_threads()), open_fds()))


@pytest.mark.parametrize("release", ["never", "during_finalization"])
def test_exiting_while_a_callable_blocks_neither_hangs_nor_crashes(gateway, tmp_path, release):
    script = textwrap.dedent(f"""
        import threading
        import _vorel_qon as m

        entered, gate = threading.Event(), threading.Event()

        def on_event(code, message):
            entered.set()
            gate.wait()  # blocks until the interpreter is already going away, or for ever

        class OpensTheGate:
            def __del__(self):
                gate.set()

        if {release == "during_finalization"!r}:
            opener = OpensTheGate()  # dropped with the module's globals, after the exit hooks
        sdk = m.CoreSDK(url={gateway.url!r})
        sdk.set_on_event(on_event)
        assert entered.wait(10)
        print("exiting", flush=True)
    """)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    done = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, env=env, capture_output=True, timeout=60)
    assert done.returncode == 0, done.stderr.decode()
    assert b"exiting" in done.stdout
