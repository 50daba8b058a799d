"""Condition, time-sliced and trailing orders of a futures/options account end to end against the fake
gateway: the placements in their futures/options form (signed, futures/options header, the night line of
the order's market), the look-ups and the cancel with their market, and the checks that stop a call
before anything is sent."""
import threading

import pytest

import _vorel_qon as m
from fake_gateway import condition as gc
from stock_session import PID, user  # noqa: F401  (fixtures)
from test_condition_orders import LABELS, CondSession, day
from log_reading import read_logged

E = m


def night_line(market):
    return {"FutureNight": "31", "OptionNight": "32"}.get(str(market).split(".")[-1])


def cond(symbol="TXFA4", value="20000", trigger=E.TriggerContent.MatchedPrice):
    return m.Condition(E.TradingType.Reference, symbol, trigger, value, E.Operator.GreaterThanOrEqual)


def order(lot=1, market=E.FutOptConditionMarketType.Future, symbol="TXFA4"):
    return m.FutOptConditionOrder(E.BSAction.Buy, symbol, market, E.FutOptConditionPriceType.Limit, E.TimeInForce.ROD,
                                  E.FutOptConditionOrderType.New, lot, "20000")


def tp_wrapper():
    tp = m.FutOptTPSLOrder("20100", E.TimeInForce.ROD, E.FutOptConditionPriceType.Limit,
                           E.FutOptConditionOrderType.Close, "20100")
    return m.FutOptTPSLWrapper(E.StopSign.Full, tp=tp)


def split():
    return m.SplitDescription(E.TimeSliceOrderType.Type1, 30, 1, "090000", 5)


def trail(lot=1, price="20000"):
    return m.FutOptTrailOrder("TXFA4", price, E.Direction.Up, 5, E.BSAction.Sell, lot,
                              E.FutOptConditionPriceType.MatchedPrice, 0, E.TimeInForce.ROD,
                              E.FutOptConditionOrderType.New)


@pytest.fixture
def session(gateway, user):
    s = CondSession(gateway, user)
    yield s
    s.sdk.logout()


def placements(f, a, end=None):
    end = end or day(30)
    return {
        "single_condition": lambda: f.single_condition(a, day(), end, E.StopSign.Full, cond(), order()),
        "multi_condition": lambda: f.multi_condition(a, day(), end, E.StopSign.Full, [cond()], order(), tp_wrapper()),
        "time_slice_order": lambda: f.time_slice_order(a, day(), end, E.StopSign.Full, split(), order()),
        "trail_profit": lambda: f.trail_profit(a, day(), end, E.StopSign.Full, trail()),
    }


def look_ups(f, a):
    return {
        "get_condition_order": lambda: f.get_condition_order(a),
        "get_condition_history": lambda: f.get_condition_history(a, day(-5), day()),
        "get_condition_order_by_id": lambda: f.get_condition_order_by_id(a, "c0001"),
        "get_time_slice_order": lambda: f.get_time_slice_order(a, "b1"),
        "get_trail_order": lambda: f.get_trail_order(a),
        "get_trail_history": lambda: f.get_trail_history(a, day(-5), day()),
        "cancel_condition_orders": lambda: f.cancel_condition_orders(a, "c0001"),
    }


def members(s):
    _, body = s.sent()[-1]
    return body["domn"], body.get("lino")


def test_condition_order_with_take_profit_is_placed_found_and_cancelled(session, capfd):
    f, a = session.sdk.futopt, session.futopt_account
    night = order(market=E.FutOptConditionMarketType.FutureNight)
    placed = f.single_condition(a, day(fmt="%Y%m%d"), day(90), E.StopSign.Full, cond(), night, tp_wrapper())
    assert placed.is_success, placed.message
    assert type(placed.data).__name__ == "ConditionOrderResult" and placed.data.guid == "c0001"
    assert session.desk.signatures == [True]
    webapi, body, text = session.last()
    assert members(session) == ("2", "31")
    assert webapi == "Subscribe2" and text.startswith('{"sO_C":') and list(body) == ["sO_C", "sO_P"]
    parent, child = body["sO_P"], body["sO_C"]
    assert (parent["stDate"], parent["endDate"], parent["orderKindNo"]) == (day(), day(90), "2301")
    assert (child["orderLevel"], child["orderKindNo"]) == ("1", "2301")
    assert parent["si1"]["acno"] == "7654321" and parent["subscribeUser"] == PID
    assert child["si1"]["openOffsetKind"] == "1" and child["si1"]["offsetType"] == "2"
    assert "[place_contract_order]: " in read_logged(capfd).out
    # A list of one condition without a child sends the single form; a day order has no night line.
    assert f.multi_condition(a, day(), day(1), E.StopSign.Full, [cond()], order()).is_success
    single = session.last()
    assert (single[0], members(session)) == ("Subscribe", ("2", None))
    f.single_condition(a, day(), day(1), E.StopSign.Full, cond(), order(), None)
    assert session.last()[2] == single[2]

    # The night order is found under its own market only; a market left out is the day futures.
    by_id = f.get_condition_order_by_id(a, "c0001", E.FutOptConditionMarketType.FutureNight)
    assert by_id.is_success and [type(r).__name__ for r in by_id.data] == ["ConditionDetail"]
    assert [r.guid for r in by_id.data] == ["c0001"] and members(session) == ("2", "31")
    assert f.get_condition_order_by_id(a, "c0001").data == []
    assert [r.guid for r in f.get_condition_order(a).data] == ["c0002", "c0003"]
    assert members(session) == ("2", None)
    cancelled = f.cancel_condition_orders(a, "c0001", E.FutOptConditionMarketType.FutureNight)
    assert (cancelled.is_success, cancelled.data) == (True, "刪單成功")
    webapi, body, _ = session.last()
    assert (webapi, body, members(session)) == (
        "CancelSubScribe", {"cancelCH": "32802", "cancelUser": PID, "guid": "c0001"}, ("2", "31"))
    refused = f.cancel_condition_orders(a, "c0001", E.FutOptConditionMarketType.FutureNight)
    assert (refused.is_success, refused.message, refused.data) == (False, "查無此單", None)
    assert session.desk.signatures == [True] * 5
    assert "[cancel_condition_order]: " in read_logged(capfd).out


def test_a_child_with_both_exits_and_its_own_end_date(session):
    f, a = session.sdk.futopt, session.futopt_account
    # The take profit takes the first slot, the stop loss the second; the end date is the child's own.
    sl = m.FutOptTPSLOrder("19900", E.TimeInForce.IOC, E.FutOptConditionPriceType.Market,
                           E.FutOptConditionOrderType.Close, None, E.TriggerContent.BidPrice)
    both = m.FutOptTPSLWrapper(E.StopSign.Partial, day(5, "%Y%m%d"), tp_wrapper().tp, sl)
    assert f.single_condition(a, day(), day(90), E.StopSign.Full, cond(), order(), both).is_success
    webapi, body, _ = session.last()
    child = body["sO_C"]
    assert (webapi, body["sO_P"]["endDate"], child["orderLevel"]) == ("Subscribe2", day(90), "1")
    assert (child["endDate"], child["stopSign"], child["sc1"], child["sc2"]) == (
        day(5), "P", "F,FITXA4,MP,2010000,1", "F,FITXA4,BP,1990000,2")
    assert (child["si1"]["price"], child["si2"]["price"], child["si2"]["priceMark"]) == (2010000, 0, "1")
    assert child["si1"]["buySell"] == child["si2"]["buySell"] == "S"


@pytest.mark.parametrize("market,kind", [(E.FutOptConditionMarketType.Future, "2303"),
                                         (E.FutOptConditionMarketType.OptionNight, "3303")])
def test_time_sliced_order_keeps_its_lots(session, capfd, market, kind):
    f, a = session.sdk.futopt, session.futopt_account
    result = f.time_slice_order(a, day(-3, "%Y%m%d"), day(180), E.StopSign.Full, split(), order(5, market))
    assert (result.is_success, result.data.guid) == (True, "c0001"), result.message
    webapi, body, text = session.last()
    assert webapi == "SplitSmartOrder" and text.startswith('{"pso":{"Description":{')
    assert members(session) == ("2", night_line(market))
    assert body["pso"]["Description"] == {"endTime": None, "interval": 30, "method": "41", "singleQuantity": 1,
                                          "startTime": "090000", "totalQuantity": 5}
    po = body["pso"]["po"]
    assert (po["stDate"], po["endDate"], po["orderKindNo"]) == (day(-3), day(180), kind)
    assert session.desk.signatures == [True]
    assert "[condition_single]: " in read_logged(capfd).out
    too_late = f.time_slice_order(a, day(), day(181), E.StopSign.Full, split(), order(5, market))
    assert too_late.message == "Time Slice Order condition orders only support 180-day validity period."


def test_trailing_order_and_its_look_ups(session, capfd):
    f, a = session.sdk.futopt, session.futopt_account
    result = f.trail_profit(a, day(), day(90), E.StopSign.Full, trail())
    assert (result.is_success, result.data.guid) == (True, "c0001"), result.message
    webapi, body, _ = session.last()
    assert (webapi, members(session)) == ("Subscribe", ("2", None))
    assert (body["orderKindNo"], body["orderLevel"], body["stDate"]) == ("2305", "0", day())
    assert session.desk.signatures == [True]
    rows = f.get_trail_order(a)
    assert [r.guid for r in rows.data] == ["c0001"]
    assert session.last()[1] == {"acno": "7654321", "marketType": "F", "orderKindNo": "2305", "telno": "0",
                                 "unit": "6460"}
    assert f.get_trail_history(a, "20240501", "2024/06/01", E.FutOptConditionMarketType.OptionNight).data == []
    assert session.last()[1] == {"acno": "7654321", "endDate": "2024/06/01", "marketType": "P",
                                 "stDate": "2024/05/01", "telno": "0", "unit": "6460"}
    assert members(session) == ("2", "32")
    out = read_logged(capfd).out
    assert all(label in out for label in ("[trail_profit_order]: ", "[query_trail_order]: ",
                                          "[query_trail_order_history]: "))


def test_look_ups_name_their_market_and_a_missing_one_is_the_day_futures(session):
    f, a = session.sdk.futopt, session.futopt_account
    codes = [(None, "F"), (E.FutOptConditionMarketType.Future, "F"), (E.FutOptConditionMarketType.Option, "O"),
             (E.FutOptConditionMarketType.FutureNight, "G"), (E.FutOptConditionMarketType.OptionNight, "P")]
    for market, code in codes:
        assert f.get_condition_order(a, market).is_success
        _, body, text = session.last()
        assert text == ('{"acno":"7654321","marketType":"%s","orderBy":"","orderKindNo":"0","telno":"0",'
                        '"unit":"6460"}' % code)
        assert members(session) == ("2", night_line(market))
    calls = [(lambda mk: f.get_condition_history(a, "20240501", "20240502", mk)),
             (lambda mk: f.get_time_slice_order(a, "b1", mk)),
             (lambda mk: f.get_condition_order_by_id(a, "g", mk)),
             (lambda mk: f.get_trail_order(a, mk))]
    for call in calls:
        call(None)
        sent = session.last()
        call(E.FutOptConditionMarketType.Future)
        assert session.last() == sent and members(session) == ("2", None)
    # Without a status the first of each list is asked for.
    f.get_condition_order(a, condition_status=E.ConditionStatus.Type1)
    assert session.last()[0] == "QCT01"
    f.get_condition_history(a, "20240501", "20240502", history_type=E.HistoryStatus.Type1)
    assert session.last()[0] == "QCH01"
    f.get_condition_history(a, "20240501", "20240502", None, E.HistoryStatus.Type6)
    assert session.last()[0] == "QCH06"
    # The look-ups by identifier keep the rows of the account only.
    rows = [gc.detail_row("g1", account="7654321"), gc.detail_row("g2"), gc.detail_row("g3", account="7654321")]
    session.gateway.on(gc.CONDITION_GET, lambda call: gc.details(rows))
    assert [r.guid for r in f.get_time_slice_order(a, "b").data] == ["g1", "g3"]
    assert [r.guid for r in f.get_condition_order_by_id(a, "g").data] == ["g1", "g3"]
    assert [r.guid for r in f.get_condition_order(a).data] == ["g1", "g2", "g3"]


def test_an_order_without_a_lot_needs_one(session, capfd):
    f, a = session.sdk.futopt, session.futopt_account
    read_logged(capfd)
    no_lot = order(lot=None)
    for call in (lambda: f.single_condition(a, day(), day(1), E.StopSign.Full, cond(), no_lot),
                 lambda: f.multi_condition(a, day(), day(1), E.StopSign.Full, [cond()], no_lot, tp_wrapper()),
                 lambda: f.time_slice_order(a, day(), day(1), E.StopSign.Full, split(), no_lot)):
        result = call()
        assert (result.is_success, result.message, result.data) == (False, "need lot value", None)
    assert session.sent() == []
    assert not [line for line in read_logged(capfd).out.splitlines() if any(label in line for label in LABELS)]


def test_every_check_fails_before_anything_is_sent(gateway, user, capfd):
    s = CondSession(gateway, user)
    f = s.sdk.futopt
    read_logged(capfd)
    # A stock account: the placements look at the account's kind, the look-ups at the market's.
    for name, call in {**placements(f, s.stock_account), **look_ups(f, s.stock_account)}.items():
        assert call().message == "帳號類別錯誤", name
    # Logged out: the placements look at the login, the look-ups find no such account in the session.
    stranger = s.futopt_account
    s.sdk.logout()
    for name, call in placements(f, stranger).items():
        assert call().message == "Not Login Error", name
    for name, call in look_ups(f, stranger).items():
        assert call().message == "帳號類別錯誤", name
    # Checks of the order and its parts come before the dates and the network.
    s = CondSession(gateway, user)
    f, a = s.sdk.futopt, s.futopt_account
    read_logged(capfd)
    night_time = m.Condition(E.TradingType.Scheduled, "TIME", E.TriggerContent.Time, "090000",
                             E.Operator.GreaterThanOrEqual)
    refusals = [
        (lambda: f.time_slice_order(a, "2024-05-01", day(1), E.StopSign.Full, split(), order(lot=0)),
         "Quantity must >= 1, input is 0"),
        (lambda: f.trail_profit(a, "2024-05-01", day(1), E.StopSign.Full, trail(price="20,000")),
         "Price should be numbers with up to 2 decimal places, input is 20,000"),
        (lambda: f.single_condition(a, day(), day(91), E.StopSign.Full, cond(), order()),
         "Conditional orders only support 90-day validity period."),
        (lambda: f.trail_profit(a, day(), day(-1), E.StopSign.Full, trail()),
         "Conditional orders only support 90-day validity period."),
        (lambda: f.single_condition(a, "2024-05-01", day(1), E.StopSign.Full, cond(), order()), "日期格式錯誤"),
        (lambda: f.multi_condition(a, day(), day(1), E.StopSign.Full, [cond(), cond("MXFA4")], order()),
         "多條件的 symbol 要相同"),
        (lambda: f.single_condition(a, day(), day(1), E.StopSign.Full, night_time,
                                    order(market=E.FutOptConditionMarketType.OptionNight)),
         "Time Condition Not Support FutureNight or OptionNight"),
        (lambda: f.single_condition(a, day(), day(1), E.StopSign.Full, cond(), order(), m.FutOptTPSLWrapper(
            E.StopSign.Full)), "TP / SL 物件不得皆為空值，請檢查輸入參數"),
        (lambda: f.single_condition(a, day(), day(1), E.StopSign.Full, cond("TX,F"), order()),
         "Parameter symbol error, please check document"),
    ]
    for call, message in refusals:
        result = call()
        assert (result.is_success, result.message, result.data) == (False, message, None)
    s.sdk.logout()
    # An API key without futures/options trading.
    limited = CondSession(gateway, user, permissions=["StockTrading"])
    f = limited.sdk.futopt
    read_logged(capfd)
    for name, call in {**placements(f, limited.futopt_account), **look_ups(f, limited.futopt_account)}.items():
        assert call().message == "此 API KEY 未授權該功能", name
    limited.sdk.logout()
    assert s.sent() == [] and limited.sent() == []
    out = read_logged(capfd).out
    assert not [line for line in out.splitlines() if any(label in line for label in LABELS)]


def test_arguments_are_converted_before_anything_is_sent(session):
    f, a = session.sdk.futopt, session.futopt_account
    with pytest.raises(TypeError, match="conditions"):
        f.multi_condition(a, day(), day(1), E.StopSign.Full, "TXFA4", order())
    with pytest.raises(TypeError, match="order"):
        f.single_condition(a, day(), day(1), E.StopSign.Full, cond(), m.ConditionOrder(
            E.BSAction.Buy, "2330", E.ConditionMarketType.Common, E.ConditionPriceType.Limit, E.TimeInForce.ROD,
            E.ConditionOrderType.Stock, 1000, "580"))
    with pytest.raises(TypeError, match="market_type"):
        f.get_condition_order(a, E.ConditionMarketType.Common)
    with pytest.raises(TypeError, match="trail_order"):
        f.trail_profit(a, day(), day(1), E.StopSign.Full, m.TrailOrder(
            "2330", "580", E.Direction.Up, 5, E.BSAction.Sell, 1000, E.ConditionPriceType.MatchedPrice, 0,
            E.TimeInForce.ROD, E.ConditionOrderType.Stock))
    assert session.sent() == []
    assert f.single_condition.__text_signature__ == \
        "($self, account, start_date, end_date, stop_sign, condition, order, child_info=None)"
    assert f.get_condition_history.__text_signature__ == \
        "($self, account, start_date, end_date, market_type=None, history_type=None)"
    assert f.get_condition_history.__doc__ is None


def test_a_stalled_placement_holds_up_no_other_call(session):
    f, a = session.sdk.futopt, session.futopt_account
    stalled = []
    session.gateway.on(gc.CONDITION_SET, lambda call: stalled.append(call))  # no reply yet
    results = {}
    waiter = threading.Thread(target=lambda: results.update(placed=f.single_condition(
        a, day(), day(1), E.StopSign.Full, cond(), order())))
    waiter.start()
    session.gateway.wait_for_call(gc.CONDITION_SET)
    # The waiting thread holds neither the interpreter lock nor the session: this runs meanwhile.
    assert f.get_condition_order(a).is_success
    session.gateway.reply(stalled[0], gc.placed("f1"))
    waiter.join(10)
    assert results["placed"].data.guid == "f1"


def futopt_trail(price_type=E.FutOptConditionPriceType.MatchedPrice, buy_sell=E.BSAction.Sell,
                 tif=E.TimeInForce.ROD, tick_num=5, symbol="TXFA4", price="20000"):
    return m.FutOptTrailOrder(symbol, price, E.Direction.Up, tick_num, buy_sell, 1, price_type, 0, tif,
                              E.FutOptConditionOrderType.New)


def side(buy_sell, market=E.FutOptConditionMarketType.Future):
    return m.FutOptConditionOrder(buy_sell, "TXFA4", market, E.FutOptConditionPriceType.Limit, E.TimeInForce.ROD,
                                  E.FutOptConditionOrderType.New, 1, "20000")


UNSUPPORTED = "No UnSupported or UnDefined type"


def test_builder_refusals_send_nothing(session, capfd):
    f, a = session.sdk.futopt, session.futopt_account
    read_logged(capfd)

    def plain(child=None, o=None):
        return lambda: f.single_condition(a, day(), day(9), E.StopSign.Full, cond(), o or order(), child)

    def trailing(t):
        return lambda: f.trail_profit(a, day(), day(9), E.StopSign.Full, t)

    exit_ = m.FutOptTPSLOrder("20100", E.TimeInForce.IOC, E.FutOptConditionPriceType.Limit,
                              E.FutOptConditionOrderType.Close, "20100")
    unsupported_exit = m.FutOptTPSLOrder("20100", E.TimeInForce.UnSupported, E.FutOptConditionPriceType.Limit,
                                         E.FutOptConditionOrderType.Close, "20100")
    refusals = [
        # the take-profit/stop-loss child: its checks, its end date, its exits
        (plain(m.FutOptTPSLWrapper(E.StopSign.Full, sl=m.FutOptTPSLOrder(
            "1", E.TimeInForce.ROD, E.FutOptConditionPriceType.Limit, E.FutOptConditionOrderType.Close))),
         "PriceType 是 Limit 的時候, price 要有值"),
        (plain(m.FutOptTPSLWrapper(E.StopSign.Full, tp=m.FutOptTPSLOrder(
            "1", E.TimeInForce.ROD, E.FutOptConditionPriceType.Market, E.FutOptConditionOrderType.Close, None,
            E.TriggerContent.TotalQuantity))), "TPSLOrder TriggerContent Only Support  BidPirce , AskPrice, MatchPrice"),
        (plain(m.FutOptTPSLWrapper(E.StopSign.Full, "2026-01-05", exit_)), "日期格式錯誤"),
        (plain(m.FutOptTPSLWrapper(E.StopSign.Full, tp=exit_, sl=unsupported_exit)), UNSUPPORTED),
        # a side the order checks let through has no content
        (plain(o=side(E.BSAction.UnDefined)), UNSUPPORTED),
        (lambda: f.time_slice_order(a, day(), day(9), E.StopSign.Full, split(), side(E.BSAction.UnSupported)),
         UNSUPPORTED),
        # the trailing order's own checks, then its trail string
        (trailing(futopt_trail(E.FutOptConditionPriceType.Market)), "ConditionPriceType 錯誤"),
        (trailing(futopt_trail(E.FutOptConditionPriceType.LimitUp)), "ConditionPriceType 錯誤"),
        (trailing(futopt_trail(E.FutOptConditionPriceType.LimitDown)), "ConditionPriceType 錯誤"),
        (trailing(futopt_trail(price="2x", price_type=E.FutOptConditionPriceType.Market)),
         "Price should be numbers with up to 2 decimal places, input is 2x"),
        (trailing(futopt_trail(buy_sell=E.BSAction.UnDefined)), UNSUPPORTED),
        (trailing(futopt_trail(tif=E.TimeInForce.UnSupported)), UNSUPPORTED),
        (trailing(futopt_trail(tick_num=2 ** 31 - 1)), "Parameter tick_num error, please check document"),
        (trailing(futopt_trail(symbol="TXF?A4")), "Parameter symbol error, please check document"),
        (lambda: f.trail_profit(a, "2024-05-01", day(9), E.StopSign.Full, futopt_trail()), "日期格式錯誤"),
        (lambda: f.trail_profit(a, day(), "2024/05/01x", E.StopSign.Full, futopt_trail()), "日期格式錯誤"),
    ]
    for i, (call, message) in enumerate(refusals):
        result = call()
        assert (result.is_success, result.message, result.data) == (False, message, None), i
    assert session.sent() == []
    out = read_logged(capfd).out
    assert not [line for line in out.splitlines() if any(label in line for label in LABELS)]
