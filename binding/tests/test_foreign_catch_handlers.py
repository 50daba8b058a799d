"""Another library may call Python from inside a C++ catch handler of its own (a library reporting its
failure to a registered Python callable, a host that embeds Python). Whatever that Python code does with the
module there works as it does anywhere: the rule that nothing asks for the interpreter inside a catch handler
holds the module's own handlers only."""
import json
import signal
import textwrap

import pytest

from child_process import run_python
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
