"""Pushed futures/options order reports, changes and fills reach their callables with the push's message
and record; one that cannot be decoded is logged at Error and never delivered; a burst keeps everything."""
import queue
import threading

import pytest

from fake_gateway import futopt as gf
from futopt_session import fsession  # noqa: F401  (fixture)
from stock_session import collect, user  # noqa: F401  (fixtures)
from log_reading import read_logged


def delivered(setter):
    """Like collect, also noting the thread each call ran on."""
    q = queue.Queue()
    setter(lambda message, record: q.put((message, record, threading.current_thread())))
    return q


def test_an_order_report_reaches_its_callable_with_message_and_record(fsession):
    got = delivered(fsession.sdk.set_on_futopt_order)
    fsession.gateway.push("XBFTXORD", gf.order_row("00000000007", lino=2, capu=1, stpr=200000, txen="0",
                                                   txec="成功"))
    message, record, thread = got.get(timeout=10)
    assert message == "[0]成功" and thread is not threading.main_thread()
    assert type(record).__name__ == "FutOptOrderResult"
    assert (record.seq_no, record.market_type.__repr__().split(".")[-1], record.strike_price) == (
        "00000000007", "Option", 20000.0)
    assert "    strike_price: 20000,\n" in str(record)


def test_an_order_change_reaches_its_callable(fsession):
    got = collect(fsession.sdk.set_on_order_futopt_changed)
    fsession.gateway.push("XBFTXORD", gf.order_row(oxtp=15, txpr=20050.0, ttck="9090"))
    message, record = got.get(timeout=10)
    assert message == "交易所穩定價格機制啟動，剩餘口數已取消"
    assert (record.function_type, record.price) == (15, 20050.0)


def test_a_fill_reaches_its_callable(fsession):
    got = collect(fsession.sdk.set_on_futopt_filled)
    fsession.gateway.push("XBFTXFIL", gf.fill_row(fxse="f9", price=20000.0, lot=2))
    message, record = got.get(timeout=10)
    assert message is None and type(record).__name__ == "FutOptFilledData"
    assert (record.filled_no, record.filled_lot, record.filled_price) == ("f9", 2, 20000.0)
    assert "    filled_price: 20000.0,\n" in str(record)


def test_undecodable_pushes_are_logged_and_never_delivered(fsession, capfd):
    orders = collect(fsession.sdk.set_on_futopt_order)
    fills = collect(fsession.sdk.set_on_futopt_filled)
    broken = gf.order_row("bad-order")
    del broken["sett"]
    fsession.gateway.push("XBFTXORD", broken)
    fsession.gateway.push("XBFTXFIL", gf.fill_row(fxse="bad-fill", agsh="two"))
    fsession.gateway.push("XBFTXORD", gf.order_row("00000000002"))
    fsession.gateway.push("XBFTXFIL", gf.fill_row(fxse="good"))
    assert orders.get(timeout=10)[1].seq_no == "00000000002"
    assert fills.get(timeout=10)[1].filled_no == "good"
    with pytest.raises(queue.Empty):
        orders.get(timeout=0.2)
    assert fills.empty()
    errors = [line for line in read_logged(capfd).out.splitlines() if " ERROR] push body cannot be decoded: " in line]
    assert len(errors) == 2 and '"txse":"bad-order"' in errors[0] and '"fxse":"bad-fill"' in errors[1]


def test_a_burst_of_futopt_pushes_loses_and_doubles_nothing(fsession):
    orders = collect(fsession.sdk.set_on_futopt_order)
    fills = collect(fsession.sdk.set_on_futopt_filled)
    n = 300
    for i in range(n):
        fsession.gateway.push("XBFTXORD", gf.order_row(f"{i:011d}"))
        fsession.gateway.push("XBFTXFIL", gf.fill_row(fxse=f"f{i}"))
    assert [orders.get(timeout=10)[1].seq_no for _ in range(n)] == [f"{i:011d}" for i in range(n)]
    assert [fills.get(timeout=10)[1].filled_no for _ in range(n)] == [f"f{i}" for i in range(n)]
    with pytest.raises(queue.Empty):
        orders.get(timeout=0.2)
    assert fills.empty()
