"""The futures/options order input, its text forms and the float layouts of the futures/options records."""
import datetime
import json
import math

import pytest

import _vorel_qon as q

kit = pytest.importorskip("_vorel_stock_testkit")
from stock_class_table import CLASSES  # noqa: E402
from test_stock_record_classes import make, values_for  # noqa: E402

REQUIRED = (q.FutOptMarketType.Future, q.FutOptPriceType.Limit, q.TimeInForce.ROD, q.FutOptOrderType.Auto,
            q.BSAction.Buy, "TXFA4")


def conversion(name, type_name, target):
    return f"argument '{name}': '{type_name}' object cannot be converted to '{target}'"


def test_futopt_order_from_the_required_arguments():
    o = q.FutOptOrder(*REQUIRED)
    today = datetime.datetime.now().strftime("%Y%m%d")
    assert (o.market, o.date, o.symbol, o.market_type, o.buy_sell) == (
        "TAIMEX", today, "TXFA4", q.FutOptMarketType.Future, q.BSAction.Buy)
    assert type(o.oxtp).__name__ == "Oxtp" and repr(o.oxtp).endswith("NewOrder")
    assert [o.buy_sell2, o.symbol2, o.lot, o.price, o.user_def] == [None] * 5
    assert str(o) == repr(o) == (
        "FutOptOrder {\n    oxtp: NewOrder,\n    market_type: Future,\n    date: \"" + today + "\",\n"
        "    buy_sell: Buy,\n    symbol: \"TXFA4\",\n    market: \"TAIMEX\",\n    price_type: Limit,\n"
        "    price: None,\n    lot: None,\n    time_in_force: ROD,\n    order_type: Auto,\n    symbol2: None,\n"
        "    buy_sell2: None,\n    user_def: None,\n}")
    full = q.FutOptOrder(*REQUIRED, buy_sell2=q.BSAction.Sell, symbol2="TXFB4", lot=-3, price="2.5",
                         user_def="台\"x")
    assert (full.lot, full.price, full.symbol2, full.buy_sell2) == (-3, "2.5", "TXFB4", q.BSAction.Sell)
    text = str(full)
    assert '    price: "2.5",\n    lot: -3,\n' in text and '    buy_sell2: Sell,\n    user_def: "台\\"x",\n}' in text
    # Read-only, no subclass, the signature and docstrings a user sees.
    with pytest.raises(AttributeError):
        full.lot = 1
    with pytest.raises(TypeError):
        type("Mine", (q.FutOptOrder,), {})
    assert q.FutOptOrder.__text_signature__ == (
        "(market_type, price_type, time_in_force, order_type, buy_sell, symbol, buy_sell2=None, symbol2=None, "
        "lot=None, price=None, user_def=None)")
    assert q.FutOptOrder.__doc__ == ""
    docs = {k: v.__doc__ for k, v in vars(q.FutOptOrder).items() if type(v).__name__ == "getset_descriptor"}
    assert list(docs) == ["oxtp", "market_type", "date", "buy_sell", "symbol", "market", "price_type", "price",
                          "lot", "time_in_force", "order_type", "symbol2", "buy_sell2", "user_def"]
    assert (docs["market"], docs["lot"], docs["symbol2"], docs["time_in_force"]) == (
        "", "股/口數", "second callput", "ROD/FOK/IOC")


@pytest.mark.parametrize("args, kwargs, exc, text", [
    ((), {}, TypeError, "FutOptOrder.__new__() missing 6 required positional arguments: 'market_type', "
                        "'price_type', 'time_in_force', 'order_type', 'buy_sell', and 'symbol'"),
    (REQUIRED + (None,) * 5 + (None,), {}, TypeError,
     "FutOptOrder.__new__() takes from 6 to 11 positional arguments but 12 were given"),
    (REQUIRED, {"quantity": 1}, TypeError, "FutOptOrder.__new__() got an unexpected keyword argument 'quantity'"),
    ((q.MarketType.Common,) + REQUIRED[1:], {}, TypeError,
     conversion("market_type", "MarketType", "FutOptMarketType")),
    (REQUIRED[:4] + (None, "x"), {}, TypeError, conversion("buy_sell", "NoneType", "BSAction")),
    (REQUIRED, {"price": 20000}, TypeError, conversion("price", "int", "PyString")),
    (REQUIRED, {"lot": "1"}, TypeError, "argument 'lot': 'str' object cannot be interpreted as an integer"),
    (REQUIRED, {"lot": 2**63}, OverflowError, None),
    (REQUIRED, {"buy_sell2": "Sell"}, TypeError, conversion("buy_sell2", "str", "BSAction")),
])
def test_futopt_order_refusals(args, kwargs, exc, text):
    with pytest.raises(exc) as info:
        q.FutOptOrder(*args, **kwargs)
    assert type(info.value) is exc
    if text is not None:
        assert str(info.value) == text


def with_values(cid, **changes):
    names = [a for a, _, _ in CLASSES[cid][3]]
    values = values_for(cid, 1)
    for k, v in changes.items():
        values[names.index(k)] = v
    return make(cid, 1, values)


# (class, field values, the line the text must hold)
LAYOUTS = [
    ("FutOptOrderResult", {"price": 20000.0}, "    price: 20000,\n"),
    ("FutOptOrderResult", {"strike_price": 0.5}, "    strike_price: 0.5,\n"),
    ("FutOptOrderResult", {"before_price": 1e16}, "    before_price: 10000000000000000,\n"),
    ("FutOptOrderResult", {"is_pre_order": True}, "    is_pre_order: true,\n"),
    ("FutOptOrderResult", {"lot": 2**40}, "    lot: 1099511627776,\n"),
    ("FutOptFilledData", {"filled_price": 20000.0}, "    filled_price: 20000.0,\n"),
    ("FutOptFilledData", {"filled_avg_price": 1e16}, "    filled_avg_price: 1e16,\n"),
    ("FutOptFilledData", {"filled_avg_price": 1.5e-5}, "    filled_avg_price: 1.5e-5,\n"),
    ("FutOptFilledData", {"strike_price": 20000.0}, "    strike_price: 20000,\n"),
    ("FutOptFilledData", {"symbol_leg2": None}, "    symbol_leg2: None,\n"),
    ("EstimateMargin", {"estimate_margin": 179000.0}, "    estimate_margin: 179000.0,\n"),
    ("Position", {"strike_price": 5.0, "premium": 5.0}, "    strike_price: 5,\n"),
    ("Position", {"premium": 5.0}, "    premium: 5.0,\n"),
    ("Position", {"strike_price": None, "call_put": "Call"}, "    strike_price: None,\n    call_put: Call,\n"),
    ("CloseRecord", {"price": 20000.0, "tax": 20000.0}, "    price: 20000.0,\n    orig_lots:"),
    ("CloseRecord", {"tax": 1e20}, "    tax: 100000000000000000000,\n"),
]


@pytest.mark.parametrize("cid, changes, line", LAYOUTS)
def test_float_and_optional_layouts(cid, changes, line):
    changes = {k: (kit.CallPut.Call if v == "Call" else v) for k, v in changes.items()}
    obj = with_values(cid, **changes)
    assert line in str(obj)
    assert str(obj).startswith(CLASSES[cid][0] + " {\n") and str(obj).endswith("\n}")


def test_order_result_details_text():
    r = with_values("FutOptOrderResult", details=None)
    assert r.details is None and "    details: None,\n" in str(r)
    r.details = []
    assert r.details == [] and "    details: [],\n" in str(r)
    d = make("FutOptOrderDetail", 0)
    r.details = (d, d)
    assert [type(x).__name__ for x in r.details] == ["FutOptOrderDetail"] * 2
    text = str(r)
    assert "    details: [\n        FutOptOrderDetail {\n            function_type: 1,\n" in text
    assert text.count("        FutOptOrderDetail {") == 2 and "        },\n    ],\n" in text
    assert repr(d).startswith("<builtins.FutOptOrderDetail object at 0x")
    with pytest.raises(OverflowError):
        r.after_lot = 2**31
    r.lot = 2**31
    assert r.lot == 2**31


def test_hybrid_position_nests_its_legs():
    h = with_values("HybridPosition", spreads=[make("SpreadPosition", 0)])
    text = str(h)
    assert text.startswith("HybridPosition {\n") and text.endswith("\n    ],\n}")
    assert "    spreads: [\n        SpreadPosition {\n            date: \"t0\",\n" in text
    assert h.spreads[0] is not h.spreads[0]
    assert repr(h.spreads[0]).startswith("<builtins.SpreadPosition object at 0x")


def test_equity_json_texts():
    values = values_for("Equity", 0)
    values[0] = 'a"\n台'
    values[4] = 1000.0
    values[5] = math.nan
    values[6] = 1e16
    e = make("Equity", 0, values)
    compact = str(e)
    assert "\n" not in compact and '"date":"a\\"\\n台"' in compact
    assert '"yesterday_balance":1000.0,"today_balance":null,"initial_margin":1e16,' in compact
    names = [a for a, _, _ in CLASSES["Equity"][3]]
    assert list(json.loads(compact)) == names
    assert math.isnan(e.today_balance)
    r = repr(e)
    assert r.startswith('Equity({\n  "date": "a\\"\\n台",\n') and r.endswith("\n})")
    assert json.loads(r[len("Equity("):-1]) == json.loads(compact)
