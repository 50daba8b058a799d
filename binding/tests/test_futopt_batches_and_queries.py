"""Futures/options batches, order queries and fills through sdk.futopt against the fake gateway: exact
requests, rows read into their classes, each batch's own order of checks, the query dates of the UTC+8
clock, and the account and permission checks that come before anything is sent."""
import datetime
import re
import threading

import pytest

import _vorel_qon as m
from fake_gateway import futopt as gf
from fake_gateway import login as gl
from fake_gateway import stock as gs
from futopt_session import YEAR, fsession, order  # noqa: F401  (fixture)
from stock_session import Session, collect_events, user  # noqa: F401  (fixture)
from log_reading import read_logged

LIMIT_30 = ("Exceeded the maximum limit for batch orders per order. Please reduce the number of orders in the "
            "batch order. Max of 30 orders.")
HEAD = '{"_json":1,'
COMMON = '"clerk":"32800","comp":"6460",'
DOMN = '"domn":"2",'
REST = '"sbdm":"0","sett":"7654321"'
TAIL = DOMN + REST
UTC8 = datetime.timezone(datetime.timedelta(hours=8))


@pytest.fixture
def desk(fsession):
    d = gf.FutoptBatchDesk(fsession.user.cert)
    fsession.gateway.on(gs.BATCH, d)
    return d


def placed(s, **kw):
    result = s.futopt.place_order(s.account, order(**kw))
    assert result.is_success, result.message
    return result.data


def today_local():
    return datetime.date.today().strftime("%Y%m%d")


def query_date(night):
    """Today's order query date from the UTC+8 clock: a night session before 05:00 asks for yesterday."""
    now = datetime.datetime.now(UTC8)
    if night and now.hour < 5:
        now -= datetime.timedelta(days=1)
    return now.strftime("%Y%m%d")


def test_batch_place_sends_numbered_items_signed(fsession, desk, capfd):
    s = fsession
    orders = [order(user_def="a-b" if i == 1 else None, lot=None if i == 2 else 1) for i in range(12)]
    orders[3] = order(f"TXO20000C{YEAR}", m.FutOptMarketType.Option, price="5")
    events = collect_events(s.sdk)
    result = s.futopt.batch_place_order(s.account, orders)
    assert result.is_success, result.message
    assert [type(r).__name__ for r in result.data] == ["FutOptOrderResult"] * 12
    assert result.data[0].symbol == "FITX" and all(desk.signatures)
    body = gs.unsigned(s.calls(gs.BATCH)[-1].body)
    keys = list(body)
    assert keys.index("lino1") < keys.index("lino10") < keys.index("lino11") < keys.index("lino12") < \
        keys.index("lino2")
    assert (body["_oxtp"], body["symb1"], body["mark5"], body["exdt5"]) == ("10", "FITX", "TAIMEX", f"202{YEAR}03")
    assert body["txsh3"] is None and body["capu4"] == "1" and body["stpr4"] == "20000" and body["symb4"] == "TXO"
    assert "clor2" not in body and "date" not in body and "_asyn" not in body
    code, message = events.get(timeout=10)
    assert code == "401" and "[-]" in message
    out = read_logged(capfd).out
    assert " WARN] [batch_place_futopt_order] user_def contains invalid characters: '-'" in out
    assert "[batch futopt_place order] account=" in out and "[batch order] condition=[FutOptOrder {" in out
    assert re.search(r"INFO\] \[batch_place_futopt_order\]: [0-9.]+(s|ms|µs|ns)\n", out)
    # An empty batch holds only the common keys and its operation code.
    assert s.futopt.batch_place_order(s.account, []).data == []
    assert s.last_body(gs.BATCH) == HEAD + '"_oxtp":"10",' + COMMON + TAIL + "}"


def test_batch_changes_send_their_items_with_todays_date(fsession, desk):
    s = fsession
    res = placed(s)
    lot = s.futopt.batch_modify_lot(s.account, [s.futopt.make_modify_lot_obj(res, 0)])
    assert lot.is_success and lot.data[0].seq_no == res.seq_no
    day = today_local()
    assert s.last_body(gs.BATCH) == (HEAD + f'"_oxtp":"20",{COMMON}"date":"{day}",{DOMN}"lino1":"1",{REST},'
                                     f'"ttva1":0,"txse1":"{res.seq_no}"}}')
    price = s.futopt.make_modify_price_obj(res, "20100")
    assert s.futopt.batch_modify_price(s.account, [price]).is_success
    assert f'"_oxtp":"15",{COMMON}"date":"{day}","domn":"2","lino1":"1","sbdm":"0","sett":"7654321",' \
           f'"ttpt1":"0","ttra1":"20100","txse1":"{res.seq_no}"}}' in s.last_body(gs.BATCH)
    # Cancels are not checked: no symbol is fine, no order number is sent as null.
    res.symbol, res.order_no = None, None
    res.market_type = m.FutOptMarketType.UnSupported
    assert s.futopt.batch_cancel_order(s.account, [res]).is_success
    assert s.last_body(gs.BATCH) == (HEAD + f'"_oxtp":"30","clerk":"32800","comm1":null,"comp":"6460",'
                                     f'"date":"{day}",{DOMN}"lino1":"",{REST}}}')
    assert len(desk.signatures) == 3 and all(desk.signatures)


def test_each_batch_keeps_its_own_order_of_checks(fsession, desk, capfd):
    s = fsession
    res = placed(s)
    bare = s.futopt.make_modify_price_obj(res)
    good = s.futopt.make_modify_price_obj(res, "1")
    lot = s.futopt.make_modify_lot_obj(res, 2)
    events = collect_events(s.sdk)
    long_bad = [order(user_def=f"A{i}" * 6) for i in range(4)] + [order(price="x")] + [order()] * 26
    cases = [
        # the placement checks its orders before the length
        ("batch_place_order", long_bad, "Price should be numbers with up to 2 decimal places, input is x"),
        ("batch_place_order", [order()] * 31, LIMIT_30),
        ("batch_place_order", [order(lot=0)], "Quantity must >= 1, input is 0"),
        ("batch_place_order", [order(symbol=f"MXFC{YEAR}")], "Symbol Name error"),
        ("batch_place_order", [order(symbol="TXFCX")], "Year value error, input is X"),
        # the price change checks the length before its items
        ("batch_modify_price", [good, bare] + [good] * 29, LIMIT_30),
        ("batch_modify_price", [good, bare, good], "Not enough parameter to modify price"),
        ("batch_modify_lot", [lot] * 31, LIMIT_30),
        ("batch_cancel_order", [res] * 31, LIMIT_30),
    ]
    sent = len(s.calls(gs.BATCH))
    for method, items, message in cases:
        result = getattr(s.futopt, method)(s.account, items)
        assert (result.is_success, result.message, result.data) == (False, message, None), method
    assert len(s.calls(gs.BATCH)) == sent
    # The four orders before the failing one had their user_def cut: their events stay queued.
    queued = [events.get(timeout=10) for _ in range(4)]
    assert [(code, f"[{'A%d' % i * 6}]" in text) for i, (code, text) in enumerate(queued)] == [("400", True)] * 4
    # An order that fails its check never has its user_def cut.
    s.futopt.batch_place_order(s.account, [order(user_def="ABCDEFGHIJKL", price="y")])
    s.futopt.place_order(s.account, order(user_def="MNOPQRSTUVWX", price="y"))
    code, message = events.get(timeout=10)  # the single placement cuts first: its event is the first one
    assert code == "400" and "[MNOPQRSTUVWX]" in message
    assert "[batch_modify_futopt_price]: " not in read_logged(capfd).out


# method, arguments after the account.
def all_calls(res, batch):
    return [("batch_place_order", ([order()],)), ("batch_modify_lot", ([],)), ("batch_modify_price", ([],)),
            ("batch_cancel_order", ([res],)), ("batch_order_lists", ()), ("batch_order_detail", (batch,)),
            ("get_order_results", ()), ("get_order_results_detail", (m.FutOptMarketType.Option,)),
            ("order_history", ("20240101", "20240102")),
            ("filled_history", (m.FutOptMarketType.Future, "20240101"))]


def test_account_and_permission_are_checked_before_sending(gateway, user, fsession, capfd):
    s = fsession
    s.gateway.on(gs.BATCH, gf.FutoptBatchDesk(s.user.cert, batches=[{"_oxtp": 120, "date": "2024/01/05",
                                                                       "comp": 6460, "sett": "7654321",
                                                                       "txse": "9"}]))
    res, batch = placed(s), s.futopt.batch_order_lists(s.account).data[0]
    sent = len(gateway.calls)
    for name, args in all_calls(res, batch):
        assert getattr(s.futopt, name)(s.stock_account, *args).message == "帳號類別錯誤", name
    out = read_logged(capfd).out
    assert "[batch futopt_place order]" not in out and "[batch modify volume] account=" in out
    s.sdk.logout()
    for name, args in all_calls(res, batch):
        assert getattr(s.futopt, name)(s.account, *args).message == "帳號類別錯誤", name
    assert len(gateway.calls) == sent
    accounting_only = Session(gateway, user, permissions=["FutoptAccounting"])
    sent = len(gateway.calls)
    for name, args in all_calls(res, batch):
        result = getattr(accounting_only.sdk.futopt, name)(accounting_only.futopt_account, *args)
        assert result.message == "此 API KEY 未授權該功能", name
    assert len(gateway.calls) == sent
    accounting_only.sdk.logout()


def test_batch_replies_lists_and_detail(fsession):
    s = fsession
    res = placed(s)
    s.gateway.on(gs.BATCH, lambda call: {"TAStatus": gs.ok_status()})
    for method, items in [("batch_place_order", [order()]), ("batch_cancel_order", [res])]:
        assert getattr(s.futopt, method)(s.account, items).message == "查無資料"
    assert s.futopt.batch_order_lists(s.account).data == []
    row = {"_oxtp": 120, "date": "2024/01/05", "comp": 6460, "sett": "1111111", "txse": "77"}
    s.gateway.on(gs.BATCH, gf.FutoptBatchDesk(batches=[row], detail=[gf.order_row("00000000042")]))
    lists = s.futopt.batch_order_lists(s.account)
    assert lists.is_success and type(lists.data[0]).__name__ == "BatchResult" and lists.data[0].batch_seq_no == "77"
    assert s.last_body(gs.BATCH) == HEAD + f'"_oxtp":"120",{COMMON}"date":"{today_local()}",{TAIL}}}'
    assert "_sign" not in s.calls(gs.BATCH)[-1].body
    detail = s.futopt.batch_order_detail(s.account, lists.data[0])
    assert [d.seq_no for d in detail.data] == ["00000000042"]
    assert s.last_body(gs.BATCH) == HEAD + f'"_oxtp":"100",{COMMON}"date":"2024/01/05",{TAIL},"txse":"77"}}'
    s.gateway.on(gs.BATCH, lambda call: {"TAStatus": gs.ok_status()})
    assert s.futopt.batch_order_detail(s.account, lists.data[0]).data == []
    for rows in ({"XBFTXORDS": 5}, {"XBFTXORDS": [{"txse": 1}]}):
        s.gateway.on(gs.BATCH, lambda call, rows=rows: {"TAStatus": gs.ok_status(), "XBFTXORDS": rows})
        for method, args in [("batch_order_detail", (lists.data[0],)), ("batch_order_lists", ())]:
            assert getattr(s.futopt, method)(s.account, *args).message.startswith("回傳格式解析失敗: 原因 "), rows
        assert not s.futopt.batch_cancel_order(s.account, [res]).is_success


@pytest.mark.parametrize("market, lino, night", [
    (None, '"lino":[1,2,31,32]', False),
    (m.FutOptMarketType.Future, '"lino":"1"', False),
    (m.FutOptMarketType.FutureNight, '"lino":"31"', True),
    (m.FutOptMarketType.OptionNight, '"lino":"32"', True),
])
def test_order_results_ask_for_the_utc8_trading_day(fsession, market, lino, night):
    s = fsession
    s.gateway.on(gs.ORDER_QUERY, lambda call: gs.list_reply([gf.order_row(), gf.order_row("00000000002")]))
    args = () if market is None else (market,)
    before = query_date(night)
    results = s.futopt.get_order_results(s.account, *args)
    assert [r.seq_no for r in results.data] == ["00000000001", "00000000002"]
    assert s.last_body(gs.ORDER_QUERY) in (
        HEAD + f'"_zero":0,{COMMON}"date":"{d}",{DOMN}{lino},{REST}}}' for d in {before, query_date(night)})
    assert s.futopt.get_order_results_detail(s.account, *args).is_success
    assert '"_verb":"1","_zero":0' in s.last_body(gs.ORDER_QUERY)


def test_order_history_and_its_replies(fsession, capfd):
    s = fsession
    s.gateway.on(gs.ORDER_QUERY, lambda call: gs.list_reply([gf.order_row()]))
    assert s.futopt.order_history(s.account, "2024/01/31", "20240101").data[0].symbol == "TXF"
    assert s.last_body(gs.ORDER_QUERY) == (HEAD + f'"_verb":"1","_zero":0,{COMMON}"date":"20240131",'
                                           f'"date1":"20240101",{DOMN}"lino":[1,2,31,32],{REST}}}')
    s.futopt.order_history(s.account, "20240101", "20240131", m.FutOptMarketType.FutureNight)
    assert '"date":"20240101","date1":"20240131","domn":"2","lino":"31"' in s.last_body(gs.ORDER_QUERY)
    sent = len(s.calls(gs.ORDER_QUERY))
    for start, end, text in [("2024/01/01", "20240201", "Maximum query period is 30 days. Please adjust the parameters."),
                             ("2024-01-01", "20240102", "日期格式錯誤")]:
        assert s.futopt.order_history(s.account, start, end).message == text
    assert len(s.calls(gs.ORDER_QUERY)) == sent
    out = read_logged(capfd).out
    assert " INFO] [get_order_results] account=" in out and re.search(r"\[order_history\]: [0-9.]+(s|ms|µs|ns)\n", out)
    for reply, expected in [({"TAStatus": gs.ok_status()}, (False, "查無資料")),
                            (gs.list_reply([]), (True, None)),
                            ({"TAStatus": gs.ok_status(), "XBFTXORDS": {"XBFTXORDS": {}}}, (False, "查無資料"))]:
        s.gateway.on(gs.ORDER_QUERY, lambda call, reply=reply: reply)
        result = s.futopt.get_order_results(s.account)
        assert (result.is_success, result.message) == expected
    s.gateway.on(gs.ORDER_QUERY, lambda call: gs.list_reply([{"txse": []}]))
    assert s.futopt.get_order_results_detail(s.account).message.startswith("回傳格式解析失敗: 原因 ")


def test_filled_history(fsession):
    s = fsession
    s.gateway.on(gs.FILLED_QUERY, lambda call: gs.list_reply([gf.fill_row(), gf.fill_row("00000000002")],
                                                                  "XBFTXFILS"))
    fills = s.futopt.filled_history(s.account, m.FutOptMarketType.OptionNight, "2024/01/05")
    assert [type(f).__name__ for f in fills.data] == ["FutOptFilledData"] * 2 and fills.data[1].seq_no == "00000000002"
    assert s.last_body(gs.FILLED_QUERY) == HEAD + f'"_zero":0,{COMMON}"date":"20240105",{DOMN}"lino":"32",' \
                                                  f'{REST}}}'
    s.futopt.filled_history(s.account, m.FutOptMarketType.Future, "20240105", "2024/02/04")
    assert '"date":"20240105","date1":"20240204","domn":"2","lino":"1"' in s.last_body(gs.FILLED_QUERY)
    assert s.futopt.filled_history(s.account, m.FutOptMarketType.Future, "20240105", "20240205").message == \
        "Maximum query period is 30 days. Please adjust the parameters."
    for body, expected in [({"TAStatus": gs.ok_status()}, "查無資料"),
                           ({"TAStatus": gs.ok_status(), "XBFTXFILS": {}}, "查無資料"),
                           ({"TAStatus": gs.ok_status(), "XBFTXFILS": None}, "查無資料"),
                           (gs.list_reply([{"date": 1}], "XBFTXFILS"), "回傳格式解析失敗: 原因 ")]:
        s.gateway.on(gs.FILLED_QUERY, lambda call, body=body: body)
        assert s.futopt.filled_history(s.account, m.FutOptMarketType.Future, "20240105").message.startswith(
            expected), body
    s.gateway.on(gs.FILLED_QUERY, lambda call: gs.list_reply([], "XBFTXFILS"))
    assert s.futopt.filled_history(s.account, m.FutOptMarketType.Future, "20240105").data == []


def test_arguments_and_signatures(fsession):
    f = fsession.futopt
    names = [n for n in vars(type(f)) if not n.startswith("_")]
    assert names[:18] == [
        "place_order", "cancel_order", "make_modify_price_obj", "make_modify_lot_obj", "modify_price", "modify_lot",
        "get_order_results", "get_order_results_detail", "order_history", "filled_history", "batch_place_order",
        "batch_modify_lot", "batch_modify_price", "batch_cancel_order", "batch_order_lists", "batch_order_detail",
        "query_estimate_margin", "convert_symbol"]
    for name, sig in [("get_order_results", "($self, account, market_type=None)"),
                      ("order_history", "($self, account, start_date, end_date, market_type=None)"),
                      ("filled_history", "($self, account, market_type, start_date, end_date=None)"),
                      ("batch_place_order", "($self, account, orders)"), ("batch_order_detail", "($self, account, batch)")]:
        assert getattr(f, name).__text_signature__ == sig and name in names
    with pytest.raises(TypeError, match="^argument 'orders'"):
        f.batch_place_order(fsession.account, "orders")
    with pytest.raises(TypeError, match="^argument 'orders'"):
        f.batch_modify_lot(fsession.account, [order()])
    with pytest.raises(TypeError, match="^argument 'market_type'"):
        f.filled_history(fsession.account, None, "20240101")


def test_a_waiting_batch_holds_neither_the_interpreter_nor_the_session(fsession):
    """A stalled batch waits while this thread runs Python and a query of the same session."""
    s = fsession
    s.gateway.on(gs.BATCH, lambda call: None)
    s.gateway.on(gs.ORDER_QUERY, lambda call: gs.list_reply([]))
    results = {}
    waiting = threading.Thread(target=lambda: results.update(batch=s.futopt.batch_place_order(s.account, [order()])))
    waiting.start()
    stalled = s.gateway.wait_for_call(gs.BATCH)
    assert s.futopt.get_order_results(s.account).data == []
    assert "batch" not in results
    s.gateway.reply(stalled, gs.list_reply([gf.order_row("00000000077")]))
    waiting.join(10)
    assert results["batch"].data[0].seq_no == "00000000077"


def test_query_elapsed_lines_are_written_when_the_gateway_refuses(fsession, capfd):
    s = fsession
    for oprn in (gs.BATCH, gs.ORDER_QUERY, gs.FILLED_QUERY):
        s.gateway.on(oprn, lambda call: gl.refusal("系統忙碌"))
    assert s.futopt.batch_order_lists(s.account).message == "系統忙碌"
    assert s.futopt.get_order_results(s.account).message == "系統忙碌"
    assert s.futopt.filled_history(s.account, m.FutOptMarketType.Future, "20240105").message == "系統忙碌"
    assert not s.futopt.batch_cancel_order(s.account, []).is_success
    out = read_logged(capfd).out
    for label in ("[batch_order_list]: ", "[order_result]: ", "[get filled]: "):
        assert re.search(r" INFO\] " + re.escape(label) + r"[0-9.]+(s|ms|µs|ns)\n", out), label
    assert " DEBUG] [get_filled]\n" in out and "[batch_cancel_order]: " not in out
