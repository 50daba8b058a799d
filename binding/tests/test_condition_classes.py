import pytest

import _vorel_qon as m

E = m
TPSL = m.TPSLOrder("10.5", E.TimeInForce.ROD, E.ConditionPriceType.Limit, E.ConditionOrderType.Stock)
FUTOPT_SL = m.FutOptTPSLOrder("9", E.TimeInForce.ROD, E.FutOptConditionPriceType.Market,
                              E.FutOptConditionOrderType.Close)

# class, positional arguments, expected attributes (in field order), expected str
CASES = [
    (m.Condition,
     (E.TradingType.Reference, "2330", E.TriggerContent.MatchedPrice, "10.5", E.Operator.GreaterThan),
     {"market_type": E.TradingType.Reference, "symbol": "2330", "trigger": E.TriggerContent.MatchedPrice,
      "trigger_value": "10.5", "comparison": E.Operator.GreaterThan},
     'Condition {\n    market_type: Reference,\n    symbol: "2330",\n    trigger: MatchedPrice,\n'
     '    trigger_value: "10.5",\n    comparison: GreaterThan,\n}'),
    (m.ConditionOrder,
     (E.BSAction.Buy, "2330", E.ConditionMarketType.Odd, E.ConditionPriceType.Limit, E.TimeInForce.IOC,
      E.ConditionOrderType.Margin, 500, "66.5"),
     {"buy_sell": E.BSAction.Buy, "symbol": "2330", "price": "66.5", "quantity": 500,
      "market_type": E.ConditionMarketType.Odd, "price_type": E.ConditionPriceType.Limit,
      "time_in_force": E.TimeInForce.IOC, "order_type": E.ConditionOrderType.Margin},
     'ConditionOrder {\n    buy_sell: Buy,\n    symbol: "2330",\n    price: Some(\n        "66.5",\n    ),\n'
     '    quantity: 500,\n    market_type: Odd,\n    price_type: Limit,\n    time_in_force: IOC,\n'
     '    order_type: Margin,\n}'),
    (m.FutOptConditionOrder,
     (E.BSAction.Sell, "TXFA4", E.FutOptConditionMarketType.FutureNight, E.FutOptConditionPriceType.Market,
      E.TimeInForce.ROD, E.FutOptConditionOrderType.Close),
     {"market_type": E.FutOptConditionMarketType.FutureNight, "buy_sell": E.BSAction.Sell, "symbol": "TXFA4",
      "price_type": E.FutOptConditionPriceType.Market, "price": None, "lot": None,
      "time_in_force": E.TimeInForce.ROD, "order_type": E.FutOptConditionOrderType.Close},
     'FutOptConditionOrder {\n    market_type: FutureNight,\n    buy_sell: Sell,\n    symbol: "TXFA4",\n'
     '    price_type: Market,\n    price: None,\n    lot: None,\n    time_in_force: ROD,\n    order_type: Close,\n}'),
    (m.SplitDescription, (E.TimeSliceOrderType.Type1, 30, 1000, "S", 5000),
     {"method": E.TimeSliceOrderType.Type1, "interval": 30, "single_quantity": 1000, "total_quantity": 5000,
      "start_time": "S", "end_time": None},
     'SplitDescription {\n    method: Type1,\n    interval: 30,\n    single_quantity: 1000,\n'
     '    total_quantity: Some(\n        5000,\n    ),\n    start_time: "S",\n    end_time: None,\n}'),
    (m.ConditionDayTrade, ("1300", True, E.ConditionPriceType.Market),
     {"day_trade_end_time": "1300", "auto_cancel": True, "price": None,
      "price_type": E.ConditionPriceType.Market},
     'ConditionDayTrade {\n    day_trade_end_time: "1300",\n    auto_cancel: true,\n    price: None,\n'
     '    price_type: Market,\n}'),
    (m.FutOptTPSLOrder,
     ("T", E.TimeInForce.FOK, E.FutOptConditionPriceType.RangeMarket, E.FutOptConditionOrderType.New, "1",
      E.TriggerContent.BidPrice),
     {"time_in_force": E.TimeInForce.FOK, "price_type": E.FutOptConditionPriceType.RangeMarket,
      "order_type": E.FutOptConditionOrderType.New, "target_price": "T", "price": "1",
      "trigger": E.TriggerContent.BidPrice},
     'FutOptTPSLOrder {\n    time_in_force: FOK,\n    price_type: RangeMarket,\n    order_type: New,\n'
     '    target_price: "T",\n    price: "1",\n    trigger: BidPrice,\n}'),
    (m.TPSLOrder,
     ("T", E.TimeInForce.IOC, E.ConditionPriceType.BidPrice, E.ConditionOrderType.Short, "9.5",
      E.TriggerContent.AskPrice),
     {"time_in_force": E.TimeInForce.IOC, "price_type": E.ConditionPriceType.BidPrice,
      "order_type": E.ConditionOrderType.Short, "target_price": "T", "price": "9.5",
      "trigger": E.TriggerContent.AskPrice},
     'TPSLOrder {\n    time_in_force: IOC,\n    price_type: BidPrice,\n    order_type: Short,\n'
     '    target_price: "T",\n    price: "9.5",\n    trigger: AskPrice,\n}'),
    (m.FutOptTPSLWrapper, (E.StopSign.UntilEnd, "20260102", None, FUTOPT_SL, False),
     {"stop_sign": E.StopSign.UntilEnd, "tp": None, "sl": FUTOPT_SL, "end_date": "20260102", "intraday": False},
     'FutOptTPSLWrapper {\n    stop_sign: UntilEnd,\n    tp: None,\n    sl: FutOptTPSLOrder { time_in_force: ROD, '
     'price_type: Market, order_type: Close, target_price: "9", price: None, trigger: None },\n'
     '    end_date: "20260102",\n    intraday: False,\n}'),
    (m.TPSLWrapper, (E.StopSign.Full, None, TPSL, None, True),
     {"stop_sign": E.StopSign.Full, "tp": TPSL, "sl": None, "end_date": None, "intraday": True},
     'TPSLWrapper {\n    stop_sign: Full,\n    tp: TPSLOrder { time_in_force: ROD, price_type: Limit, '
     'order_type: Stock, target_price: "10.5", price: None, trigger: None },\n    sl: None,\n'
     '    end_date: None,\n    intraday: True,\n}'),
    (m.TrailOrder,
     ("1234", "580.5", E.Direction.Up, 5, E.BSAction.Buy, 2000, E.ConditionPriceType.Limit, 0,
      E.TimeInForce.ROD, E.ConditionOrderType.Stock),
     {"symbol": "1234", "price": "580.5", "direction": E.Direction.Up, "percentage": 5,
      "buy_sell": E.BSAction.Buy, "quantity": 2000, "price_type": E.ConditionPriceType.Limit, "diff": 0,
      "time_in_force": E.TimeInForce.ROD, "order_type": E.ConditionOrderType.Stock},
     'TrailOrder {\n    symbol: "1234",\n    price: "580.5",\n    direction: Up,\n    percentage: 5,\n'
     '    buy_sell: Buy,\n    quantity: 2000,\n    price_type: Limit,\n    diff: 0,\n    time_in_force: ROD,\n'
     '    order_type: Stock,\n}'),
    (m.FutOptTrailOrder,
     ("TXFA4", "17000", E.Direction.Down, 20, E.BSAction.Sell, 1, E.FutOptConditionPriceType.Limit, -1,
      E.TimeInForce.IOC, E.FutOptConditionOrderType.Close),
     {"symbol": "TXFA4", "price": "17000", "direction": E.Direction.Down, "tick_num": 20,
      "buy_sell": E.BSAction.Sell, "lot": 1, "price_type": E.FutOptConditionPriceType.Limit, "diff": -1,
      "time_in_force": E.TimeInForce.IOC, "order_type": E.FutOptConditionOrderType.Close},
     None),
]


def same(got, want):
    if isinstance(want, (m.TPSLOrder, m.FutOptTPSLOrder)):
        return type(got) is type(want) and got is not want and str(got) == str(want)
    return type(got) is type(want) and got == want


@pytest.mark.parametrize("cls,args,attrs,text", CASES, ids=lambda v: getattr(v, "__name__", ""))
def test_input_classes_construct_read_and_print(cls, args, attrs, text):
    obj = cls(*args)
    names = cls.__text_signature__.strip("()").replace("=None", "").split(", ")
    by_keyword = cls(**dict(zip(names, args)))
    for name, want in attrs.items():
        assert same(getattr(obj, name), want), name
        assert same(getattr(by_keyword, name), want), name
        with pytest.raises(AttributeError):
            setattr(obj, name, getattr(obj, name))
    assert [d for d in vars(cls) if d in attrs] == list(attrs)  # attributes in field order
    assert str(obj) == repr(obj)
    if text is not None:
        assert str(obj) == text
    with pytest.raises(TypeError, match="missing"):
        cls()


def test_nested_exits_are_copies_and_docstrings():
    w = m.FutOptTPSLWrapper(E.StopSign.Partial, "2026/01/02", sl=m.FutOptTPSLOrder(
        "9", E.TimeInForce.ROD, E.FutOptConditionPriceType.Market, E.FutOptConditionOrderType.Close))
    assert w.sl is not w.sl and w.tp is None and w.end_date == "2026/01/02" and w.intraday is None
    assert m.TPSLOrder.time_in_force.__doc__ == "ROD/FOK/IOC"
    assert m.FutOptConditionOrder.lot.__doc__ == "股/口數"
    assert m.TrailOrder.symbol.__doc__ == "交易類別"
    assert m.Condition.symbol.__doc__ in ("", None)


@pytest.mark.parametrize("call,error", [
    (lambda: m.Condition(E.TradingType.Index, "x", E.Operator.LessThan, "1", E.Operator.LessThan), TypeError),
    (lambda: m.ConditionOrder(E.BSAction.Buy, 2330, E.ConditionMarketType.Odd, E.ConditionPriceType.Limit,
                              E.TimeInForce.IOC, E.ConditionOrderType.Stock, 1), TypeError),
    (lambda: m.ConditionOrder(E.BSAction.Buy, "2330", E.ConditionMarketType.Odd, E.ConditionPriceType.Limit,
                              E.TimeInForce.IOC, E.ConditionOrderType.Stock, 2 ** 63), OverflowError),
    (lambda: m.SplitDescription(E.TimeSliceOrderType.Type1, 2 ** 31, 1, "S"), OverflowError),
    (lambda: m.SplitDescription(E.TimeSliceOrderType.Type1, 1.5, 1, "S"), TypeError),
    (lambda: m.ConditionDayTrade("1300", 1, E.ConditionPriceType.Market), TypeError),
    (lambda: m.TPSLWrapper(E.StopSign.Full, tp=m.FutOptTPSLOrder(
        "1", E.TimeInForce.ROD, E.FutOptConditionPriceType.Limit, E.FutOptConditionOrderType.New)), TypeError),
    (lambda: m.TPSLWrapper(E.StopSign.Full, bogus=1), TypeError),
    (lambda: m.TrailOrder("1", "1", E.Direction.Up, 5, E.BSAction.Buy, 1, E.ConditionPriceType.Limit, 0,
                          E.TimeInForce.ROD, None), TypeError),
])
def test_constructor_refusals(call, error):
    with pytest.raises(error):
        call()


def test_result_classes_are_not_registered():
    for name in ("ConditionOrderResult", "ConditionDetail", "ParentChildRecord"):
        assert not hasattr(m, name)
