"""The log lines of every Stock, Accounting and CoreSDK operation, in order, against a golden file:
entry lines, elapsed-time lines, method-call texts and raw replies (times, dates, durations, request
identifiers and signatures normalised)."""
import pathlib
import re

import _vorel_qon as m
from stock_session import session, user  # noqa: F401  (fixtures)
from log_reading import read_logged

GOLDEN = pathlib.Path(__file__).parent / "golden" / "operation_log.txt"

NORMALISE = [
    (r"^\[[^]]*(TRACE|DEBUG|INFO|WARN|ERROR)\]", r"[\1]"),
    (r'"_sign":"[^"]*"', '"_sign":S'),
    (r'"_sigs":"[0-9]+"', '"_sigs":X'),
    (r'"time":"[0-9]+"', '"time":T'),
    (r'"_requestID":"?[0-9]+"?', '"_requestID":N'),
    (r"[0-9]+(\.[0-9]+)?(s|ms|µs|ns)$", "<dur>"),
    (r"\b20[0-9]{6}\b", "DATE"),
    (r"\b20[0-9]{2}/[0-9]{2}/[0-9]{2}\b", "DATE"),
]


def normalise(line):
    for pattern, replacement in NORMALISE:
        line = re.sub(pattern, replacement, line)
    return line


def every_operation(s):
    a = s.stock_account
    o = m.Order(m.BSAction.Buy, "2330", 1000, m.MarketType.Common, m.PriceType.Limit, m.TimeInForce.ROD,
                m.OrderType.Stock, "500")
    r = s.stock.place_order(a, o)
    s.stock.place_order(a, o, True)
    s.stock.cancel_order(a, r.data)
    s.stock.modify_price(a, s.stock.make_modify_price_obj(r.data, "501"))
    s.stock.modify_quantity(a, s.stock.make_modify_quantity_obj(r.data, 2000))
    s.stock.get_order_results(a)
    s.stock.get_order_results_detail(a)
    s.stock.order_history(a, "20240101", "20240102")
    s.stock.filled_history(a)
    s.stock.batch_place_order(a, [o, o])
    s.stock.batch_modify_quantity(a, [s.stock.make_modify_quantity_obj(r.data, 2000)])
    s.stock.batch_modify_price(a, [s.stock.make_modify_price_obj(r.data, "502")])
    s.stock.batch_cancel_order(a, [r.data])
    s.stock.batch_order_lists(a)
    s.stock.margin_quota(a, "2330")
    s.stock.daytrade_and_stock_info(a, "2330")
    s.stock.query_symbol_quote(a, "2330", m.MarketType.Common)
    s.stock.query_symbol_snapshot(a)
    for query in ("inventories", "bank_remain", "unrealized_gains_and_loses", "realized_gains_and_loses",
                  "realized_gains_and_loses_summary", "maintenance"):
        getattr(s.accounting, query)(a)
    s.accounting.query_settlement(a, "3d")
    s.stock.place_order(s.futopt_account, o)  # refused: entry line only
    s.accounting.inventories(s.futopt_account)
    s.sdk.recover_event_data()
    try:
        s.sdk.exchange_realtime_token()
    except ValueError:
        pass


def test_log_lines_of_every_operation(session, capfd):
    read_logged(capfd)
    every_operation(session)
    lines = [normalise(line) for line in read_logged(capfd).out.splitlines() if line.startswith("[")]
    assert lines == GOLDEN.read_text(encoding="utf-8").splitlines()
