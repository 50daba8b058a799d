"""The log lines of every condition-order operation of Stock and of Futopt, in order, against a golden file: the
signed method-call texts with their bodies, the raw replies and the elapsed-time lines (times, dates,
durations, request identifiers and signatures normalised)."""
import pathlib

from fake_gateway import condition as gc
import test_futopt_condition_orders as fc
from test_condition_orders import (E, cond, day, day_trade, order, split, tp_wrapper, trail)
from test_operation_log import normalise
from stock_session import session, user  # noqa: F401  (fixtures)
from log_reading import read_logged

GOLDEN = pathlib.Path(__file__).parent / "golden" / "condition_operation_log.txt"
FUTOPT_GOLDEN = pathlib.Path(__file__).parent / "golden" / "futopt_condition_operation_log.txt"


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


def every_futopt_operation(s):
    a = s.futopt_account
    f = s.sdk.futopt
    night = fc.order(market=E.FutOptConditionMarketType.OptionNight, symbol="TXO20000A4")
    f.single_condition(a, day(), day(1), E.StopSign.Full, fc.cond(), fc.order(), fc.tp_wrapper())
    option_conditions = [fc.cond("TXO20000A4", "80"), fc.cond("TXO20000A4", "90")]
    f.multi_condition(a, day(), day(1), E.StopSign.Partial, option_conditions, night)
    f.time_slice_order(a, day(), day(1), E.StopSign.Full, fc.split(),
                       fc.order(5, E.FutOptConditionMarketType.FutureNight))
    f.trail_profit(a, day(), day(1), E.StopSign.Full, fc.trail())
    f.get_time_slice_order(a, "b1", E.FutOptConditionMarketType.Option)
    f.get_condition_history(a, "20240101", "20240102", E.FutOptConditionMarketType.FutureNight, E.HistoryStatus.Type2)
    f.get_condition_order(a, None, E.ConditionStatus.Type3)
    f.cancel_condition_orders(a, "c0002", E.FutOptConditionMarketType.OptionNight)
    f.get_trail_order(a)
    f.get_trail_history(a, "20240101", "20240102", E.FutOptConditionMarketType.OptionNight)
    f.get_condition_order_by_id(a, "c0001")
    f.single_condition(s.stock_account, day(), day(1), E.StopSign.Full, fc.cond(), fc.order())  # refused: no line


def logged_lines(capfd):
    lines = [normalise(line) for line in read_logged(capfd).out.splitlines() if line.startswith("[")]
    return [line for line in lines if "[method call]" in line or "[ws response body]" in line or "]: " in line]


def test_log_lines_of_every_condition_operation(session, capfd):
    gc.ConditionDesk(None).install(session.gateway)
    read_logged(capfd)
    every_operation(session)
    assert logged_lines(capfd) == GOLDEN.read_text(encoding="utf-8").splitlines()


def test_log_lines_of_every_futopt_condition_operation(session, capfd):
    gc.ConditionDesk(None).install(session.gateway)
    read_logged(capfd)
    every_futopt_operation(session)
    lines = logged_lines(capfd)
    assert lines == FUTOPT_GOLDEN.read_text(encoding="utf-8").splitlines()
