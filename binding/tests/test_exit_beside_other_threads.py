"""A script ends while other threads of its own still use the SDK: the process ends with the script's
status, never aborts, and each open line still sends the gateway its close (wherever the gateway still
reads), within the close's bound; every line's thread has let go before the process ends."""
import contextlib
import json
import os
import re
import signal
import sys
import textwrap
import threading
import time
from typing import NamedTuple, Optional, Tuple

import _vorel_testkit
import pytest

from child_process import (CLOSE_BOUND, EXIT_BEYOND_THE_CLOSE_BOUND, EXIT_MARGIN, LINE_ENDED, SANITIZER_EXIT_SLACK,
                           SLOW_TEARDOWN, forks_beside_allocating_threads, run_python)
from fake_gateway.raw_gateway import RawGateway
from stock_session import PID, user  # noqa: F401  (fixture)

# The close's bound, and what exiting is promised beyond it, with what a busy machine and the sanitizer
# build add.
EXIT_BOUND = CLOSE_BOUND + EXIT_BEYOND_THE_CLOSE_BOUND + EXIT_MARGIN + SANITIZER_EXIT_SLACK
# The script's own exit status, which the process must end with.
STATUS = 3

POLL = """
        def poll():
            while True:
                sdk.accounting.inventories(acc)
                ready.set()
"""

# Large calls to a gateway that stopped reading ("deaf"), until the socket's buffers are full.
FILL_THE_BUFFERS = """
        sdk, acc = login()
        def call():
            sdk.stock.query_symbol_quote(acc, "2330" * 100_000)
        for _ in range(8):
            threading.Thread(target=call, daemon=True).start()
        wait_for_file("deaf")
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
    """ + SLOW_TEARDOWN + POLL + """
        threading.Thread(target=poll, daemon=True).start()
    """),
    # Nothing of the module's own runs before the interpreter finalizes.
    "polling_with_the_exit_handlers_cleared": ("answer", 1, True, """
        sdk, acc = login()
    """ + POLL + """
        threading.Thread(target=poll, daemon=True).start()
        import atexit
        atexit._clear()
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
    "a_gateway_that_stopped_reading": ("deaf", 1, False, FILL_THE_BUFFERS),
}


@pytest.mark.parametrize("row", list(ROWS))
def test_exiting_beside_threads_that_call_the_sdk(tmp_path, user, row):
    mode, sessions, reads, threads = ROWS[row]
    with RawGateway(str(tmp_path / "raw_gateway.log"), mode=mode) as gateway:
        script = script_of(gateway, user, "", threads)

        def tell_the_child(event):
            with contextlib.suppress(TimeoutError):
                gateway.wait_for(event, timeout=30)
                (tmp_path / event).touch()

        for event in ("held", "deaf"):
            threading.Thread(target=tell_the_child, args=(event,), daemon=True).start()
        out, exiting, ended = run_to_its_end(script, tmp_path, sessions)
        assert ended - exiting <= EXIT_BOUND, f"exiting took {ended - exiting:.2f}s"
        if reads:
            gateway.wait_for("gone", count=sessions)
            closes = [e["at"] for e in gateway.events if e["event"] == "close"]
            assert len(closes) == sessions, gateway.events
            # Stamped by the gateway when it reads them, which may be after this process saw the end.
            assert all(exiting < at <= exiting + EXIT_BOUND for at in closes), (exiting, closes)
        if mode == "late":
            assert gateway.wait_for("stop")["held"] == 1, gateway.events
        if row == "polling_beside_a_slow_teardown":
            assert "TORN DOWN" in notes(tmp_path)


def test_an_exit_handler_still_calls_the_sdk_beside_a_polling_thread(tmp_path, user):
    # Registered before the module, the handler runs after the module's own exit hook, while another
    # thread still polls; its call is answered as any other.
    with RawGateway(str(tmp_path / "raw_gateway.log"), mode="answer") as gateway:
        script = NOTE + textwrap.dedent(f"""
            def last_words():
                note("ANSWERED", sdk.accounting.inventories(acc).is_success)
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
        assert "ANSWERED True" in notes(tmp_path), err
        gateway.wait_for("close")


# What a script's exit handler tells the test goes to a file: the SDK's log lines share standard output.
NOTE = textwrap.dedent("""
    import atexit, os, sys, threading, time
    def note(*words):
        with open("notes", "a") as out:
            print(*words, file=out)
""")


def notes(tmp_path):
    path = tmp_path / "notes"
    return path.read_text() if path.exists() else ""


def script_of(gateway, user, before, body, end=""):
    """A script that runs `before` ahead of the module's import (an exit handler registered there runs after
    the module's own), then `body`, then `end`, and ends with STATUS, noting the moment in "exiting"."""
    return NOTE + textwrap.dedent(before) + textwrap.dedent(f"""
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
    """) + textwrap.dedent(body) + textwrap.dedent("""
        assert ready.wait(30), "the threads never got under way"
        time.sleep(0.3)
    """) + textwrap.dedent(end) + textwrap.dedent(f"""
        with open("exiting", "w") as out:
            out.write(repr(time.monotonic()))
        sys.exit({STATUS})
    """)


def run_to_its_end(script, tmp_path, sessions=1):
    """Runs the script: it must end with its own status, unaborted, each line's end logged before the
    process ended. Gives its standard output, its "exiting" mark, and when this process saw it end."""
    done = run_python(script, tmp_path)
    ended = time.monotonic()
    out, err = done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")
    assert done.returncode == STATUS, err
    assert "terminate" not in err, err
    assert out.count(LINE_ENDED) == sessions, "\n".join(line[:300] for line in out.splitlines()[-20:])
    return out, float((tmp_path / "exiting").read_text()), ended


# Code that runs at exit and waits for another thread's SDK call: an exit handler registered before the
# module's import, or one that a module imported first registers. Each row: what runs before the import,
# the script's threads, what runs at the script's end, what the exit must have noted, and how long past
# the exit's own bound the script may still run on purpose.
WAITING_ROWS = {
    # multiprocessing's own exit handler ends the pool, joining its result thread, which runs callbacks.
    "a_thread_pool_whose_callbacks_call_the_sdk": ("""
        import multiprocessing.pool
    """, """
        sdk, acc = login()
        pool = multiprocessing.pool.ThreadPool(4)
        def called(_):
            sdk.accounting.inventories(acc)
            ready.set()
        for _ in range(100_000):
            pool.apply_async(int, callback=called)
    """, "", "", 0.0),
    "an_exit_handler_joining_a_polling_thread": ("""
        stop = threading.Event()
        def join_the_poller():
            stop.set()
            poller.join(30)
            note("JOINED", not poller.is_alive())
        atexit.register(join_the_poller)
    """, """
        sdk, acc = login()
        def poll():
            while not stop.is_set():
                sdk.accounting.inventories(acc)
                ready.set()
        poller = threading.Thread(target=poll, daemon=True)
        poller.start()
    """, "", "JOINED True", 0.0),
    "an_exit_handler_logging_out_under_the_scripts_lock": ("""
        lock = threading.Lock()
        stop = threading.Event()
        def log_out():
            stop.set()
            with lock:
                note("LOGGED OUT", sdk.logout())
        atexit.register(log_out)
    """, """
        sdk, acc = login()
        def poll():
            while not stop.is_set():
                with lock:
                    sdk.accounting.inventories(acc)
                ready.set()
        threading.Thread(target=poll, daemon=True).start()
    """, "", "LOGGED OUT True", 0.0),
    "an_exit_handler_logging_out_on_a_helper_thread": ("""
        def log_out():
            out = []
            helper = threading.Thread(target=lambda: out.append(sdk.logout()))
            helper.start()
            helper.join(30)
            note("LOGGED OUT", out)
        atexit.register(log_out)
    """, """
        sdk, acc = login()
        ready.set()
    """, "", "LOGGED OUT [True]", 0.0),
    # Python 3.8 joins the executor's workers from an exit handler its import registered; later versions
    # join them before the exit handlers. The task calls the SDK for a while past the script's end.
    "a_thread_pool_executor_imported_first": ("""
        from concurrent.futures import ThreadPoolExecutor
    """, """
        sdk, acc = login()
        until = [float("inf")]
        def task():
            while time.monotonic() < until[0]:
                sdk.accounting.inventories(acc)
                ready.set()
        executor = ThreadPoolExecutor(2)
        executor.submit(task)
    """, """
        until[0] = time.monotonic() + 0.5
    """, "", 0.5),
}


@pytest.mark.parametrize("row", list(WAITING_ROWS))
def test_exit_code_that_waits_for_another_threads_call_gets_it(tmp_path, user, row):
    # Until the interpreter itself starts finalizing, every thread comes back from the SDK as usual,
    # whichever exit handler runs and whatever it waits for.
    before, body, end, noted, runs_on = WAITING_ROWS[row]
    with RawGateway(str(tmp_path / "raw_gateway.log"), mode="answer") as gateway:
        out, exiting, ended = run_to_its_end(script_of(gateway, user, before, body, end), tmp_path)
        assert ended - exiting <= EXIT_BOUND + runs_on, f"exiting took {ended - exiting:.2f}s"
        assert noted in notes(tmp_path)
        gateway.wait_for("gone")
        assert [e["event"] for e in gateway.events].count("close") == 1, gateway.events


# The script ends this long after a logout whose close found no room; the close is due 2 s after the stop.
@pytest.mark.parametrize("delay", [1.0, 2.5, 3.5])
def test_a_line_stopped_before_the_end_is_let_go_by_the_exit(tmp_path, user, delay):
    # The gateway stopped reading and the buffers are full: the stop's close is never written. However long
    # before the end the line was stopped, the exit gives that close up shortly after its due time, and
    # the process ends only once the line's thread has let go.
    with RawGateway(str(tmp_path / "raw_gateway.log"), mode="deaf") as gateway:
        script = script_of(gateway, user, "", FILL_THE_BUFFERS, f"""
            with open("stopping", "w") as out:
                out.write(repr(time.monotonic()))
            sdk.logout()
            time.sleep(max(0.0, float(open("stopping").read()) + {delay!r} - time.monotonic()))
        """)

        def tell_the_child():
            with contextlib.suppress(TimeoutError):
                gateway.wait_for("deaf", timeout=30)
                (tmp_path / "deaf").touch()

        threading.Thread(target=tell_the_child, daemon=True).start()
        _, exiting, ended = run_to_its_end(script, tmp_path)
        stopping = float((tmp_path / "stopping").read_text())
        assert exiting - stopping >= delay
        # The close is given up at its due time, or at once when that has passed, and the process ends then.
        given_up = max(stopping + CLOSE_BOUND, exiting)
        bound = EXIT_BEYOND_THE_CLOSE_BOUND + EXIT_MARGIN + SANITIZER_EXIT_SLACK
        assert ended - given_up <= bound, f"the process ended {ended - exiting:.2f}s after the script"


# Each row: the thread that comes back from the SDK while the parent, holding the interpreter lock, forks.
FORK_ROWS = {
    "a_polling_thread": """
        acc = login_to(sdk)
        def poll():
            while True:
                sdk.accounting.inventories(acc)
                calling.set()
        threading.Thread(target=poll, daemon=True).start()
    """,
    "the_callback_thread_running_a_callable": """
        logged_in = threading.Event()
        def on_event(code, text):
            if code != "200":
                return
            logged_in.wait()
            while not forked.is_set():
                sdk.accounting.inventories(acc)
                calling.set()
        sdk.set_on_event(on_event)
        acc = login_to(sdk)
        logged_in.set()
    """,
}
FORKS = 3
# A child that still runs this long after its fork hangs: it has nothing to do but end.
CHILD_HANG = 20.0
# Waits for the script's `children`, killing those that hang, and writes children.json: how many hung, the
# others' exit statuses (a signal's number negated), their pids, and how long after reaping began each was
# seen ended (for a failure's message).
REAP_CHILDREN = f"""
    hung, statuses, seen_ended = 0, [], []
    reaping = time.monotonic()
    deadline = reaping + {CHILD_HANG!r}
    for pid in children:
        while True:
            done, code = os.waitpid(pid, os.WNOHANG)
            if done:
                statuses.append(os.WEXITSTATUS(code) if os.WIFEXITED(code) else -os.WTERMSIG(code))
                seen_ended.append(round(time.monotonic() - reaping, 3))
                break
            if time.monotonic() > deadline:
                os.kill(pid, 9)
                os.waitpid(pid, 0)
                hung += 1
                break
            time.sleep(0.02)
    with open("children.json", "w") as out:
        json.dump({{"hung": hung, "statuses": statuses, "pids": children, "seen_ended": seen_ended}}, out)
"""


@forks_beside_allocating_threads
@pytest.mark.parametrize("row", list(FORK_ROWS))
def test_a_child_forked_while_threads_wait_to_come_back_ends(tmp_path, user, row):
    # The parent keeps the interpreter lock long enough for the other thread's call to come back and wait
    # for it, then forks: the child, without that thread, ends as any process does.
    with RawGateway(str(tmp_path / "raw_gateway.log"), mode="answer") as gateway:
        script = textwrap.dedent(f"""
            import json, os, sys, threading, time
            import _vorel_qon as m
            import _vorel_testkit as kit
            calling, forked = threading.Event(), threading.Event()
            def login_to(sdk):
                result = sdk.login({PID!r}, "pw", {user.p12_path!r})
                assert result.is_success, result.message
                return result.data[0]
            sdk = m.CoreSDK(url={gateway.url!r})
        """) + textwrap.dedent(FORK_ROWS[row]) + textwrap.dedent(f"""
            assert calling.wait(30)
            children = []
            for _ in range({FORKS}):
                pid = kit.fork_holding_lock(0.3)
                if pid == 0:
                    sys.exit(0)
                children.append(pid)
            forked.set()
        """) + textwrap.dedent(REAP_CHILDREN)
        done = run_python(script, tmp_path, timeout=CHILD_HANG + 60)
        err = done.stderr.decode(errors="replace")
        assert done.returncode == 0, err
        children = json.loads((tmp_path / "children.json").read_text())
        assert (children["hung"], children["statuses"]) == (0, [0] * FORKS), err


# A list of orders whose generator yields something else, just after arranging that the next collection
# comes at once (with the next allocation of a tracked object, or the next check for signals from 3.12):
# that comes while the SDK reports the error. `kept`, unless None, keeps the generator alive; `first` runs
# while no collection can come; `armed` holds the thread whose collection is meant, which
# `sleep_in_the_collection` sleeps in once it is registered.
NOT_AN_ORDER = """
        import gc
        armed = []
        class Orders:
            def __init__(self, kept, first=lambda: None):
                self.kept, self.first = kept, first
            def __len__(self):
                return 1
            def __getitem__(self, i):
                return "not an order"
            def __iter__(self):
                def items():
                    gc.set_threshold(10**9)
                    self.first()
                    armed.append(threading.get_ident())
                    gc.set_threshold(gc.get_count()[0])
                    yield "not an order"
                made = items()
                if self.kept is not None:
                    self.kept.append(made)
                return made
        def sleep_in_the_collection(phase, info):  # a gc callback
            if phase == "start" and armed == [threading.get_ident()]:
                armed.clear()
                inside.set()
                time.sleep(1)
"""

# Python code that the SDK runs inside its own frames on another thread, and that takes the interpreter
# lock back (after a sleep) while the interpreter finalizes, a slow teardown keeping it busy. Each row: what
# the thread does.
INSIDE_ROWS = {
    # The old callable's finalizer runs as the SDK lets it go.
    "a_finalizer_of_a_callable_let_go": """
        class Slow:
            def __call__(self, code, text):
                pass
            def __del__(self):
                inside.set()
                time.sleep(1)
        sdk.set_on_event(Slow())
        threading.Thread(target=lambda: sdk.set_on_event(None), daemon=True).start()
    """,
    # An argument's conversion runs its __index__.
    "an_argument_converted": """
        class Slow:
            def __index__(self):
                inside.set()
                time.sleep(1)
                return 15
        threading.Thread(target=lambda: m.CoreSDK(pong_inteval=Slow(), url=URL), daemon=True).start()
    """,
    # A list argument's items come from a generator made for the call: only the SDK's iteration holds it.
    "a_list_argument_iterated": """
        order = m.Order(m.BSAction.Buy, "2330", 1000, m.MarketType.Common, m.PriceType.Limit,
                        m.TimeInForce.ROD, m.OrderType.Stock, "500")
        class Orders:
            def __len__(self):
                return 1
            def __getitem__(self, i):
                return order
            def __iter__(self):
                def items():
                    inside.set()
                    time.sleep(1)
                    yield order
                return items()
        threading.Thread(target=lambda: sdk.stock.batch_place_order(acc, Orders()), daemon=True).start()
    """,
    # The same list's generator yields an item that is not an order: while the TypeError gets its argument
    # prefix, a collection runs a gc callback that sleeps. The generator is kept, so only the error's report
    # meets the collection.
    "an_argument_error_meets_a_gc_callback": NOT_AN_ORDER + """
        kept = []
        gc.callbacks.append(sleep_in_the_collection)
        threading.Thread(target=lambda: sdk.stock.batch_place_order(acc, Orders(kept)), daemon=True).start()
    """,
    # The same, the collection finding a garbage cycle whose finalizer sleeps.
    "an_argument_error_meets_a_finalizer": NOT_AN_ORDER + """
        kept = []
        class Garbage:
            def __del__(self):
                inside.set()
                time.sleep(1)
        def make_garbage():
            garbage = Garbage()
            garbage.me = garbage
        threading.Thread(target=lambda: sdk.stock.batch_place_order(acc, Orders(kept, make_garbage)),
                         daemon=True).start()
    """,
    # The same call made inside an except block, the generator held only by the SDK's iteration: raising
    # there makes the exception at once (to chain it), and the collection comes with it.
    "an_argument_error_raised_inside_an_except_block": NOT_AN_ORDER + """
        gc.callbacks.append(sleep_in_the_collection)
        def place():
            try:
                raise KeyError("handled")
            except KeyError:
                sdk.stock.batch_place_order(acc, Orders(None))
        threading.Thread(target=place, daemon=True).start()
    """,
    # A numpy-like boolean whose __bool__ is made for each look-up, with a finalizer of its own: only the
    # SDK's reference holds it (the running frame holds the function it wraps).
    "a_boolean_converted_through_its_bool": """
        import functools
        import _vorel_testkit as kit
        class Finalized:
            def __del__(self):
                pass
        def slow_true(value):
            inside.set()
            time.sleep(1)
            return True
        class Made:
            def __get__(self, obj, owner):
                made = functools.partial(slow_true)
                made.finalized = Finalized()
                return made
        bool_ = type("bool_", (), {"__module__": "numpy", "__bool__": Made()})
        sample = kit.sample()
        def convert():
            sample.flag = bool_()
        threading.Thread(target=convert, daemon=True).start()
    """,
}


@pytest.mark.parametrize("row", list(INSIDE_ROWS))
def test_python_code_run_inside_the_sdk_meets_the_interpreters_end(tmp_path, user, row):
    # The other thread's sleep ends while a slow teardown keeps the interpreter finalizing: that thread is
    # ended quietly, where its Python code asked for the lock back.
    with RawGateway(str(tmp_path / "raw_gateway.log"), mode="answer") as gateway:
        script = script_of(gateway, user, "", textwrap.dedent("""
            sdk, acc = login()
            inside = threading.Event()
        """) + textwrap.dedent(SLOW_TEARDOWN) + textwrap.dedent(INSIDE_ROWS[row]) + textwrap.dedent("""
            assert inside.wait(30)
            ready.set()
        """))
        _, exiting, ended = run_to_its_end(script, tmp_path)
        assert ended - exiting <= EXIT_BOUND, f"exiting took {ended - exiting:.2f}s"
        assert "TORN DOWN" in notes(tmp_path)
        gateway.wait_for("close")


# What a child forked inside a callable does once forked, run as the body of a function; the same body runs
# in a child forked from the script's main thread, which must end the same way. Each row: the body, the
# status the script's child ends with (a signal's number negated), what it prints (None: nothing), what the
# parent runs before its first fork and at its end (an exit handler run in the parent alone), and the files
# to wait for in each child's folder, left there by a process the child started, before comparing them; each
# says "whole" once what it watched arrived whole; whether the script runs in development mode; and
# whether no thread can start in the processes it forks (THREADLESS_FORK preloaded into the script).
# A child works in a folder of its own, its standard error there in "err".
class Forked(NamedTuple):
    body: str
    status: int
    printed: Optional[str] = None
    parent_before: str = ""
    parent_end: str = ""
    awaited: Tuple[str, ...] = ()
    dev_mode: bool = False
    threadless: bool = False


# Makes pthread_create fail in every process forked from the script, as at a task limit that the fork
# reached: a child forked inside a callable then flushes its files on its own thread.
THREADLESS_FORK = os.path.join(os.path.dirname(_vorel_testkit.__file__), "libvorel_threadless_fork.so")


def preload_for(forked, monkeypatch):
    """Sets the script's environment up for the row: development mode, the threadless forks."""
    if forked.dev_mode:
        if sys.version_info < (3, 9):
            pytest.skip("under 3.8 a script's child crashes in development mode's memory checks")
        monkeypatch.setenv("PYTHONDEVMODE", "1")
    if forked.threadless:
        monkeypatch.setenv("LD_PRELOAD", " ".join(filter(None, [os.environ.get("LD_PRELOAD"), THREADLESS_FORK])))


# A daemon thread of the parent writes the file `shared`, a global, in a loop that `stop_writing` ends:
# `write_once()` is each turn's write. The parent forks once the first write is done.
WRITER = """
    stop_writing, written = threading.Event(), threading.Event()
    def write():
        with contextlib.suppress(BrokenPipeError):
            while not stop_writing.is_set():
                write_once()
                written.set()
    writer = threading.Thread(target=write, daemon=True)
    writer.start()
    assert written.wait(30)
"""
# The body makes a pipe whose reader, a process it forks, drains it slowly (16 KiB per 0.06 s, about 2 s
# for the whole text) and then notes in "received" whether the text arrived whole; the body leaves the text
# in the buffer of a global file on the pipe, for the end's flush to write.
DRAINED_SLOWLY = """
    global out
    text = "".join(f"{i:07d}\\n" for i in range(1 << 16))
    r, w = os.pipe()
    if os.fork() == 0:
        os.close(w)
        got = b""
        while True:
            chunk = os.read(r, 16 << 10)
            if not chunk:
                break
            got += chunk
            time.sleep(0.06)
        with open("received.part", "w") as note_it:
            note_it.write("whole" if got == text.encode() else f"{len(got)} of {len(text)} bytes")
        os.rename("received.part", "received")
        os._exit(0)
    os.close(r)
    out = os.fdopen(w, "w", buffering=1 << 20)
    out.write(text)
"""
# The same through a binary file: no flush of a text file on it waits for its buffer's, so the files after
# it are flushed meanwhile, and the end still waits for the text to go.
DRAINED_SLOWLY_FROM_BYTES = DRAINED_SLOWLY.replace('"w", buffering', '"wb", buffering').replace(
    "out.write(text)", "out.write(text.encode())")
# For each busy name, a binary file on a pipe that nobody reads, and a daemon thread of the parent blocked
# writing more than the pipe holds to it, the file's lock held, at every fork; the thread's target is the
# file's own method, so that no frame of the script keeps the script's globals in a child. Then, for each
# late name, a free text file opened after them, which the body points at a file of its own folder and
# writes to. With `standard` ("stdout" or "stderr"), that stream of the script is first made such a file,
# a text file: the child cannot flush it and ends with 120; the parent drains the pipe at its end, so
# that the flush of its own end goes through.
def behind_blocked_writers(busy, late, standard=None):
    def blocked(target, mode, data):
        return textwrap.dedent(f"""
            r, w = os.pipe()
            {target} = os.fdopen(w, "{mode}")
            writing = threading.Thread(target={target}.write, args=({data} * (1 << 20),), daemon=True)
            writing.start()
            deadline = time.monotonic() + 30
            while not struct.unpack("i", fcntl.ioctl(r, termios.FIONREAD, bytes(4)))[0]:
                assert time.monotonic() < deadline, "the writer never wrote"
                time.sleep(0.01)
        """)
    parent_before = "import fcntl, struct, termios\n"
    if standard:
        parent_before += blocked(f"sys.{standard}", "w", '"x"') + "standard_pipe = r, writing\n"
    parent_before += "".join(blocked(name, "wb", 'b"x"') for name in busy)
    parent_before += "".join(f"{name} = open('{name.lower()}.txt', 'w')\n" for name in late)
    return Forked("\n".join(f"""
        os.dup2(os.open("{name.lower()}.txt", os.O_WRONLY | os.O_CREAT), {name}.fileno())
        {name}.write("written by the child to {name}")
    """ for name in late), 120 if standard else 0, parent_before=parent_before, parent_end="""
        reader, writing = standard_pipe
        def drain():
            while os.read(reader, 1 << 16):
                pass
        threading.Thread(target=drain, daemon=True).start()
        writing.join()
    """ if standard else "")


# A global buffered file whose raw file refuses every write, with text in its buffer.
REFUSED = """
    global refused
    import io
    class Refusing(io.RawIOBase):
        def writable(self):
            return True
        def write(self, data):
            raise OSError("the raw write refuses")
    refused = io.BufferedWriter(Refusing())
    refused.write(b"left in the buffer")
"""
REFUSAL = "OSError: the raw write refuses"
# Standard output a wrapper whose flush fails after more than a second: a fresh thread has gone on to the
# files after it by then, and the failure is still printed.
SLOWLY_FAILING_STANDARD_OUTPUT = """
    class SlowlyFailing:
        def __init__(self, stream):
            self.stream = stream
        def write(self, text):
            return self.stream.write(text)
        def flush(self):
            time.sleep(1.5)
            raise OSError("standard output went away")
    sys.stdout = SlowlyFailing(sys.stdout)
"""
FORKED_IN_A_CALLABLE_ROWS = {
    "exits_with_a_status": Forked("sys.exit(5)", 5),
    "returns": Forked("return", 0),
    "exits_with_a_text": Forked("sys.exit('bye from the child')", 1, "bye from the child"),
    "raises": Forked("raise ValueError('boom in the child')", 1, "ValueError: boom in the child"),
    "is_interrupted": Forked("raise KeyboardInterrupt", -signal.SIGINT, "KeyboardInterrupt"),
    # Under 3.8 and 3.9 the exit handlers leave the last one's error behind, which the interpreter's exit
    # drops; from 3.10 on they print a handler's SystemExit too.
    "exits_while_an_exit_handler_exits": Forked("""
        atexit.register(sys.exit, 9)
        sys.exit(5)
    """, 5, None if sys.version_info < (3, 10) else "SystemExit: 9"),
    "exits_while_an_exit_handler_raises": Forked("""
        atexit.register(lambda: 1 / 0)
        sys.exit(5)
    """, 5, "ZeroDivisionError"),
    "leaves_text_in_a_file_a_global_holds": Forked("""
        global held
        held = open("text", "w")
        held.write("left in the file's buffer")
        sys.exit(0)
    """, 0),
    "starts_a_thread_that_writes_later": Forked("""
        def later():
            time.sleep(0.3)
            with open("thread", "w") as out:
                out.write("written by the thread")
        threading.Thread(target=later, daemon=False).start()
    """, 0),
    # Standard output's last flush fails: the status is 120.
    "cannot_flush_its_standard_output": Forked("""
        sys.stdout = open("/dev/full", "w")
        print("lost")
        sys.exit(5)
    """, 120, "OSError: [Errno 28]"),
    "cannot_flush_its_standard_output_after_a_second": Forked(
        SLOWLY_FAILING_STANDARD_OUTPUT, 120, "OSError: standard output went away"),
    # No thread can start in the child: its files are flushed on the callable's thread, in the same order.
    "leaves_text_without_a_newline_where_no_thread_can_start": Forked("""
        os.dup2(os.open("out", os.O_WRONLY | os.O_CREAT), 1)
        print("out partial", end="")
        sys.stderr.write("err partial")
    """, 0, "err partial", threadless=True),
    "exits_with_a_status_where_no_thread_can_start": Forked("sys.exit(5)", 5, threadless=True),
    "is_interrupted_where_no_thread_can_start": Forked(
        "raise KeyboardInterrupt", -signal.SIGINT, "KeyboardInterrupt", threadless=True),
    # At each fork the parent's writer is inside a write of a large chunk to a regular file, or waits for
    # the interpreter lock to finish it, holding the file's own lock, which nobody releases in the child.
    "beside_a_parent_thread_writing_a_regular_file": Forked("return", 0, parent_before=textwrap.dedent("""
        shared = open("shared.bin", "wb")
        def write_once(chunk=bytes(4 << 20)):
            shared.seek(0)
            shared.write(chunk)
    """) + textwrap.dedent(WRITER), parent_end="""
        stop_writing.set()
        writer.join()
        shared.close()
    """),
    # The parent's writer is blocked on a full pipe, nobody reading it, at every fork. At the parent's end
    # the read end closes: the writer's write fails and it stops.
    "beside_a_parent_thread_blocked_writing_a_pipe": Forked("return", 0, parent_before=textwrap.dedent("""
        import fcntl, struct, termios
        r, w = os.pipe()
        shared = os.fdopen(w, "w")
        def write_once(line="x" * 199 + "\\n"):
            shared.write(line)
    """) + textwrap.dedent(WRITER) + textwrap.dedent("""
        # Full once what it holds stops growing: how much that is depends on the sizes of the writes.
        queued, since = 0, time.monotonic()
        deadline = since + 30
        while not queued or time.monotonic() - since < 0.2:
            assert time.monotonic() < deadline, "the pipe never filled"
            time.sleep(0.01)
            now = struct.unpack("i", fcntl.ioctl(r, termios.FIONREAD, bytes(4)))[0]
            if now != queued:
                queued, since = now, time.monotonic()
    """), parent_end="""
        os.close(r)
        writer.join()
        with contextlib.suppress(BrokenPipeError):
            shared.close()
    """),
    # No lock is held, but the pipe is drained slowly: the end's flush takes its time and completes.
    "leaves_text_for_a_slow_reader": Forked(DRAINED_SLOWLY, 0, awaited=("received",)),
    "leaves_bytes_for_a_slow_reader": Forked(DRAINED_SLOWLY_FROM_BYTES, 0, awaited=("received",)),
    # A file whose flush never ends holds back none opened after it.
    "writes_a_file_opened_after_one_a_parent_thread_holds": behind_blocked_writers(["BUSY"], ["LATE"]),
    "writes_files_opened_after_two_that_parent_threads_hold": behind_blocked_writers(
        ["BUSY", "ALSO_BUSY"], ["LATE", "LATER", "LAST"]),
    # The buffered text cannot be written: from 3.13 on, and before in development mode, a script's child
    # reports the failed flush as the file's teardown closes it; otherwise it is dropped quietly.
    "leaves_text_in_a_file_whose_raw_write_raises": Forked(
        REFUSED, 0, REFUSAL if sys.version_info >= (3, 13) else None),
    "leaves_text_in_a_file_whose_raw_write_raises_in_development_mode": Forked(REFUSED, 0, REFUSAL, dev_mode=True),
}
# Rows whose text differs from this version on, their status and files still alike: the script's child
# prints what a module cannot print as the interpreter does (3.13 names the failed flush in words of its
# own, and the file's teardown reports the failure again).
PRINTED_ALIKE_UNTIL = {"cannot_flush_its_standard_output": (3, 13),
                       "cannot_flush_its_standard_output_after_a_second": (3, 13)}


def what_the_child_left(folder):
    """Each file the child left in its folder, its standard error with what differs between two runs of the
    same body set aside: addresses, line numbers, and the frame of the body's caller."""
    left = {path.name: path.read_text() for path in folder.iterdir()}
    err = re.sub(r"0x[0-9a-f]+", "0x…", left.pop("err"))
    err = re.sub(r'File "<string>", line \d+, in (<module>|on_filled)', "File, in the caller", err)
    return re.sub(r"line \d+", "line …", err), left


def forking_in_a_callable(gateway, user, forked, named, script_child=True):
    """The script of the forked rows: a child forked from the script's main thread first (unless not
    `script_child`), then FORKS children forked inside a push's callable, each running the row's body in a
    folder of its own; the parent reaps them all (REAP_CHILDREN)."""
    body, parent_before, parent_end = forked.body, forked.parent_before, forked.parent_end
    return textwrap.dedent(f"""
        import atexit, contextlib, json, os, sys, threading, time, warnings
        warnings.simplefilter("ignore", DeprecationWarning)  # fork() beside threads, on 3.12 and later
        import _vorel_qon as m
        PARENT, HOME = os.getpid(), os.getcwd()
        def note(*words):
            with open(os.path.join(HOME, "notes"), "a") as out:
                print(*words, file=out)
        atexit.register(lambda: note("EXITED", os.getpid()) if os.getpid() != PARENT else None)
        def own_folder():
            os.mkdir(str(os.getpid()))
            os.chdir(str(os.getpid()))
            err = os.open("err", os.O_WRONLY | os.O_CREAT)
            os.dup2(err, 2)
            os.close(err)
        def body():
    """) + textwrap.indent(textwrap.dedent(body).strip(), " " * 4) + "\n" + textwrap.dedent(parent_before) + (
        "def parent_end():\n" + textwrap.indent(textwrap.dedent(parent_end).strip(), " " * 4) + "\n"
        "atexit.register(lambda: parent_end() if os.getpid() == PARENT else None)\n" if parent_end else ""
    ) + textwrap.dedent(f"""
        children = [os.fork()] if {script_child!r} else []
        if children == [0]:
            own_folder()
            body()
        else:
            def on_filled(message, record):
                if os.getpid() != PARENT:
                    note("AGAIN", os.getpid())
                    return
                if len(children) >= {FORKS + script_child}:
                    return
                if {named!r}:
                    threading.current_thread()  # named in Python, as logging names it
                pid = os.fork()
                if pid == 0:
                    own_folder()
                    note("FORKED", os.getpid())
                    body()
                    return
                children.append(pid)
            sdk = m.CoreSDK(url={gateway.url!r})
            sdk.set_on_filled(on_filled)
            result = sdk.login({PID!r}, "pw", {user.p12_path!r})
            assert result.is_success, result.message
            sdk.accounting.inventories(result.data[0])  # answered once the flood is over
            deadline = time.monotonic() + 30
            while len(children) < {FORKS + script_child}:
                assert time.monotonic() < deadline, children
                time.sleep(0.01)
    """) + textwrap.indent(textwrap.dedent(REAP_CHILDREN), " " * 4)


def flooding_gateway(tmp_path):
    """Fills are pushed for two seconds once the script's query arrives: each may fork a child."""
    return RawGateway(str(tmp_path / "raw_gateway.log"), mode="flood", trigger="WktXBFTXAcc", seconds=2.0,
                      pushes=100_000)


def forked_in_callables(tmp_path, children):
    """The children forked inside a callable, once the script's run is checked: none hung, and each noted
    its fork and its exit handlers, and never went back for another push."""
    assert children["hung"] == 0, children
    forked = children["pids"][-FORKS:]
    lines = notes(tmp_path).split("\n")
    for pid in forked:
        assert f"FORKED {pid}" in lines and f"EXITED {pid}" in lines, lines
    assert not any(line.startswith("AGAIN") for line in lines), lines
    return forked


@forks_beside_allocating_threads
@pytest.mark.parametrize("named", [True, False], ids=["thread_named", "thread_unnamed"])
@pytest.mark.parametrize("row", list(FORKED_IN_A_CALLABLE_ROWS))
def test_a_child_forked_inside_a_callable_ends_as_a_script_would(tmp_path, monkeypatch, user, row, named):
    # In the child the callback thread is the interpreter's main thread and the only thread: the child ends
    # from that call as the script's own child ends, whether Python had named the callable's thread or not,
    # and it never goes back for the pushes queued in its parent's channel.
    the_row = FORKED_IN_A_CALLABLE_ROWS[row]
    status, printed, awaited = the_row.status, the_row.printed, the_row.awaited
    preload_for(the_row, monkeypatch)
    with flooding_gateway(tmp_path) as gateway:
        script = forking_in_a_callable(gateway, user, the_row, named)
        done = run_python(script, tmp_path, timeout=CHILD_HANG + 60)
        err = done.stderr.decode(errors="replace")
        assert done.returncode == 0, err
        children = json.loads((tmp_path / "children.json").read_text())
        forked = forked_in_callables(tmp_path, children)
        deadline = time.monotonic() + 30
        for pid, name in ((pid, name) for pid in children["pids"] for name in awaited):
            while not (tmp_path / str(pid) / name).exists():
                assert time.monotonic() < deadline, (pid, name)
                time.sleep(0.05)
        script_child, statuses = children["pids"][0], children["statuses"]
        script_printed, script_files = what_the_child_left(tmp_path / str(script_child))
        assert statuses[0] == status, script_printed
        assert all(script_files[name] == "whole" for name in awaited), script_files
        assert (printed in script_printed) if printed else (script_printed == ""), script_printed
        alike = sys.version_info[:2] < PRINTED_ALIKE_UNTIL.get(row, (99,))
        for pid, got in zip(forked, statuses[1:]):
            printed_here, files = what_the_child_left(tmp_path / str(pid))
            assert (got, files) == (status, script_files), printed_here
            if alike:
                assert printed_here == script_printed
            elif printed:
                assert printed in printed_here, printed_here


# A parent thread blocked writing a standard stream at the fork, free files beside. A script's child
# aborts there (its end waits a second for the stream's lock, then gives the process up), so these rows
# are held to their own outcome: the child leaves the stream as it is, quietly, writes its free files,
# and ends by itself with 120 within the end's bound. Where no thread can start, the stuck stream holds
# the free files back until the bound, which ends the child all the same.
STUCK_STANDARD_STREAM_ROWS = {
    stream: behind_blocked_writers([], ["FREE", "ALSO_FREE"], standard=stream) for stream in ("stdout", "stderr")
}
STUCK_STANDARD_STREAM_ROWS["stdout_where_no_thread_can_start"] = STUCK_STANDARD_STREAM_ROWS["stdout"]._replace(
    threadless=True)


@forks_beside_allocating_threads
@pytest.mark.parametrize("named", [True, False], ids=["thread_named", "thread_unnamed"])
@pytest.mark.parametrize("stream", list(STUCK_STANDARD_STREAM_ROWS))
def test_a_child_forked_inside_a_callable_never_hangs_on_a_standard_stream(tmp_path, monkeypatch, user, stream,
                                                                          named):
    forked = STUCK_STANDARD_STREAM_ROWS[stream]
    preload_for(forked, monkeypatch)
    free = {"free.txt": "written by the child to FREE", "also_free.txt": "written by the child to ALSO_FREE"}
    if forked.threadless:
        free = dict.fromkeys(free, "")
    with flooding_gateway(tmp_path) as gateway:
        done = run_python(forking_in_a_callable(gateway, user, forked, named, script_child=False), tmp_path,
                          timeout=CHILD_HANG + 60)
        assert done.returncode == 0, done.stderr.decode(errors="replace")
        children = json.loads((tmp_path / "children.json").read_text())
        for pid in forked_in_callables(tmp_path, children):
            printed, files = what_the_child_left(tmp_path / str(pid))
            assert (printed, files) == ("", free)
        assert children["statuses"] == [forked.status] * FORKS, children


@forks_beside_allocating_threads
@pytest.mark.parametrize("end, status", [("sys.exit(0)", 0), ("raise KeyboardInterrupt", -signal.SIGINT)])
def test_a_child_forked_inside_a_callable_closes_the_line_it_opened(tmp_path, user, end, status):
    # The child's own session is held by a global, which nothing lets go in that child: its end stops the
    # line, whose close goes before the process ends, even when a signal ends it.
    with RawGateway(str(tmp_path / "raw_gateway.log"), mode="answer") as gateway:
        script = textwrap.dedent(f"""
            import json, os, sys, time, warnings
            warnings.simplefilter("ignore", DeprecationWarning)  # fork() beside threads, on 3.12 and later
            import _vorel_qon as m
            PARENT = os.getpid()
            def logged_in(sdk):
                result = sdk.login({PID!r}, "pw", {user.p12_path!r})
                assert result.is_success, result.message
                return sdk
            children = []
            def on_event(code, text):
                if code != "200" or os.getpid() != PARENT or children:
                    return
                children.append(os.fork())
                if children[0] == 0:
                    global own
                    own = logged_in(m.CoreSDK(url={gateway.url!r}))
                    {end}
            sdk = m.CoreSDK(url={gateway.url!r})
            sdk.set_on_event(on_event)
            logged_in(sdk)
            deadline = time.monotonic() + 30
            while not children:
                assert time.monotonic() < deadline, "the callable never forked"
                time.sleep(0.01)
            code = os.waitpid(children[0], 0)[1]
            with open("child.json", "w") as out:
                json.dump([os.WEXITSTATUS(code) if os.WIFEXITED(code) else -os.WTERMSIG(code), time.monotonic()], out)
        """)
        done = run_python(script, tmp_path)
        assert done.returncode == 0, done.stderr.decode(errors="replace")
        got, ended = json.loads((tmp_path / "child.json").read_text())
        assert got == status
        gateway.wait_for("close", count=2)
        closes = [e["at"] for e in gateway.events if e["event"] == "close"]
        assert min(closes) <= ended, (closes, ended)
