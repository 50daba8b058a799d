import signal
import textwrap

import pytest

import _vorel_qon

REGISTERED = [
    "CoreSDK", "Order", "TimeInForce", "OrderType", "PriceType", "MarketType", "BSAction", "CallPut",
    "StockType", "TindoRealtime", "Condition", "TriggerContent", "TradingType", "Operator",
    "TimeSliceOrderType", "StopSign", "TPSLOrder", "TPSLWrapper", "ConditionOrder", "ConditionMarketType",
    "ConditionOrderType", "ConditionPriceType", "ConditionDayTrade", "ConditionStatus", "SplitDescription",
    "TrailOrder", "Direction", "HistoryStatus", "FutOptOrder", "FutOptOrderType", "FutOptTrailOrder",
    "FutOptPriceType", "FutOptMarketType", "FutOptTPSLOrder", "FutOptTPSLWrapper", "FutOptConditionOrder",
    "FutOptConditionMarketType", "FutOptConditionPriceType", "FutOptConditionOrderType",
]


def test_all_lists_the_classes_in_registration_order_then_version():
    assert _vorel_qon.__all__ == REGISTERED + ["version"]
    for name in _vorel_qon.__all__:
        assert getattr(_vorel_qon, name) is not None


@pytest.mark.parametrize("name", ["Stock", "Accounting", "CustomReturnType", "Account", "ModifyPrice", "Oxtp"])
def test_returned_only_classes_are_not_module_attributes(name):
    with pytest.raises(AttributeError):
        getattr(_vorel_qon, name)


def test_version():
    assert _vorel_qon.version() == "2.2.8"
    assert _vorel_qon.version.__text_signature__ == "()"
    with pytest.raises(TypeError):
        _vorel_qon.version(1)


def test_tindo_realtime_addresses_are_fixed_static_methods():
    tr = _vorel_qon.TindoRealtime
    rest, normal, speed = tr.realtime_rest_url(), tr.realtime_ws_normal_url(), tr.realtime_ws_speed_url()
    assert rest.startswith("https://") and rest.endswith("/marketdata")
    for url in (normal, speed):
        assert url.startswith("wss://") and url.endswith("/marketdata")
    assert normal.split("/")[2] != speed.split("/")[2]
    assert tr.realtime_ws_speed_url() == speed
    assert tr.realtime_rest_url.__text_signature__ == "()"
    assert tr.__doc__ is None
    with pytest.raises(TypeError, match="^No constructor defined$"):
        tr()


def test_built_file_is_stable_abi_and_exports_only_its_init():
    import os
    import subprocess

    assert os.path.basename(_vorel_qon.__file__) == "_vorel_qon.abi3.so"
    symbols = subprocess.run(["nm", "-D", "--defined-only", _vorel_qon.__file__], check=True,
                             capture_output=True, text=True).stdout.split()
    exported = [name for kind, name in zip(symbols[1::3], symbols[2::3]) if kind.isupper()]
    assert exported == ["PyInit__vorel_qon"]


def test_a_second_initialisation_in_one_process_is_refused_and_leaves_the_first_module(tmp_path):
    # In a process of its own: the refused import leaves no module under the name in sys.modules.
    from child_process import run_python

    script = textwrap.dedent("""
        import sys
        import _vorel_qon as first
        del sys.modules["_vorel_qon"]
        try:
            import _vorel_qon
        except ImportError as e:
            print("refused:", e)
        assert "_vorel_qon" not in sys.modules
        print(first.version(), first.__all__[-1], type(first.MarketType.Common).__name__)
    """)
    done = run_python(script, tmp_path)
    assert done.returncode == 0, done.stderr.decode()
    assert done.stdout.decode().splitlines() == [
        "refused: _vorel_qon can be initialised only once per interpreter process", "2.2.8 version MarketType"]


GUARD = ("the interpreter was asked for inside a C++ catch handler: nothing that may take the interpreter lock "
         "back or run Python code runs while a C++ exception is being handled")


@pytest.mark.parametrize("call, ends_there", [
    # A reference let go inside a catch handler: the C++ runtime could not take the interpreter's end there.
    ("let_go_inside_a_handler", True),
    # Let go by a destructor while an exception is on its way to its handler: as safe as it is common.
    ("let_go_while_unwinding", False),
])
def test_asking_for_the_interpreter_inside_a_catch_handler_ends_the_process(tmp_path, call, ends_there):
    from child_process import run_python

    done = run_python(f"import _vorel_testkit as kit\nprint(kit.{call}())", tmp_path)
    err = done.stderr.decode(errors="replace")
    if ends_there:
        assert done.returncode == -signal.SIGABRT and GUARD in err, err
        assert done.stdout == b""
    else:
        assert (done.returncode, done.stdout, err) == (0, b"True\n", "")


@pytest.mark.parametrize("kind, error, text", [
    ("memory", MemoryError, ""),
    ("internal", "InternalFailure", "the engine broke"),
    ("unknown", "InternalFailure", "unknown C++ exception"),
    ("python", SystemError, "attempted to fetch exception but none was set"),
])
@pytest.mark.parametrize("handling", [False, True], ids=["plain", "inside_an_except_block"])
def test_a_cpp_failure_reaches_python_as_its_error(kind, error, text, handling):
    # Reported once the C++ handler has ended: the guard above would end the process otherwise.
    import _vorel_testkit as kit

    def call():
        try:
            if handling:
                raise KeyError("handled")
        except KeyError:
            kit.fail_in_cpp(kind)
        kit.fail_in_cpp(kind)

    with pytest.raises(BaseException) as raised:
        call()
    got = raised.value
    if isinstance(error, str):
        assert type(got).__name__ == error and not isinstance(got, Exception)
    else:
        assert type(got) is error
    assert str(got) == text
    if kind != "memory":  # the interpreter's own MemoryError is chained as each version chains it
        assert isinstance(got.__context__, KeyError) == handling
