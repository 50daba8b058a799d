import pytest

import _vorel_qon as q

REQUIRED = dict(
    buy_sell=q.BSAction.Buy,
    symbol="2881",
    quantity=1000,
    market_type=q.MarketType.Common,
    price_type=q.PriceType.Limit,
    time_in_force=q.TimeInForce.ROD,
    order_type=q.OrderType.Stock,
)

ORDER_TEXT = (
    "Order {\n"
    "    buy_sell: Buy,\n"
    '    symbol: "2881",\n'
    '    price: "66",\n'
    "    quantity: 1000,\n"
    "    market_type: Common,\n"
    "    price_type: Limit,\n"
    "    time_in_force: ROD,\n"
    "    order_type: Stock,\n"
    "    user_def: None,\n"
    "}"
)


def order(**changes):
    return q.Order(**{**REQUIRED, **changes})


def test_class_shape():
    assert q.__all__[1] == "Order"
    assert q.Order.__text_signature__ == (
        "(buy_sell, symbol, quantity, market_type, price_type, time_in_force, order_type, price=None, user_def=None)"
    )
    assert q.Order.__doc__ == ""
    assert q.Order.__module__ == "builtins"
    o = order()
    with pytest.raises(AttributeError):
        o.symbol
    with pytest.raises(AttributeError):
        o.symbol = "2330"
    with pytest.raises(TypeError):
        type("Mine", (q.Order,), {})


def test_text_form_of_a_whole_order():
    o = q.Order(q.BSAction.Buy, "2881", 1000, q.MarketType.Common, q.PriceType.Limit, q.TimeInForce.ROD,
                q.OrderType.Stock, "66")
    assert str(o) == ORDER_TEXT
    assert repr(o) == ORDER_TEXT


@pytest.mark.parametrize(
    "changes, lines",
    [
        # Keywords, positional order and an explicit None all give the same record.
        (dict(price="66"), {3: '    price: "66",'}),
        (dict(price=None, user_def=None), {3: "    price: None,", 9: "    user_def: None,"}),
        (dict(quantity=True), {4: "    quantity: 1,"}),
        (dict(quantity=0, symbol=""), {2: '    symbol: "",', 4: "    quantity: 0,"}),
        (dict(quantity=2**63 - 1), {4: f"    quantity: {2**63 - 1},"}),
        (dict(quantity=-(2**63)), {4: f"    quantity: {-(2**63)},"}),
        # Anything with __index__ is an integer.
        (dict(quantity=type("Idx", (), {"__index__": lambda self: 7})()), {4: "    quantity: 7,"}),
        # Nothing is checked or cleaned here: long and odd user texts are kept for the placement rules.
        (dict(user_def="abcdefghijklmnop"), {9: '    user_def: "abcdefghijklmnop",'}),
        (dict(user_def='a"b\\c\n台\u3000'), {9: '    user_def: "a\\"b\\\\c\\n台\\u{3000}",'}),
        (dict(buy_sell=q.BSAction.UnDefined, market_type=q.MarketType.IntradayOdd, price_type=q.PriceType.Market,
              time_in_force=q.TimeInForce.IOC, order_type=q.OrderType.DayTrade),
         {1: "    buy_sell: UnDefined,", 5: "    market_type: IntradayOdd,", 6: "    price_type: Market,",
          7: "    time_in_force: IOC,", 8: "    order_type: DayTrade,"}),
    ],
)
def test_accepted_arguments(changes, lines):
    text = str(order(**changes)).split("\n")
    base = str(order(price=None)).split("\n")
    assert len(text) == 11
    for i in range(11):
        assert text[i] == lines.get(i, base[i])


def test_positional_and_keyword_forms_agree():
    positional = q.Order(q.BSAction.Sell, "2330", 5, q.MarketType.Odd, q.PriceType.Limit, q.TimeInForce.FOK,
                         q.OrderType.Margin, "580.5", "ab1")
    keywords = q.Order(user_def="ab1", price="580.5", order_type=q.OrderType.Margin, time_in_force=q.TimeInForce.FOK,
                       price_type=q.PriceType.Limit, market_type=q.MarketType.Odd, quantity=5, symbol="2330",
                       buy_sell=q.BSAction.Sell)
    assert str(positional) == str(keywords)


def conversion(arg, type_name, target):
    return f"argument '{arg}': '{type_name}' object cannot be converted to '{target}'"


ARGUMENT_ERRORS = [
    # (args, kwargs, exception, exact text)
    ((), {}, TypeError,
     "Order.__new__() missing 7 required positional arguments: 'buy_sell', 'symbol', 'quantity', 'market_type', "
     "'price_type', 'time_in_force', and 'order_type'"),
    ((q.BSAction.Buy, "2881"), {}, TypeError,
     "Order.__new__() missing 5 required positional arguments: 'quantity', 'market_type', 'price_type', "
     "'time_in_force', and 'order_type'"),
    (tuple(REQUIRED.values())[:6], {}, TypeError,
     "Order.__new__() missing 1 required positional argument: 'order_type'"),
    (tuple(REQUIRED.values()) + ("66", None, None), {}, TypeError,
     "Order.__new__() takes from 7 to 9 positional arguments but 10 were given"),
    (tuple(REQUIRED.values()), {"buy_sell": q.BSAction.Sell}, TypeError,
     "Order.__new__() got multiple values for argument 'buy_sell'"),
    ((), {**REQUIRED, "lot": 1}, TypeError, "Order.__new__() got an unexpected keyword argument 'lot'"),
    ((), {**REQUIRED, "buy_sell": 1}, TypeError, conversion("buy_sell", "int", "BSAction")),
    ((), {**REQUIRED, "buy_sell": None}, TypeError, conversion("buy_sell", "NoneType", "BSAction")),
    ((), {**REQUIRED, "buy_sell": q.FutOptOrderType.New}, TypeError,
     conversion("buy_sell", "FutOptOrderType", "BSAction")),
    ((), {**REQUIRED, "market_type": q.ConditionMarketType.Common}, TypeError,
     conversion("market_type", "ConditionMarketType", "MarketType")),
    ((), {**REQUIRED, "price_type": q.MarketType.Common}, TypeError,
     conversion("price_type", "MarketType", "PriceType")),
    ((), {**REQUIRED, "time_in_force": "ROD"}, TypeError, conversion("time_in_force", "str", "TimeInForce")),
    ((), {**REQUIRED, "order_type": q.OrderType}, TypeError, conversion("order_type", "type", "OrderType")),
    ((), {**REQUIRED, "symbol": 2881}, TypeError, conversion("symbol", "int", "PyString")),
    ((), {**REQUIRED, "symbol": None}, TypeError, conversion("symbol", "NoneType", "PyString")),
    ((), {**REQUIRED, "price": 66}, TypeError, conversion("price", "int", "PyString")),
    ((), {**REQUIRED, "user_def": b"ab"}, TypeError, conversion("user_def", "bytes", "PyString")),
    ((), {**REQUIRED, "quantity": 1.5}, TypeError,
     "argument 'quantity': 'float' object cannot be interpreted as an integer"),
    ((), {**REQUIRED, "quantity": "1000"}, TypeError,
     "argument 'quantity': 'str' object cannot be interpreted as an integer"),
    ((), {**REQUIRED, "quantity": None}, TypeError,
     "argument 'quantity': 'NoneType' object cannot be interpreted as an integer"),
    # Out of range is the interpreter's OverflowError, without the argument prefix.
    ((), {**REQUIRED, "quantity": 2**63}, OverflowError, None),
    ((), {**REQUIRED, "quantity": -(2**63) - 1}, OverflowError, None),
    ((), {**REQUIRED, "symbol": "\ud800"}, UnicodeEncodeError, None),
]


@pytest.mark.parametrize("args, kwargs, exc, text", ARGUMENT_ERRORS)
def test_argument_errors(args, kwargs, exc, text):
    with pytest.raises(exc) as info:
        q.Order(*args, **kwargs)
    assert type(info.value) is exc
    if text is not None:
        assert str(info.value) == text
    else:
        assert not str(info.value).startswith("argument ")


def test_first_failing_argument_decides():
    with pytest.raises(TypeError, match="^argument 'buy_sell'"):
        q.Order(1, 2, "x", None, None, None, None)
    with pytest.raises(TypeError, match="^argument 'market_type'"):
        q.Order(q.BSAction.Buy, "1", 1, None, None, None, None)


def test_borrow_is_released_after_a_failed_conversion():
    side = q.BSAction.Buy
    with pytest.raises(TypeError):
        q.Order(side, 5, 1, q.MarketType.Common, q.PriceType.Limit, q.TimeInForce.ROD, q.OrderType.Stock)
    assert str(order(buy_sell=side)).startswith("Order {\n    buy_sell: Buy,")


@pytest.mark.parametrize(
    "market, sess",
    [("IntradayOdd", 'Some("0")'), ("Odd", 'Some("1")'), ("Common", "None"), ("EmgOdd", "None")],
)
def test_conversion_into_the_core_order(market, sess):
    kit = pytest.importorskip("_vorel_stock_testkit")
    o = kit.Order(kit.BSAction.Sell, "2881", 5, getattr(kit.MarketType, market), kit.PriceType.Limit,
                  kit.TimeInForce.ROD, kit.OrderType.Stock, "66.5", "ab-c")
    assert kit.core_order(o) == (
        f"Order {{ oxtp: NewOrder, market_type: {market}, sess: {sess}, date: None, buy_sell: Sell, "
        'stock_no: "2881", price_type: Limit, price: Some("66.5"), quantity: 5, time_in_force: ROD, '
        'order_type: Stock, user_def: Some("ab-c") }'
    )
    # The Python object is left as it was.
    assert 'user_def: "ab-c",' in str(o)


def test_core_conversion_refuses_objects_of_other_modules():
    kit = pytest.importorskip("_vorel_stock_testkit")
    # Each module has its own type objects; an Order of the real module is no Order of the test kit.
    with pytest.raises(TypeError, match="^argument 'order': 'Order' object cannot be converted to 'Order'$"):
        kit.core_order(order())
