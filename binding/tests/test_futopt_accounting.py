"""FutoptAccounting end to end: the exact request of each query, its rows read into their classes, the
empty, absent and unreadable replies, and the account and permission checks that come before sending."""
import json
import re
import threading

import pytest

import _vorel_qon as m
from fake_gateway import futopt_account as fa
from fake_gateway import stock as gs
from stock_session import Session, collect_events, session, user  # noqa: F401  (fixtures)
from log_reading import read_logged

HEAD = '{"_json":1,"clerk":"32800","comp":"6460",'
TAIL = '"sbdm":"0","sett":"7654321"}'
# method, extra arguments, function code, list member, expected request.
QUERIES = [
    ("query_margin_equity", (), fa.EQUITY, "CAFMAFUNS",
     '{"_json":1,"bkma":"0","clerk":"32800","comp":"6460","domn":"2","qcategory":"200","qlookup":"1",' + TAIL),
    ("close_position_record", ("2024/04/01",), fa.CLOSED, "OBBINVOIS",
     HEAD + '"date":"2024/04/01","domn":"2","dwel":3,"qcategory":"9","qlookup":"31",' + TAIL),
    ("query_hybrid_position", (), fa.POSITIONS, "OBBPOSITS", HEAD + '"domn":"2","qcategory":"800",' + TAIL),
    ("query_single_position", (), fa.POSITIONS, "OBBPOSITS",
     HEAD + '"domn":"2","dwel":4,"lino":0,"polt":1,"polt1":99999,"qcategory":"100","qlookup":31,' + TAIL),
]
ROWS = {"query_margin_equity": [fa.equity_row()], "close_position_record": [fa.close_row()],
        "query_hybrid_position": [fa.hybrid_row([fa.spread_leg("TXO16300O4", 1), fa.spread_leg("TXO16400O4", 2)])],
        "query_single_position": [fa.position_row()]}
NOTHING = (False, "查無資料", None)


def answer(s, oprn, key, rows):
    s.gateway.on(oprn, lambda call: fa.rows_reply(key, rows))


def test_each_query_sends_its_request_and_reads_its_rows(session):
    s = session
    acct = s.sdk.futopt_accounting
    got = {}
    for name, args, oprn, key, body in QUERIES:
        answer(s, oprn, key, ROWS[name])
        result = getattr(acct, name)(s.futopt_account, *args)
        assert result.is_success, (name, result.message)
        assert s.last_body(oprn) == body, name
        got[name] = result.data

    [equity] = got["query_margin_equity"]
    assert type(equity).__name__ == "Equity"
    assert (equity.account, equity.yesterday_balance, equity.available_margin) == ("7654321", 1000000.0, 949530.0)
    assert json.loads(str(equity))["available_margin"] == 949530.0 and "\n" not in str(equity)
    assert repr(equity).startswith('Equity({\n  "date": "2024/03/05",\n') and repr(equity).endswith('\n})')

    [single] = got["query_single_position"]
    assert (type(single).__name__, single.call_put, single.buy_sell, single.strike_price, single.orig_lots) == \
        ("Position", m.CallPut.Call, m.BSAction.Sell, 16300.0, 3)
    assert str(single) == repr(single) and str(single).startswith('Position {\n    date: "2024/03/05",')

    [hybrid] = got["query_hybrid_position"]
    assert (type(hybrid).__name__, hybrid.is_spread, hybrid.call_put, hybrid.order_type) == \
        ("HybridPosition", True, None, m.FutOptOrderType.FdayTrade)
    legs = hybrid.spreads
    assert [(type(leg).__name__, leg.symbol, leg.buy_sell) for leg in legs] == [
        ("SpreadPosition", "TXO16300O4", m.BSAction.Buy), ("SpreadPosition", "TXO16400O4", m.BSAction.Sell)]
    assert hybrid.spreads[0] is not legs[0]
    assert str(legs[0]).startswith("<") and "        SpreadPosition {\n" in str(hybrid)

    [closed] = got["close_position_record"]
    assert (type(closed).__name__, closed.order_type, closed.price, closed.transaction_fee, closed.tax) == \
        ("CloseRecord", m.FutOptOrderType.Close, 20847.0, 60.0, 34.0)


@pytest.mark.parametrize("args, kwargs, dates", [
    (("2024/04/01",), {}, '"date":"2024/04/01","domn"'),
    (("2024/04/01", None), {}, '"date":"2024/04/01","domn"'),
    (("20240401", "20240405"), {}, '"date":"20240401","date1":"20240405","domn"'),
    ((), {"start_date": "yesterday", "end_date": "2024-13-45"}, '"date":"yesterday","date1":"2024-13-45","domn"'),
])
def test_closed_positions_send_their_dates_unchanged(session, args, kwargs, dates):
    answer(session, fa.CLOSED, "OBBINVOIS", [])
    result = session.sdk.futopt_accounting.close_position_record(session.futopt_account, *args, **kwargs)
    assert (result.is_success, result.data) == (True, [])
    assert dates in session.last_body(fa.CLOSED)


def test_empty_absent_and_unreadable_replies(session):
    s = session
    acct = s.sdk.futopt_accounting
    for name, args, oprn, key, _ in QUERIES:
        call = lambda: getattr(acct, name)(s.futopt_account, *args)  # noqa: E731
        # A list member that is absent, null or no list at all is "nothing there".
        at_list = [{"TAStatus": gs.ok_status(), key: {key: value}} for value in (None, {"a": 1}, "rows", 7)]
        for body, expected in [(fa.rows_reply(key, []), (True, None, [])), (fa.rows_reply(key, None), NOTHING),
                               *[(body, NOTHING) for body in at_list]]:
            s.gateway.on(oprn, lambda c, body=body: body)
            result = call()
            assert (result.is_success, result.message, result.data) == expected, (name, body)
        # One bad row after a good one fails the list; never a part of it.
        answer(s, oprn, key, ROWS[name] + [{"date": 5}])
        result = call()
        assert (result.is_success, result.data) == (False, None), name
        assert result.message.startswith("invalid type: "), (name, result.message)
        s.gateway.on(oprn, lambda c: {"TAStatus": dict(gs.ok_status(), code=1, cause="系統忙碌")})
        assert call().message == "系統忙碌", name


def test_unreadable_texts_name_the_fault(session):
    answer(session, fa.EQUITY, "CAFMAFUNS", [fa.equity_row(comp="6460")])
    assert session.sdk.futopt_accounting.query_margin_equity(session.futopt_account).message == \
        'invalid type: string "6460", expected f64'
    answer(session, fa.POSITIONS, "OBBPOSITS", [fa.position_row(stpr="1")])
    assert session.sdk.futopt_accounting.query_single_position(session.futopt_account).message.startswith(
        'invalid type: string "1", expected')


def test_checks_come_before_anything_is_logged_or_sent(gateway, user, capfd):
    s = Session(gateway, user)
    acct = s.sdk.futopt_accounting
    sent = len(gateway.calls)
    for name, args, *_ in QUERIES:
        method = getattr(acct, name)
        assert method(s.stock_account, *args).message == "帳號類別錯誤", name
    s.sdk.logout()
    for name, args, *_ in QUERIES:
        assert getattr(acct, name)(s.futopt_account, *args).message == "帳號類別錯誤", name
    out = read_logged(capfd).out
    assert "[get_equity]" not in out and "[get equity]" not in out and "[query_single_position]" not in out
    assert len(gateway.calls) == sent

    accounting_only = Session(gateway, user, permissions=["FutoptAccounting"])
    trading_only = Session(gateway, user, permissions=["FutoptTrading"])
    sent = len(gateway.calls)
    for name, args, *_ in QUERIES:
        result = getattr(trading_only.sdk.futopt_accounting, name)(trading_only.futopt_account, *args)
        assert result.message == "此 API KEY 未授權該功能", name
    assert len(gateway.calls) == sent
    answer(accounting_only, fa.EQUITY, "CAFMAFUNS", [])
    assert accounting_only.sdk.futopt_accounting.query_margin_equity(accounting_only.futopt_account).is_success
    for x in (accounting_only, trading_only):
        x.sdk.logout()


def test_log_lines_and_a_failed_call_still_timed(session, capfd):
    s = session
    acct = s.sdk.futopt_accounting
    for name, args, oprn, key, _ in QUERIES:
        s.gateway.on(oprn, lambda c: {"TAStatus": dict(gs.ok_status(), code=1, cause="x")})
        assert not getattr(acct, name)(s.futopt_account, *args).is_success
    lines = read_logged(capfd).out.splitlines()
    for entry, timing in [("[get_equity]", "[get equity]: "), ("[get_inventory]", "[get inventory]: "),
                          ("[query_hybrid_position]", "[query_hybrid_position]: "),
                          ("[query_single_position]", "[query_single_position]: ")]:
        assert sum(line.endswith(" DEBUG] " + entry) for line in lines) == 1, entry
        timed = [line for line in lines if " INFO] " + timing in line]
        assert len(timed) == 1 and re.search(r"\]: [0-9.]+(s|ms|µs|ns)$", timed[0]), (timing, timed)


def test_arguments_objects_and_docstrings(session):
    s = session
    acct = s.sdk.futopt_accounting
    assert type(acct).__name__ == "FutoptAccounting" and type(acct).__doc__ == "Futopt account data query\n"
    assert s.sdk.futopt_accounting is not acct
    with pytest.raises(TypeError, match="^No constructor defined$"):
        type(acct)()
    assert type(s.sdk).futopt_accounting.__doc__ == (
        "Future / Option account data query\nFunction include : query_hybrid_position(), "
        "query_single_position(), close_record(), query_margin_equity()")
    assert acct.close_position_record.__text_signature__ == "($self, account, start_date, end_date=None)"
    assert acct.query_margin_equity.__doc__.startswith("Check account margin equity's amount\n")
    with pytest.raises(TypeError):
        acct.query_margin_equity()
    with pytest.raises(TypeError, match="^argument 'start_date'"):
        acct.close_position_record(s.futopt_account, 20240401)
    with pytest.raises(TypeError, match="^argument 'account'"):
        acct.query_single_position("7654321")
    answer(s, fa.EQUITY, "CAFMAFUNS", [])
    assert acct.query_margin_equity(account=s.futopt_account).is_success


def test_a_waiting_query_holds_neither_the_interpreter_nor_the_session(session):
    """A stalled equity query waits while this thread runs Python and another query of the session."""
    s = session
    s.gateway.on(fa.EQUITY, lambda call: None)
    answer(s, fa.POSITIONS, "OBBPOSITS", [fa.position_row()])
    results = {}
    waiting = threading.Thread(target=lambda: results.update(
        equity=s.sdk.futopt_accounting.query_margin_equity(s.futopt_account)))
    waiting.start()
    stalled = s.gateway.wait_for_call(fa.EQUITY)
    assert s.sdk.futopt_accounting.query_single_position(s.futopt_account).data[0].symbol == "TXO"
    assert "equity" not in results
    s.gateway.reply(stalled, fa.rows_reply("CAFMAFUNS", [fa.equity_row(curr="USD")]))
    waiting.join(10)
    assert results["equity"].data[0].currency == "USD"


def test_a_dropped_connection_leaves_known_accounts_not_logged_in(session):
    s = session
    events = collect_events(s.sdk)
    s.gateway.drop()
    assert events.get(timeout=10) == ("300", "disconnect")  # the flag is cleared before this arrives
    sent = len(s.gateway.calls)
    for name, args, *_ in QUERIES:
        assert getattr(s.sdk.futopt_accounting, name)(s.futopt_account, *args).message == "Not Login Error", name
    assert len(s.gateway.calls) == sent
