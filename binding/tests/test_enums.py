import pytest

import _vorel_qon as m

MEMBERS = {
    "BSAction": ["Buy", "Sell", "UnSupported", "UnDefined"],
    "TimeInForce": ["ROD", "FOK", "IOC", "UnSupported", "UnDefined"],
    "OrderType": ["Stock", "Margin", "Short", "SBL", "DayTrade", "UnSupported", "UnDefined"],
    "PriceType": ["Limit", "Market", "LimitUp", "LimitDown", "Reference", "UnSupported", "UnDefined"],
    "MarketType": ["Common", "Fixing", "Odd", "IntradayOdd", "Emg", "EmgOdd", "UnSupported", "UnDefined"],
    "StockType": ["Stock", "CovertBond", "EtfAndEtn"],
    "CallPut": ["Call", "Put", "UnSupported", "UnDefined"],
    "FutOptOrderType": ["New", "Close", "Auto", "FdayTrade", "UnSupported", "UnDefined"],
    "FutOptPriceType": ["Limit", "Market", "RangeMarket", "Reference", "UnSupported", "UnDefined"],
    "FutOptMarketType": ["Future", "Option", "FutureNight", "OptionNight", "UnSupported", "UnDefined"],
    "TradingType": ["Reference", "Index", "Scheduled"],
    "Operator": ["GreaterThanOrEqual", "LessThanOrEqual", "GreaterThan", "LessThan"],
    "TriggerContent": ["BidPrice", "AskPrice", "MatchedPrice", "TotalQuantity", "TotalValue", "Time"],
    "TimeSliceOrderType": [f"Type{i}" for i in range(1, 8)],
    "StopSign": ["Full", "Partial", "UntilEnd"],
    "ConditionStatus": [f"Type{i}" for i in range(1, 12)],
    "HistoryStatus": [f"Type{i}" for i in range(1, 7)],
    "Direction": ["Up", "Down"],
    "ConditionMarketType": ["Common", "Fixing", "Odd", "IntradayOdd"],
    "ConditionOrderType": ["Stock", "Margin", "Short", "DayTrade"],
    "ConditionPriceType": ["Limit", "Market", "BidPrice", "AskPrice", "MatchedPrice", "LimitUp", "LimitDown",
                           "Reference"],
    "FutOptConditionMarketType": ["Future", "Option", "FutureNight", "OptionNight"],
    "FutOptConditionOrderType": ["New", "Close"],
    "FutOptConditionPriceType": ["Limit", "Market", "BidPrice", "AskPrice", "MatchedPrice", "LimitUp",
                                 "LimitDown", "Reference", "RangeMarket"],
}


@pytest.mark.parametrize("name,members", MEMBERS.items())
def test_members_print_and_convert_by_position(name, members):
    cls = getattr(m, name)
    public = [a for a in vars(cls) if not a.startswith("_")]
    assert public == members
    for value, member in enumerate(members):
        obj = getattr(cls, member)
        assert type(obj) is cls
        assert repr(obj) == str(obj) == f"{name}.{member}"
        assert int(obj) == value
        assert obj == value and value == obj
        assert getattr(cls, member) is obj


def test_equality_is_by_class_and_by_integer_only():
    assert m.BSAction.Sell == True  # noqa: E712 (bool is an int)
    assert m.BSAction.Sell != 1.0
    assert m.BSAction.Buy != m.CallPut.Call
    assert m.BSAction.Buy != "Buy"
    assert m.BSAction.Buy != None  # noqa: E711
    assert m.BSAction.Buy != 2**70 and not (m.BSAction.Buy == 2**70)
    assert m.BSAction.Sell != m.BSAction.Buy

    class Indexable:
        def __index__(self):
            return 1

    assert m.BSAction.Sell == Indexable()


@pytest.mark.parametrize("op", ["<", "<=", ">", ">="])
def test_ordering_is_refused(op):
    with pytest.raises(TypeError):
        eval(f"a {op} b", {"a": m.BSAction.Buy, "b": m.BSAction.Sell})
    assert eval(f"int(a) {op} int(b)", {"a": m.BSAction.Buy, "b": m.BSAction.Sell}) == eval(f"0 {op} 1")


def test_members_are_unhashable_not_indexes_and_always_true():
    with pytest.raises(TypeError):
        hash(m.CallPut.Put)
    with pytest.raises(TypeError):
        {m.TimeInForce.ROD}
    with pytest.raises(TypeError):
        [1, 2][m.BSAction.Sell]
    assert bool(m.BSAction.Buy) is True


def test_unknown_member_is_an_attribute_error():
    with pytest.raises(AttributeError):
        m.BSAction.Hold
