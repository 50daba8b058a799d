"""The log lines of every condition-order operation of Stock, in order, against a golden file: the
signed method-call texts with their bodies, the raw replies and the elapsed-time lines (times, dates,
durations, request identifiers and signatures normalised)."""
import pathlib

from fake_gateway import condition as gc
from test_condition_orders import (E, cond, day, day_trade, order, split, tp_wrapper, trail)
from test_operation_log import normalise
from stock_session import session, user  # noqa: F401  (fixtures)

GOLDEN = pathlib.Path(__file__).parent / "golden" / "condition_operation_log.txt"


def every_operation(s):
    a = s.stock_account
    st = s.stock
    st.single_condition(a, day(), day(1), E.StopSign.Full, cond(), order(), tp_wrapper())
    st.multi_condition_stop(a, day(), day(1), E.StopSign.Full, [cond()], order(), [cond(value="500")], [])
    st.time_slice_order(a, day(), day(1), E.StopSign.Full, split(), order(5000))
    st.multi_condition_day_trade(a, E.StopSign.Full, "133000", [cond()], order(), day_trade(), None, True)
    st.trail_profit(a, day(), day(1), E.StopSign.Full, trail())
    st.get_condition_order(a)
    st.get_condition_history(a, "20240101", "20240102")
    st.get_condition_order_by_id(a, "c0001")
    st.get_condition_daytrade_by_id(a, "c0004")
    st.get_time_slice_order(a, "b1")
    st.get_trail_order(a)
    st.get_trail_history(a, "20240101", "20240102")
    st.cancel_condition_orders(a, "c0001")
    st.single_condition(s.futopt_account, day(), day(1), E.StopSign.Full, cond(), order())  # refused: no line


def test_log_lines_of_every_condition_operation(session, capfd):
    gc.ConditionDesk(None).install(session.gateway)
    capfd.readouterr()
    every_operation(session)
    lines = [normalise(line) for line in capfd.readouterr().out.splitlines() if line.startswith("[")]
    lines = [line for line in lines if "[method call]" in line or "[ws response body]" in line or "]: " in line]
    assert lines == GOLDEN.read_text(encoding="utf-8").splitlines()
