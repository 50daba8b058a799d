"""The estimated margin of a futures/options order, and the order symbol of a position's symbol."""
import datetime
import threading

import pytest

import _vorel_qon as m
from fake_gateway import futopt as gf
from fake_gateway import login as gl
from futopt_session import YEAR, FutoptSession, fsession, order  # noqa: F401  (fixture)
from stock_session import user  # noqa: F401  (fixture)


def test_estimate_margin_sends_the_converted_order_and_reads_the_figure(fsession):
    s = fsession
    s.gateway.on(gf.MARGIN, lambda call: gf.margin_reply(179000.0, 1000.0))
    result = s.futopt.query_estimate_margin(s.account, order(market_type=m.FutOptMarketType.FutureNight, lot=None))
    assert result.is_success, result.message
    assert (type(result.data).__name__, result.data.currency, result.data.estimate_margin) == (
        "EstimateMargin", "TWD", 178000.0)
    assert str(result.data) == ('EstimateMargin {\n    date: "2024/01/05",\n    currency: "TWD",\n'
                                '    estimate_margin: 178000.0,\n}')
    assert s.last_body(gf.MARGIN) == (
        '{"_json":1,"_oxtp":"600","clerk":"32800","comp":"6460","domn":"2","exdt":"202%d03","lino":"1","losh":"1",'
        '"mark":"TAIMEX","sbdm":"0","sett":"7654321","symb":"FITX","txsh":null}' % YEAR)
    s.futopt.query_estimate_margin(s.account, order(f"TXO20000C{YEAR}", m.FutOptMarketType.OptionNight, price="5",
                                                    symbol2=f"TXO20100C{YEAR}", buy_sell2=m.BSAction.Sell))
    body = s.last_body(gf.MARGIN)
    assert '"capu":"1"' in body and '"lino":"2"' in body and '"sesp":"20100","sesy":"TXO"' in body
    assert '"stpr":"20000"' in body and '"txpr"' not in body and '"txtr"' not in body


@pytest.mark.parametrize("reply, changes, message", [
    ("empty", {}, "查無資料"),
    (None, {"lot": 0}, "Quantity must >= 1, input is 0"),
    (None, {"symbol": f"MXFC{YEAR}"}, "Symbol Name error"),
])
def test_estimate_margin_failures(fsession, reply, changes, message):
    s = fsession
    if reply is not None:
        s.gateway.on(gf.MARGIN, lambda call: {"TAStatus": gf.ok_status()})
    result = s.futopt.query_estimate_margin(s.account, order(**changes))
    assert (result.is_success, result.message, result.data) == (False, message, None)
    assert len(s.calls(gf.MARGIN)) == (1 if reply is not None else 0)


def test_estimate_margin_checks_the_account(fsession):
    result = fsession.futopt.query_estimate_margin(fsession.stock_account, order())
    assert (result.is_success, result.message) == (False, "帳號類別錯誤")
    assert fsession.calls(gf.MARGIN) == []


LISTS = {"1": [gl.symbol_row("", "FITX", 1), gl.symbol_row("MXF", "FIMTX", 1)],
         "2": [gl.symbol_row("TXO", "TXO", sptp=1, orsy=""), gl.symbol_row("", "FITEO", sptp=10, orsy="")]}
THIS = datetime.datetime.now(datetime.timezone(datetime.timedelta(hours=8))).year


@pytest.mark.parametrize("args, expected", [
    (("FITX", f"{THIS}12"), f"TXL{THIS % 10}"),
    (("FIMTX", f"{THIS + 1}01"), f"MXFA{(THIS + 1) % 10}"),
    (("FIMTX", f"{THIS}01", 100.0), f"MXFA{THIS % 10}"),  # a strike without call/put: futures
    (("TXO", f"{THIS}12", 18000.0, m.CallPut.Call), f"TXO18000L{THIS % 10}"),
    (("TXO", f"{THIS}12", 18000.0, m.CallPut.Put), f"TXO18000X{THIS % 10}"),
    (("TXO", f"{THIS}01", 123456, m.CallPut.Put), f"TXO123456M{THIS % 10}"),
    (("FITEO", f"{THIS}01", 95.0, m.CallPut.Call), f"TEO00950A{THIS % 10}"),
    (("FITEO", f"{THIS}01", 1800.5, m.CallPut.Call), f"TEO18005A{THIS % 10}"),
    (("FITEO", f"{THIS}01", 1800.46, m.CallPut.Call), f"TEO18005A{THIS % 10}"),  # rounded, not cut
    (("FITX", f"{THIS}13"), ValueError("expiry_date format error, should be YYYYMM")),
    (("FITX", f"{THIS}"), ValueError("expiry_date format error, should be YYYYMM")),
    (("FITX", f"{THIS}0101"), ValueError("expiry_date format error, should be YYYYMM")),
    (("FITX", f"{THIS - 1}12"), ValueError("expiry_date")),
    (("FITX", f"{THIS + 2}01"), ValueError("expiry_date")),
    (("NOPE", f"{THIS}01"), ValueError("Symbol Name error")),
    (("FITX", f"{THIS}01", 1.0, m.CallPut.Call), ValueError("Symbol Name error")),
])
def test_convert_symbol(gateway, user, args, expected):
    s = FutoptSession(gateway, user, lists=LISTS)
    try:
        if isinstance(expected, Exception):
            with pytest.raises(ValueError) as info:
                s.futopt.convert_symbol(*args)
            assert str(info.value) == str(expected)
        else:
            assert s.futopt.convert_symbol(*args) == expected
    finally:
        s.sdk.logout()


def test_convert_symbol_before_a_login_knows_no_symbol(gateway):
    futopt = m.CoreSDK(url=gateway.url).futopt
    with pytest.raises(ValueError, match="^Symbol Name error$"):
        futopt.convert_symbol("FITX", f"{THIS}01")
    assert futopt.convert_symbol.__text_signature__ == (
        "($self, stock_symbol, expiry_date, strike_price=None, call_put=None)")
    with pytest.raises(TypeError, match="^argument 'call_put'"):
        futopt.convert_symbol("FITX", f"{THIS}01", 1.0, "Call")


def test_waiting_calls_hold_neither_the_interpreter_nor_the_session(fsession):
    """A stalled order and a stalled margin query wait side by side while this thread keeps using the
    session; each gets its own reply, in the order the gateway answers."""
    s = fsession
    s.gateway.on(gf.ORDER, lambda call: None)
    s.gateway.on(gf.MARGIN, lambda call: None)
    results = {}
    threads = [threading.Thread(target=lambda: results.update(order=s.futopt.place_order(s.account, order()))),
               threading.Thread(target=lambda: results.update(margin=s.futopt.query_estimate_margin(s.account,
                                                                                                    order())))]
    threads[0].start()
    order_call = s.gateway.wait_for_call(gf.ORDER)
    threads[1].start()
    margin_call = s.gateway.wait_for_call(gf.MARGIN)
    assert s.futopt.convert_symbol("FITX", f"{THIS}03") == f"TXFC{THIS % 10}"
    s.gateway.reply(margin_call, gf.margin_reply(5.0, 0.0))
    threads[1].join(10)
    assert results["margin"].data.estimate_margin == 5.0 and "order" not in results
    s.gateway.reply(order_call, gf.order_reply(gf.order_row("00000000042")))
    threads[0].join(10)
    assert results["order"].data.seq_no == "00000000042"
