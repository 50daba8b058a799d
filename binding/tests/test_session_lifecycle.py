"""The end of a session: deleting a CoreSDK returns at once while its callback thread delivers what it holds,
sessions caught in reference cycles are collected with their threads, and exiting Python never hangs
on a callable that blocks."""
import gc
import os
import queue
import textwrap
import threading
import time
import weakref

import pytest

import _vorel_qon as m
from child_process import run_python
from fake_gateway import FakeGateway
from fake_gateway import stock as gs

needs_proc = pytest.mark.skipif(not os.path.isdir("/proc/self/task"), reason="counts threads through /proc")


@pytest.fixture
def gateway(monkeypatch, tmp_path):
    monkeypatch.chdir(tmp_path)
    with FakeGateway() as gw:
        yield gw


def native_threads():
    return set(os.listdir("/proc/self/task"))


def open_fds():
    """Descriptors other than the log files, which the process-wide logger opens on first use."""
    def is_log_file(fd):
        try:
            return "/log/" in os.readlink(f"/proc/self/fd/{fd}")
        except OSError:
            return False

    return sum(1 for fd in os.listdir("/proc/self/fd") if not is_log_file(fd))


def wait_until(predicate, timeout=10):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True


FILL_HEADER = gs.compact({"_c": "1", "_t": "TASP.XBFTXFIL", "U": "1"})


def fills(n):
    return [FILL_HEADER + gs.compact(gs.fill_row(fxse=f"f{i}")) for i in range(n)]


def notify_log_sizes(log_dir):
    return {path: path.stat().st_size for path in log_dir.glob("notify.log.*")}


def wait_for_notified(log_dir, since, text, timeout=20):
    """Waits until the SDK has written `text` to its notify log after the sizes `since`. The files are
    read rather than the captured output: taking that empties it, and a line the log writer writes in
    between is lost."""

    def notified():
        m._flush_log()
        for path in log_dir.glob("notify.log.*"):
            with open(path, "rb") as f:
                f.seek(since.get(path, 0))
                if text.encode() in f.read():
                    return True
        return False

    return wait_until(notified, timeout)


class Deletion:
    """One way a CoreSDK is deleted while its callback thread is busy: what the callables do, what the
    deleting thread does after the deletion returned, and what must still reach the callables."""

    def __init__(self, case, gateway, log_dir):
        self.case, self.gateway, self.log_dir = case, gateway, log_dir
        self.events, self.filled = queue.Queue(), queue.Queue()
        self.gate = threading.Event()
        self.kept = None

    def on_event(self, code, message):
        self.events.put((code, message))
        if code == "100" and self.case == "sleeps_5s":
            time.sleep(5)
        elif code == "100" and self.case == "waits_for_the_deleter":
            self.gate.wait(30)  # set by the deleting thread once the deletion has returned

    def on_filled(self, message, record):
        self.filled.put(record.filled_no)
        if self.case == "service_object_kept":
            self.gate.wait(30)
        time.sleep(0.002)

    def before(self, sdk):
        sdk.set_on_event(self.on_event)
        sdk.set_on_filled(self.on_filled)
        assert self.events.get(timeout=10) == ("100", "connected")
        # A push is queued for the callable as soon as its log line is written.
        if self.case == "pushes_behind_a_slow_callable":
            since = notify_log_sizes(self.log_dir)
            self.gateway.send_texts(fills(5000))
            assert wait_for_notified(self.log_dir, since, '"f4999"')
        elif self.case == "service_object_kept":
            self.kept = sdk.stock
            since = notify_log_sizes(self.log_dir)
            self.gateway.send_texts(fills(200))
            assert wait_for_notified(self.log_dir, since, '"f199"')

    def after(self):
        self.gate.set()
        if self.case == "pushes_behind_a_slow_callable":
            assert [self.filled.get(timeout=30) for _ in range(5000)] == [f"f{i}" for i in range(5000)]
        if self.case == "service_object_kept":
            assert [self.filled.get(timeout=30) for _ in range(200)] == [f"f{i}" for i in range(200)]
            self.gateway.send_texts(fills(1))  # after the deletion: it reaches no callable
            self.kept = None
        else:
            assert self.events.get(timeout=30) == ("300", "disconnect")
        self.gateway.wait_for_connections(0)


@needs_proc
@pytest.mark.parametrize("case", ["sleeps_5s", "waits_for_the_deleter", "pushes_behind_a_slow_callable",
                                  "service_object_kept"])
def test_deleting_the_sdk_never_waits_on_a_callable(gateway, log_dir, case):
    gc.collect()
    threads, fds = native_threads(), open_fds()
    deletion = Deletion(case, gateway, log_dir)
    sdk = m.CoreSDK(url=gateway.url)
    deletion.before(sdk)
    started = time.monotonic()
    del sdk
    took = time.monotonic() - started
    assert took < 0.3, took
    deletion.after()
    # The callback thread ends by itself, and its threads and descriptors go with it.
    assert wait_until(lambda: native_threads() <= threads and open_fds() <= fds), (
        native_threads() - threads, open_fds(), fds)
    assert deletion.filled.empty() and deletion.events.empty(), list(deletion.events.queue)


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


@pytest.mark.parametrize("release", ["never", "during_finalization", "busy_loop"])
def test_exiting_while_a_callable_blocks_neither_hangs_nor_crashes(gateway, tmp_path, release):
    # A busy loop in plain Python takes the interpreter lock back again and again, also once the exit
    # hook has stopped waiting for it and the interpreter is finalizing.
    script = textwrap.dedent(f"""
        import threading
        import _vorel_qon as m

        entered, gate = threading.Event(), threading.Event()

        def on_event(code, message):
            entered.set()
            if {release == "busy_loop"!r}:
                while True:
                    pass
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
    done = run_python(script, tmp_path)
    assert done.returncode == 0, done.stderr.decode()
    assert b"exiting" in done.stdout


@needs_proc
def test_the_callback_thread_ends_after_delivering_the_last_event_and_says_so(gateway, tmp_path):
    # A process of its own: no thread of another session can write the same line meanwhile.
    script = textwrap.dedent(f"""
        import os, queue, time
        import _vorel_qon as m

        try:
            m.CoreSDK(url="ws://127.0.0.1:1/")  # the logger and its writer thread stay; they come first
        except ValueError:
            pass
        threads = set(os.listdir("/proc/self/task"))
        sdk = m.CoreSDK(url={gateway.url!r})
        got = queue.Queue()
        sdk.set_on_event(lambda code, message: got.put(code))
        assert got.get(timeout=10) == "100"
        m._flush_log()
        print("deleting", flush=True)
        del sdk
        assert got.get(timeout=10) == "300"
        deadline = time.monotonic() + 10
        while set(os.listdir("/proc/self/task")) - threads:
            assert time.monotonic() < deadline, "the session's threads did not end"
            time.sleep(0.01)
        m._flush_log()
        print("ended", flush=True)
    """)
    done = run_python(script, tmp_path)
    assert done.returncode == 0, done.stderr.decode()
    out = done.stdout.decode().splitlines()
    after = out[out.index("deleting") + 1:out.index("ended")]
    stops = [line for line in after if line.endswith("] ====stop callback loop====")]
    assert len(stops) == 1 and " INFO] " in stops[0], after
