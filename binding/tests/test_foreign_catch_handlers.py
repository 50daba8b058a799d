"""Another library may call Python from inside a C++ catch handler of its own (a library reporting its
failure to a registered Python callable, a host that embeds Python). Whatever that Python code does with the
module there works as it does anywhere: the rule that nothing asks for the interpreter inside a catch handler
holds the module's own handlers only."""
import contextlib
import json
import signal
import textwrap
import threading
import time

import pytest

from child_process import LINE_ENDED, SLOW_TEARDOWN, run_python
from fake_gateway.raw_gateway import RawGateway
from stock_session import PID, user  # noqa: F401  (fixture)

GUARD = ("the interpreter was asked for inside a C++ catch handler: nothing that may take the interpreter lock "
         "back or run Python code runs while a C++ exception is being handled")
# The script's own status, which the process must end with.
STATUS = 3

ORDER = ("m.Order(m.BSAction.Buy, '2330', 1000, m.MarketType.Common, m.PriceType.Limit, m.TimeInForce.ROD, "
         "m.OrderType.Stock, '500')")

# What the callable does inside the other library's handler, and what it gives back. Each script has `URL`
# and `login()` (a new logged-in session and its stock account).
STEPS = {
    "constructs_and_reads_records": (f"""
        order = {ORDER}
        split = m.SplitDescription(m.TimeSliceOrderType.Type1, 30, 1000, "090000")
        return [repr(order).splitlines()[2].strip(), str(order) == repr(order), split.interval,
                split.method == m.TimeSliceOrderType.Type1, repr(m.BSAction.Sell)]
    """, ['symbol: "2330",', True, 30, True, "BSAction.Sell"]),
    "meets_an_argument_error": ("""
        try:
            m.Order("Buy", "2330", 1000, m.MarketType.Common, m.PriceType.Limit, m.TimeInForce.ROD,
                    m.OrderType.Stock, "500")
        except TypeError as e:
            return str(e)
    """, "argument 'buy_sell': 'str' object cannot be converted to 'BSAction'"),
    # A call that waits for the gateway, bound and through the class's own descriptor, and a callable that
    # replaces another.
    "calls_the_session": ("""
        sdk, acc = login()
        sdk.set_on_event(print)
        sdk.set_on_event(None)
        accounting = sdk.accounting
        got = [accounting.inventories(acc).is_success, type(accounting).inventories(accounting, acc).is_success]
        return got + [sdk.logout()]
    """, [True, True, True]),
    "lets_objects_go": (f"""
        sdk, acc = login()
        order = {ORDER}
        del sdk, order
        m.CoreSDK(url=URL)
        return "gone"
    """, "gone"),
    # Cycles that only a collection frees: a session whose callable (a method of its own, which only the
    # session's clearing can let go) refers back to it, and a list that holds itself and a record.
    "collects_cycles": (f"""
        import gc
        sdk, acc = login()
        sdk.set_on_filled(sdk.logout)
        held = [{ORDER}]
        held.append(held)
        del sdk, held
        return gc.collect() > 0
    """, True),
}


def script(gateway, user, step):
    body, _ = STEPS[step]
    return textwrap.dedent(f"""
        import json, sys
        import _vorel_qon as m
        import _vorel_foreign_handler as foreign
        URL = {gateway.url!r}
        def login():
            sdk = m.CoreSDK(url=URL)
            result = sdk.login({PID!r}, "pw", {user.p12_path!r})
            assert result.is_success, result.message
            return sdk, result.data[0]
        def step():
    """) + textwrap.indent(textwrap.dedent(body).strip(), " " * 4) + textwrap.dedent(f"""
        got = foreign.call_inside_a_handler(step)
        with open("got.json", "w") as out:
            json.dump(got, out)
        sys.exit({STATUS})
    """)


@pytest.mark.parametrize("step", list(STEPS))
def test_python_code_run_inside_another_librarys_handler_uses_the_module_as_anywhere(tmp_path, user, step):
    with RawGateway(str(tmp_path / "raw_gateway.log"), mode="answer") as gateway:
        done = run_python(script(gateway, user, step), tmp_path)
    err = done.stderr.decode(errors="replace")
    assert done.returncode == STATUS and GUARD not in err, err
    assert json.loads((tmp_path / "got.json").read_text()) == STEPS[step][1]


def test_a_handler_of_the_modules_own_inside_another_librarys_still_ends_the_process(tmp_path):
    # The other library's handler is the outer one: the module's own, opened inside it, is held to the rule.
    done = run_python(textwrap.dedent("""
        import _vorel_foreign_handler as foreign
        import _vorel_testkit as kit
        print(foreign.call_inside_a_handler(kit.let_go_inside_a_handler))
    """), tmp_path)
    err = done.stderr.decode(errors="replace")
    assert done.returncode == -signal.SIGABRT and GUARD in err, err
    assert done.stdout == b""


# Threads that wait on the gateway inside the other library's handler when the script ends: the gateway
# holds its answers until the interpreter is finalizing, so each thread asks for the lock back only then and
# the interpreter ends it there. Each script has `sdk`, then once `logged_in` is set its stock account `acc`
# and `order`.
WAITING_THREADS = """
    def query():
        logged_in.wait()
        sdk.accounting.inventories(acc)
    def place():
        logged_in.wait()
        sdk.stock.place_order(acc, order)
    for call in [query, place] * 4:
        threading.Thread(target=foreign.call_inside_a_handler, args=(call,), daemon=True).start()
"""
# The callback thread runs a push's callable (the login's event), which queries in a loop.
QUERYING_CALLABLE = """
    def query_in_a_loop():
        logged_in.wait()
        while True:
            sdk.accounting.inventories(acc)
    def on_event(code, text):
        if code == "200":
            foreign.call_inside_a_handler(query_in_a_loop)
    sdk.set_on_event(on_event)
"""
# Each row: the threads, how many calls they leave waiting, how the script ends, and the status that gives.
END_ROWS = {
    "threads_waiting_when_the_script_exits": (WAITING_THREADS, 8, "sys.exit(3)", STATUS),
    "threads_waiting_when_the_script_raises": (WAITING_THREADS, 8, "raise LookupError('the script failed')", 1),
    "a_callable_querying_when_the_script_exits": (QUERYING_CALLABLE, 1, "sys.exit(3)", STATUS),
}


def end_script(gateway, user, threads, end):
    """Starts `threads` once logged in, waits until the test makes "held", then ends by `end`. A module
    that only sys.modules holds is torn down while the interpreter finalizes: it makes "finalizing", waits
    for "released" (the gateway has written its answers), and keeps the interpreter finalizing a second
    more, for the threads to come back meanwhile. It takes what it calls along: teardown may clear globals."""
    return textwrap.dedent(f"""
        import os, sys, threading, time, types
        import _vorel_qon as m
        import _vorel_foreign_handler as foreign
        class Finalizing:
            def __del__(self, os_open=os.open, os_close=os.close, flags=os.O_WRONLY | os.O_CREAT, access=os.access,
                        exists=os.F_OK, sleep=time.sleep, monotonic=time.monotonic):
                os_close(os_open("finalizing", flags))
                deadline = monotonic() + 30
                while not access("released", exists) and monotonic() < deadline:
                    sleep(0.01)
                sleep(1)
        sys.modules["finalizing"] = types.ModuleType("finalizing")
        sys.modules["finalizing"].hook = Finalizing()
        logged_in = threading.Event()
        sdk = m.CoreSDK(url={gateway.url!r})
    """) + textwrap.dedent(threads) + textwrap.dedent(f"""
        result = sdk.login({PID!r}, "pw", {user.p12_path!r})
        assert result.is_success, result.message
        acc = result.data[0]
        order = {ORDER}
        logged_in.set()
        deadline = time.monotonic() + 30
        while not os.path.exists("held"):
            assert time.monotonic() < deadline, "the calls never got to the gateway"
            time.sleep(0.01)
        {end}
    """)


@pytest.mark.parametrize("row", list(END_ROWS))
def test_a_thread_the_interpreter_ends_inside_another_librarys_handler_stays_out(tmp_path, user, row):
    # The thread parks where it asked for the lock, as it does outside any handler: the process ends with
    # the script's status, and the line's close still goes.
    threads, waiting, end, status = END_ROWS[row]
    with RawGateway(str(tmp_path / "raw_gateway.log"), mode="late") as gateway:
        def relay():
            with contextlib.suppress(TimeoutError):
                gateway.wait_for("held", count=waiting, timeout=30)
                (tmp_path / "held").touch()
                deadline = time.monotonic() + 60
                while not (tmp_path / "finalizing").exists() and time.monotonic() < deadline:
                    time.sleep(0.01)
                gateway.release()
                gateway.wait_for("released", timeout=30)
                (tmp_path / "released").touch()

        threading.Thread(target=relay, daemon=True).start()
        done = run_python(end_script(gateway, user, threads, end), tmp_path)
        out, err = done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")
        assert done.returncode == status and "terminate" not in err and GUARD not in err, err
        assert gateway.wait_for("released")["held"] == waiting, gateway.events
        assert out.count(LINE_ENDED) == 1, "\n".join(line[:300] for line in out.splitlines()[-20:])
        gateway.wait_for("gone")
        assert [e["event"] for e in gateway.events].count("close") == 1, gateway.events


# The other library calls Python inside a frame that passes on whatever unwinds it, in each of its two
# ways, and says so on standard error.
PASSING_ON = {
    "passing_anything_on": "call_passing_anything_on",
    "passing_a_thread_end_on": "call_passing_a_thread_end_on",
}
PASSED_ON = "_vorel_foreign_handler: passing an unwind on"
# Python code that the module runs calls the other library, whose frame calls `sleep_until_ended`: the
# interpreter, finalizing slowly, ends that thread as its sleep asks for the lock back, and the end passes
# through the other library's frame on its way to the module's. Each row: what starts the thread.
PASSED_ON_ROWS = {
    # An argument's conversion runs its __index__, on a daemon thread.
    "an_argument_converted": f"""
        class Quantity:
            def __index__(self):
                return pass_on(sleep_until_ended)
        threading.Thread(target=lambda: {ORDER.replace("1000", "Quantity()")}, daemon=True).start()
    """,
    # A push's callable, on the callback thread: the login's event.
    "a_push_callable": """
        sdk = m.CoreSDK(url=URL)
        sdk.set_on_event(lambda code, text: pass_on(sleep_until_ended) if code == "200" else None)
        result = sdk.login(PID, "pw", P12)
        assert result.is_success, result.message
    """,
}


@pytest.mark.parametrize("passing", list(PASSING_ON))
@pytest.mark.parametrize("row", list(PASSED_ON_ROWS))
def test_a_thread_end_that_another_library_passes_on_stays_out(tmp_path, user, row, passing):
    with RawGateway(str(tmp_path / "raw_gateway.log"), mode="answer") as gateway:
        script = textwrap.dedent(f"""
            import os, sys, threading, time
            import _vorel_qon as m
            import _vorel_foreign_handler as foreign
            URL, PID, P12 = {gateway.url!r}, {PID!r}, {user.p12_path!r}
            pass_on = foreign.{PASSING_ON[passing]}
            inside = threading.Event()
            def sleep_until_ended():
                inside.set()
                while True:
                    time.sleep(0.01)
        """) + textwrap.dedent(SLOW_TEARDOWN) + textwrap.dedent(PASSED_ON_ROWS[row]) + textwrap.dedent(f"""
            assert inside.wait(30), "the other library was never called"
            sys.exit({STATUS})
        """)
        done = run_python(script, tmp_path)
    err = done.stderr.decode(errors="replace")
    assert done.returncode == STATUS and "terminate" not in err and GUARD not in err, err
    # The thread was ended inside the other library's frame, while the interpreter was still there.
    assert err.count(PASSED_ON) == 1, err
    assert "TORN DOWN" in (tmp_path / "notes").read_text()
