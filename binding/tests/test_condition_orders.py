"""Condition orders of a stock account end to end against the fake gateway: placements (plain, with
stop exits, time-sliced, day-trade, trailing), look-ups and the cancel; their requests, signatures,
results, the checks that stop them before anything is sent, and the date windows."""
import datetime as dt
import json
import threading

import pytest

import _vorel_qon as m
from fake_gateway import condition as gc
from fake_gateway import stock as gs
from stock_session import PID, Session, user  # noqa: F401  (fixtures)
from log_reading import read_logged

E = m
TODAY = dt.date.today()  # the placements' windows count from the local date


def day(offset=0, fmt="%Y/%m/%d", base=TODAY):
    return (base + dt.timedelta(days=offset)).strftime(fmt)


def cond(symbol="2330", value="580"):
    return m.Condition(E.TradingType.Reference, symbol, E.TriggerContent.MatchedPrice, value,
                       E.Operator.GreaterThanOrEqual)


def order(quantity=1000, price="580", market=E.ConditionMarketType.Common):
    return m.ConditionOrder(E.BSAction.Buy, "2330", market, E.ConditionPriceType.Limit, E.TimeInForce.ROD,
                            E.ConditionOrderType.Stock, quantity, price)


def tp_wrapper():
    tp = m.TPSLOrder("600", E.TimeInForce.ROD, E.ConditionPriceType.Limit, E.ConditionOrderType.Stock, "600")
    return m.TPSLWrapper(E.StopSign.Full, tp=tp)


def split():
    return m.SplitDescription(E.TimeSliceOrderType.Type1, 30, 1000, "090000", 5000)


def trail():
    return m.TrailOrder("2330", "580", E.Direction.Up, 5, E.BSAction.Sell, 1000, E.ConditionPriceType.MatchedPrice,
                        0, E.TimeInForce.ROD, E.ConditionOrderType.Stock)


def day_trade():
    return m.ConditionDayTrade("130000", True, E.ConditionPriceType.Market)


class CondSession(Session):
    def __init__(self, gateway, user, permissions=None):
        super().__init__(gateway, user, permissions)
        self.desk = gc.ConditionDesk(user.cert).install(gateway)

    def sent(self, oprn=None):
        """The condition calls so far: (oprn, members without the signature)."""
        return [(c.oprn, gs.unsigned(c.body)) for c in self.gateway.calls
                if c.oprn in (gc.CONDITION_SET, gc.CONDITION_GET) and c.intf == gc.INTF
                and (oprn is None or c.oprn == oprn)]

    def last(self):
        """The last condition request: (service name, decoded body, raw body text)."""
        _, body = self.sent()[-1]
        return body["webapi"], json.loads(body["request"]), body["request"]


@pytest.fixture
def session(gateway, user):
    s = CondSession(gateway, user)
    yield s
    s.sdk.logout()


# Every placement, with valid arguments; `a` is the account, `end` the end date.
def placements(s, a, end=None):
    end = end or day(30)
    st = s.stock
    return {
        "single_condition": lambda: st.single_condition(a, day(), end, E.StopSign.Full, cond(), order()),
        "multi_condition": lambda: st.multi_condition(a, day(), end, E.StopSign.Full, [cond()], order(), tp_wrapper()),
        "single_condition_stop": lambda: st.single_condition_stop(a, day(), end, E.StopSign.Full, cond(), order(),
                                                                  [cond(value="500")]),
        "time_slice_order": lambda: st.time_slice_order(a, day(), end, E.StopSign.Full, split(), order()),
        "trail_profit": lambda: st.trail_profit(a, day(), end, E.StopSign.Full, trail()),
        "single_condition_day_trade": lambda: st.single_condition_day_trade(a, E.StopSign.Full, "133000", cond(),
                                                                            order(), day_trade()),
    }


def look_ups(s, a):
    st = s.stock
    return {
        "get_condition_order": lambda: st.get_condition_order(a),
        "get_condition_history": lambda: st.get_condition_history(a, day(-5), day()),
        "get_condition_order_by_id": lambda: st.get_condition_order_by_id(a, "c0001"),
        "get_condition_daytrade_by_id": lambda: st.get_condition_daytrade_by_id(a, "c0001"),
        "get_time_slice_order": lambda: st.get_time_slice_order(a, "b1"),
        "get_trail_order": lambda: st.get_trail_order(a),
        "get_trail_history": lambda: st.get_trail_history(a, day(-5), day()),
        "cancel_condition_orders": lambda: st.cancel_condition_orders(a, "c0001"),
    }


def test_condition_order_is_placed_signed_and_found_again(session, capfd):
    a = session.stock_account
    placed = session.stock.single_condition(a, day(fmt="%Y%m%d"), day(90), E.StopSign.Full, cond(), order())
    assert placed.is_success, placed.message
    assert type(placed.data).__name__ == "ConditionOrderResult" and placed.data.guid == "c0001"
    oprn, members = session.sent()[-1]
    assert oprn == gc.CONDITION_SET
    assert sorted(members) == ["_json", "domn", "request", "sbdm", "webapi"]
    assert (members["_json"], members["domn"], members["sbdm"], members["webapi"]) == (1, "1", "0", "Subscribe")
    assert session.desk.signatures == [True]
    webapi, body, text = session.last()
    assert (body["stDate"], body["endDate"], body["orderKindNo"], body["orderLevel"]) == (day(), day(90), "1301", "0")
    assert body["si1"]["acno"] == "1234567" and body["subscribeUser"] == PID
    assert text == json.dumps(body, separators=(",", ":"), sort_keys=True, ensure_ascii=False)
    # A list of one condition sends what the single form sends.
    session.stock.multi_condition(a, day(fmt="%Y%m%d"), day(90), E.StopSign.Full, [cond()], order())
    assert session.last()[2] == text
    # With a take-profit exit: both records, the child first.
    with_exit = session.stock.single_condition(a, day(), day(90), E.StopSign.Full, cond(), order(), tp_wrapper())
    assert with_exit.is_success and with_exit.data.guid == "c0003"
    webapi, body, text = session.last()
    assert webapi == "Subscribe2" and text.startswith('{"sO_C":') and list(body) == ["sO_C", "sO_P"]
    assert (body["sO_C"]["orderLevel"], body["sO_C"]["orderKindNo"]) == ("1", "1301")
    assert [line for line in read_logged(capfd).out.splitlines() if "[place_contract_order]: " in line][-1]

    rows = session.stock.get_condition_order_by_id(a, "c0003")
    assert rows.is_success and [r.guid for r in rows.data] == ["c0003"]
    assert [type(r).__name__ for r in rows.data] == ["ConditionDetail"]
    cancelled = session.stock.cancel_condition_orders(a, "c0003")
    assert (cancelled.is_success, cancelled.data) == (True, "刪單成功")
    webapi, body, _ = session.last()
    assert (webapi, body) == ("CancelSubScribe", {"cancelCH": "32802", "cancelUser": PID, "guid": "c0003"})
    refused = session.stock.cancel_condition_orders(a, "c0003")
    assert (refused.is_success, refused.message, refused.data) == (False, "查無此單", None)
    assert session.desk.signatures == [True] * 5


def test_look_ups_send_their_bodies_and_keep_the_rows_of_the_account(session, capfd):
    a = session.stock_account
    st = session.stock
    expected = [
        (lambda: st.get_condition_order(a), "QCT01",
         '{"acno":"1234567","marketType":"T","orderBy":"","orderKindNo":"0","telno":"0","unit":"6460"}'),
        (lambda: st.get_condition_order(a, E.ConditionStatus.Type11), "QCT11", None),
        (lambda: st.get_condition_history(a, "20240501", "2024/04/01"), "QCH01",
         '{"acno":"1234567","endDate":"2024/04/01","marketType":"T","orderBy":"","stDate":"2024/05/01",'
         '"telno":"0","unit":"6460"}'),
        (lambda: st.get_condition_history(a, "2024/05/01", "2024/05/02", E.HistoryStatus.Type6), "QCH06", None),
        (lambda: st.get_condition_order_by_id(a, ""), "QByGuid", '{"dtfguid":"null","dtguid":"null","guid":""}'),
        (lambda: st.get_condition_daytrade_by_id(a, "g"), "QByGuidDT", '{"guid":"g"}'),
        (lambda: st.get_time_slice_order(a, "b1"), "QByBatchNo", '{"batchNo":"b1"}'),
        (lambda: st.get_trail_order(a), "QMT01",
         '{"acno":"1234567","marketType":"T","orderKindNo":"1308","telno":"0","unit":"6460"}'),
        (lambda: st.get_trail_history(a, "20240501", "20240101"), "QMH01",
         '{"acno":"1234567","endDate":"2024/01/01","marketType":"T","stDate":"2024/05/01","telno":"0","unit":"6460"}'),
    ]
    for call, webapi, text in expected:
        result = call()
        assert result.is_success and result.data == [], (webapi, result.message)
        oprn, members = session.sent()[-1]
        assert oprn == gc.CONDITION_GET and members["webapi"] == webapi
        assert (members["domn"], "lino" in members, "_sign" in members) == ("1", False, False)
        if text:
            assert members["request"] == text
    out = read_logged(capfd).out
    for label in ("[query_condition_order]: ", "[query_condition_history_all]: ", "[query by guid]: ",
                  "[query_time_slice_order]: ", "[query_trail_order]: ", "[query_trail_order_history]: "):
        assert label in out

    # The look-ups by identifier drop the rows of other accounts; the listings keep them.
    rows = [gc.detail_row("g1"), gc.detail_row("g2", account="7654321"), gc.detail_row("g3")]
    session.gateway.on(gc.CONDITION_GET, lambda call: gc.details(rows))
    for call in (lambda: st.get_condition_order_by_id(a, "g"), lambda: st.get_condition_daytrade_by_id(a, "g"),
                 lambda: st.get_time_slice_order(a, "b")):
        assert [r.guid for r in call().data] == ["g1", "g3"]
    assert [r.guid for r in st.get_condition_order(a).data] == ["g1", "g2", "g3"]
    # Replies that fail: the advisory, and a reply without its member.
    session.gateway.on(gc.CONDITION_GET, lambda call: gc.details(rows, "2", "系統忙碌"))
    assert st.get_trail_order(a).message == "系統忙碌"
    session.gateway.on(gc.CONDITION_GET, lambda call: {"TAStatus": gs.ok_status()})
    assert st.get_condition_order(a).message == "invalid type: null, expected struct ConditionDetailResult"
    session.gateway.on(gc.CONDITION_SET, lambda call: gc.placed(None))
    result = st.single_condition(a, day(), day(1), E.StopSign.Full, cond(), order())
    assert (result.is_success, result.data.guid) == (True, None)


def test_stop_exits_travel_beside_the_parent(session, capfd):
    a = session.stock_account
    st = session.stock
    two = [cond(value="500"), cond(value="400"), cond(value="300")]
    assert st.multi_condition_stop(a, day(), day(90), E.StopSign.Partial, [cond(), cond(value="590")], order(),
                                   two, None, tp_wrapper()).is_success
    webapi, body, text = session.last()
    assert webapi == "SubscribeAPI" and list(body) == ["sO_C", "sO_P", "sO_PEO"]
    parent, child, exit_ = body["sO_P"], body["sO_C"], body["sO_PEO"]
    assert [r["orderKindNo"] for r in (parent, child, exit_)] == ["1310", "1304", "1304"]
    assert [r["orderLevel"] for r in (parent, child, exit_)] == ["0", "1", "2"]
    assert exit_["si1"]["notify"] == "C" and parent["si1"]["notify"] != "C"
    assert "sc2" not in exit_ and "si2" not in exit_
    assert "[condition_stop_order]: " in read_logged(capfd).out
    # An empty second set is a present, empty slot; it is not held to one symbol.
    assert st.single_condition_stop(a, day(), day(9), E.StopSign.Full, cond(), order(), [cond(value="500")],
                                    []).is_success
    webapi, body, _ = session.last()
    assert list(body) == ["sO_P", "sO_PEO"] and body["sO_P"]["orderKindNo"] == "1310"
    exit_ = body["sO_PEO"]
    assert (exit_["orderKindNo"], exit_["sc2"], exit_["si2"]) == ("1301", "", exit_["si1"])
    assert st.single_condition_stop(a, day(), day(9), E.StopSign.Full, cond(), order(), [cond(value="500")],
                                    (cond("2317"), cond("2330"))).is_success
    # Stop conditions on two symbols are refused after the exit of the wrapper check.
    sent = len(session.sent())
    assert st.multi_condition_stop(a, day(), day(9), E.StopSign.Full, [cond("2317"), cond()], order(), [cond()],
                                   None, m.TPSLWrapper(E.StopSign.Full)).message == "多條件的 symbol 要相同"
    assert st.single_condition_stop(a, day(), day(9), E.StopSign.Full, cond(), order(), [cond("2317"), cond()],
                                    None, m.TPSLWrapper(E.StopSign.Full)).message == "TP / SL 物件不得皆為空值，請檢查輸入參數"
    assert len(session.sent()) == sent


def test_time_sliced_order_sends_its_description_and_plan(session, capfd):
    a = session.stock_account
    result = session.stock.time_slice_order(a, day(-3, "%Y%m%d"), day(180), E.StopSign.Full, split(), order(5000))
    assert result.is_success, result.message
    webapi, body, text = session.last()
    assert webapi == "SplitSmartOrder" and text.startswith('{"pso":{"Description":{')
    assert body["pso"]["Description"] == {"endTime": None, "interval": 30, "method": "41", "singleQuantity": 1,
                                          "startTime": "090000", "totalQuantity": 5}
    po = body["pso"]["po"]
    assert (po["stDate"], po["endDate"], po["orderKindNo"]) == (day(-3), day(180), "1303")
    assert "[condition_single]: " in read_logged(capfd).out
    # The plan's rules come before the dates.
    bad = m.SplitDescription(E.TimeSliceOrderType.Type1, 30, 1000, "090000", 5000, "130000")
    assert session.stock.time_slice_order(a, "2024-05-01", day(), E.StopSign.Full, bad, order()).message == \
        "Parameter end_time error, please check document"


def test_day_trade_order_carries_today_at_utc_plus_8(session, capfd):
    a = session.stock_account
    today8 = (dt.datetime.now(dt.timezone.utc) + dt.timedelta(hours=8)).strftime("%Y/%m/%d")
    st = session.stock
    assert st.single_condition_day_trade(a, E.StopSign.Full, "133000", cond(), order(), day_trade()).is_success
    plain = session.last()
    assert plain[0] == "SubscribeDT" and list(plain[1]) == ["sO_DT", "sO_P"]
    assert st.multi_condition_day_trade(a, E.StopSign.Full, "133000", [cond()], order(), day_trade(), None,
                                        False).is_success
    assert session.last()[2] == plain[2]
    assert st.single_condition_day_trade(a, E.StopSign.Full, "133000", cond(), order(), day_trade(), tp_wrapper(),
                                         True).is_success
    _, body, _ = session.last()
    assert list(body) == ["sO_C", "sO_DT", "sO_DTF", "sO_P"]
    assert {(r["stDate"], r["endDate"], r["orderKindNo"]) for r in body.values()} == {(today8, today8, "1309")}
    assert [body[k]["orderLevel"] for k in ("sO_P", "sO_DT", "sO_DTF", "sO_C")] == ["0", "2", "3", "1"]
    assert body["sO_P"]["endTime"] == "133000"
    assert "[condition_daytrade]: " in read_logged(capfd).out
    with pytest.raises(TypeError, match="fix_session"):
        st.single_condition_day_trade(a, E.StopSign.Full, "133000", cond(), order(), day_trade(), None, 1)


def test_trailing_order_is_placed_with_its_trail_string(session, capfd):
    result = session.stock.trail_profit(session.stock_account, day(), day(90), E.StopSign.Full, trail())
    assert result.is_success and result.data.guid == "c0001"
    webapi, body, _ = session.last()
    _, members = session.sent()[-1]
    assert (webapi, members["domn"], "lino" in members) == ("Subscribe", "1", False)
    assert (body["orderKindNo"], body["orderLevel"], body["sc1"]) == ("1308", "0", "A,2330,MP,58000?500,U")
    assert session.desk.signatures == [True]
    assert "[trail_profit_order]: " in read_logged(capfd).out


@pytest.mark.parametrize("offset,ok", [(0, True), (90, True), (91, False), (-1, False)])
def test_ninety_day_window_of_condition_and_trailing_orders(session, offset, ok):
    a = session.stock_account
    for name, call in placements(session, a, end=day(offset)).items():
        if name in ("time_slice_order", "single_condition_day_trade"):
            continue
        result = call()
        expected = None if ok else "Conditional orders only support 90-day validity period."
        assert (result.is_success, result.message) == (ok, expected), name


@pytest.mark.parametrize("offset,ok", [(0, True), (180, True), (181, False), (-1, False)])
def test_hundred_eighty_day_window_of_time_sliced_orders(session, offset, ok):
    result = placements(session, session.stock_account, end=day(offset))["time_slice_order"]()
    expected = None if ok else "Time Slice Order condition orders only support 180-day validity period."
    assert (result.is_success, result.message) == (ok, expected)


def test_dates_in_another_form_are_refused(session):
    a = session.stock_account
    for name, call in placements(session, a, end=day(1, "%Y-%m-%d")).items():
        if name != "single_condition_day_trade":
            assert call().message == "日期格式錯誤", name
    assert session.stock.get_condition_history(a, "2024-05-01", "2024/05/01").message == "日期格式錯誤"
    # The end date is read as well, after a start date that reads.
    for end in ("2024-05-02", "20240532", "2024/05", ""):
        assert session.stock.get_condition_history(a, "2024/05/01", end).message == "日期格式錯誤", end
    assert session.stock.get_trail_history(a, "2024/05/01", "2024-05-01").message == "日期格式錯誤"
    assert session.sent() == []


LABELS = ("[place_contract_order]", "[condition_stop_order]", "[condition_single]", "[condition_daytrade]",
          "[trail_profit_order]", "[cancel_condition_order]", "[query_condition_order]", "[query by guid]",
          "[query_condition_history_all]", "[query_time_slice_order]", "[query_trail_order")


def test_every_check_fails_before_anything_is_sent(gateway, user, capfd):
    s = CondSession(gateway, user)
    read_logged(capfd)
    for name, call in {**placements(s, s.futopt_account), **look_ups(s, s.futopt_account)}.items():
        assert call().message == "帳號類別錯誤", name
    s.sdk.logout()
    # Logged out: the placements look at the account's kind first, the look-ups at the session's accounts.
    for name, call in placements(s, s.stock_account).items():
        assert call().message == "Not Login Error", name
    for name, call in {**placements(s, s.futopt_account), **look_ups(s, s.stock_account)}.items():
        assert call().message == ("Not Login Error" if name == "trail_profit" else "帳號類別錯誤"), name
    # An API key without stock trading.
    limited = CondSession(gateway, user, permissions=["StockAccounting"])
    read_logged(capfd)
    for name, call in {**placements(limited, limited.stock_account),
                       **look_ups(limited, limited.stock_account)}.items():
        assert call().message == "此 API KEY 未授權該功能", name
    limited.sdk.logout()
    assert s.sent() == []
    out = read_logged(capfd).out
    assert not [line for line in out.splitlines() if any(label in line for label in LABELS)]


def test_a_stalled_placement_holds_up_no_other_call(session):
    stalled = []
    session.gateway.on(gc.CONDITION_SET, lambda call: stalled.append(call))  # no reply yet
    results = {}
    waiter = threading.Thread(target=lambda: results.update(placed=session.stock.trail_profit(
        session.stock_account, day(), day(1), E.StopSign.Full, trail())))
    waiter.start()
    session.gateway.wait_for_call(gc.CONDITION_SET)
    # The waiting thread holds neither the interpreter lock nor the session: this runs meanwhile.
    assert session.stock.get_trail_order(session.stock_account).is_success
    session.gateway.reply(stalled[0], gc.placed("t1"))
    waiter.join(10)
    assert results["placed"].data.guid == "t1"


def test_arguments_are_converted_before_anything_is_sent(session):
    a = session.stock_account
    st = session.stock
    with pytest.raises(TypeError, match="Can't extract `str` to `Vec`"):
        st.multi_condition(a, day(), day(1), E.StopSign.Full, "2330", order())
    with pytest.raises(TypeError, match="conditions"):
        st.multi_condition(a, day(), day(1), E.StopSign.Full, [cond(), order()], order())
    with pytest.raises(TypeError, match="stop_conditions"):
        st.single_condition_stop(a, day(), day(1), E.StopSign.Full, cond(), order(), {cond()})
    with pytest.raises(TypeError, match="guid"):
        st.get_condition_order_by_id(a, 1)
    with pytest.raises(TypeError, match="start_date"):
        st.trail_profit(a, TODAY, day(1), E.StopSign.Full, trail())
    assert session.sent() == []
    # An empty list goes to the operation unchecked by the method.
    assert st.multi_condition(a, day(), day(1), E.StopSign.Full, [], order()).is_success


def test_separators_in_condition_texts_are_refused(session):
    a = session.stock_account
    st = session.stock
    assert st.single_condition(a, day(), day(1), E.StopSign.Full, cond("23,30"), order()).message == \
        "Parameter symbol error, please check document"
    assert st.single_condition(a, day(), day(1), E.StopSign.Full, cond(value="5;8"), order()).message == \
        "Parameter trigger_value error, please check document"
    bad_trail = m.TrailOrder("23?30", "580", E.Direction.Up, 5, E.BSAction.Sell, 1000,
                             E.ConditionPriceType.MatchedPrice, 0, E.TimeInForce.ROD, E.ConditionOrderType.Stock)
    assert st.trail_profit(a, day(), day(1), E.StopSign.Full, bad_trail).message == \
        "Parameter symbol error, please check document"
    assert session.sent() == []


# A condition order as a look-up lists it, every member its own value: two detail rows, one of them
# without its identifier, and one take-profit/stop-loss row.
DETAIL = gc.detail_row(
    "g1", batchNo="B01", sOrderLevel="0", statusTime="09:30:01", orderkindNoName="單一條件", parentGUID=None,
    amount="580000", childBatchNo="C01", contentConvert="成交價>=580", notifyConvert="委託",
    buySellConvert="買", productConvert="台積電", priceConvert="580", stockNosConvert="1", matchNosConvert="0",
    subscribeTime="2024/05/01 09:00:00", stDate="2024/05/01", statusCodeConvert="洗價中",
    statusErrorConvert="無", detailRecordsCount="7",
    detailRecords=[gc.child_row("k1", stDate="2024/05/01", statusErrorConvert="餘額不足"), gc.child_row(None)],
    parentChildRecordsCount="1",
    parentChildRecords=[gc.child_row("t1", contentConvert="停利", priceConvert="600", statusCodeConvert="未觸發")])

DETAIL_ATTRIBUTES = {
    "guid": "g1", "batch_no": "B01", "order_level": "0", "last_time": "09:30:01", "condition_type": "單一條件",
    "parent_guid": None, "symbol": "2330", "order_amount": "580000", "child_batch_no": "C01",
    "account": "1234567", "condition_content": "成交價>=580", "action": "委託", "condition_buy_sell": "買",
    "condition_symbol": "台積電", "condition_price": "580", "condition_volume": "1", "condition_filled_volume": "0",
    "create_time": "2024/05/01 09:00:00", "start_date": "2024/05/01", "status": "洗價中", "error_message": "無",
    "detail_records_count": "7", "detail_records": None, "TPSLCount": "1", "TPSLRecord": None}

CHILD_ATTRIBUTES = ("guid", "account", "condition_content", "action", "condition_buy_sell", "condition_symbol",
                    "condition_price", "condition_volume", "condition_filled_volume", "start_date", "status",
                    "error_message")


def child_text(indent, guid, content="", price="", status="", start="", error=""):
    pad = " " * indent
    fields = [("guid", guid), ("account", '"1234567"'), ("condition_content", f'"{content}"'), ("action", '""'),
              ("condition_buy_sell", '""'), ("condition_symbol", '""'), ("condition_price", f'"{price}"'),
              ("condition_volume", '""'), ("condition_filled_volume", '""'), ("start_date", f'"{start}"'),
              ("status", f'"{status}"'), ("error_message", f'"{error}"')]
    return (f"{pad}ParentChildRecord {{\n" + "".join(f"{pad}    {k}: {v},\n" for k, v in fields) + f"{pad}}}")


DETAIL_TEXT = (
    'ConditionDetail {\n    guid: "g1",\n    batch_no: "B01",\n    order_level: "0",\n    last_time: "09:30:01",\n'
    '    condition_type: "單一條件",\n    parent_guid: None,\n    symbol: "2330",\n    order_amount: "580000",\n'
    '    child_batch_no: "C01",\n    account: "1234567",\n    condition_content: "成交價>=580",\n'
    '    action: "委託",\n    condition_buy_sell: "買",\n    condition_symbol: "台積電",\n'
    '    condition_price: "580",\n    condition_volume: "1",\n    condition_filled_volume: "0",\n'
    '    create_time: "2024/05/01 09:00:00",\n    start_date: "2024/05/01",\n    status: "洗價中",\n'
    '    error_message: "無",\n    detail_records_count: "7",\n    detail_records: [\n'
    + child_text(8, '"k1"', start="2024/05/01", error="餘額不足") + ",\n" + child_text(8, "None") + ",\n"
    '    ],\n    TPSLCount: "1",\n    TPSLRecord: [\n'
    + child_text(8, '"t1"', content="停利", price="600", status="未觸發") + ",\n    ],\n}")


def test_condition_rows_reach_python_with_every_member(session):
    a = session.stock_account
    session.gateway.on(gc.CONDITION_GET, lambda call: gc.details([DETAIL]))
    result = session.stock.get_condition_order_by_id(a, "g1")
    assert result.is_success, result.message
    [row] = result.data
    cls = type(row)
    assert cls.__name__ == "ConditionDetail"
    assert [name for name in vars(cls) if name in DETAIL_ATTRIBUTES] == list(DETAIL_ATTRIBUTES)
    for name, want in DETAIL_ATTRIBUTES.items():
        if want is not None or name == "parent_guid":
            assert getattr(row, name) == want and type(getattr(row, name)) is type(want), name
        with pytest.raises(AttributeError):
            setattr(row, name, "x")
    assert str(row) == repr(row) == DETAIL_TEXT

    details, tpsl = row.detail_records, row.TPSLRecord
    assert [type(r).__name__ for r in details + tpsl] == ["ParentChildRecord"] * 3
    child = type(details[0])
    assert [name for name in vars(child) if name in CHILD_ATTRIBUTES] == list(CHILD_ATTRIBUTES)
    assert [[getattr(r, k) for k in CHILD_ATTRIBUTES] for r in details + tpsl] == [
        ["k1", "1234567", "", "", "", "", "", "", "", "2024/05/01", "", "餘額不足"],
        [None, "1234567", "", "", "", "", "", "", "", "", "", ""],
        ["t1", "1234567", "停利", "", "", "", "600", "", "", "", "未觸發", ""]]
    assert str(tpsl[0]) == repr(tpsl[0]) == child_text(0, '"t1"', content="停利", price="600", status="未觸發")
    # Each read is a new list of new records; changing one changes nothing else.
    again = row.detail_records
    assert again is not details and again[0] is not details[0]
    details.clear()
    assert len(row.detail_records) == 2
    for c in (cls, child):
        with pytest.raises(TypeError, match="^No constructor defined$"):
            c()


def test_placement_results_print_their_identifier(session):
    a = session.stock_account
    placed = session.stock.single_condition(a, day(), day(1), E.StopSign.Full, cond(), order()).data
    assert str(placed) == repr(placed) == 'ConditionOrderResult {\n    guid: "c0001",\n}'
    session.gateway.on(gc.CONDITION_SET, lambda call: gc.placed(None))
    bare = session.stock.single_condition(a, day(), day(1), E.StopSign.Full, cond(), order()).data
    assert (bare.guid, str(bare)) == (None, "ConditionOrderResult {\n    guid: None,\n}")
    with pytest.raises(AttributeError):
        bare.guid = "x"
    with pytest.raises(TypeError, match="^No constructor defined$"):
        type(bare)()


def exit_(price="600", tif=E.TimeInForce.ROD):
    return m.TPSLOrder("600", tif, E.ConditionPriceType.Limit, E.ConditionOrderType.Stock, price)


BOTH_NULL = "TP / SL 物件不得皆為空值，請檢查輸入參數"
UNSUPPORTED = "No UnSupported or UnDefined type"


# Refusals of the builders behind the stock placements, each before anything is sent: (call, message).
def builder_refusals(st, a):
    empty = m.TPSLWrapper(E.StopSign.Full)
    hyphens = m.TPSLWrapper(E.StopSign.Full, "2026-01-05", exit_())
    unsupported = m.TPSLWrapper(E.StopSign.Full, sl=exit_(tif=E.TimeInForce.UnSupported))
    no_price = m.ConditionDayTrade("130000", True, E.ConditionPriceType.Limit)

    def stop(stop_conditions=(cond(value="500"),), second=None, child=None):
        return lambda: st.single_condition_stop(a, day(), day(9), E.StopSign.Full, cond(), order(),
                                                list(stop_conditions), second, child)

    def day_trade_with(child=None, exit_order=day_trade(), conditions=(cond(),)):
        return lambda: st.multi_condition_day_trade(a, E.StopSign.Full, "133000", list(conditions), order(),
                                                    exit_order, child, True)

    def plain(child):
        return lambda: st.single_condition(a, day(), day(9), E.StopSign.Full, cond(), order(), child)

    return [
        # the take-profit/stop-loss child: checked, its end date read, its exits built
        (plain(empty), BOTH_NULL),
        (day_trade_with(empty), BOTH_NULL),
        (plain(hyphens), "日期格式錯誤"),
        (stop(child=hyphens), "日期格式錯誤"),
        (day_trade_with(hyphens), "日期格式錯誤"),
        (plain(unsupported), UNSUPPORTED),
        (stop(child=unsupported), UNSUPPORTED),
        (day_trade_with(unsupported), UNSUPPORTED),
        (plain(m.TPSLWrapper(E.StopSign.Full, tp=exit_("10.555"))),
         "Price should be numbers with up to 2 decimal places, input is 10.555"),
        # the stop order's exit and its second stop conditions
        (stop([cond("2317"), cond()]), "多條件的 symbol 要相同"),
        (stop(second=[cond(value="5;8")]), "Parameter trigger_value error, please check document"),
        (lambda: st.single_condition_stop(a, "2024-05-01", day(9), E.StopSign.Full, cond(), order(), [cond()]),
         "日期格式錯誤"),
        # the day-trade parent and exit: a Limit exit needs its price
        (day_trade_with(conditions=[cond("23,30")]), "Parameter symbol error, please check document"),
        (day_trade_with(exit_order=no_price), "Parameter price error, please check document"),
    ]


def test_builder_refusals_send_nothing(session, capfd):
    st, a = session.stock, session.stock_account
    read_logged(capfd)
    for i, (call, message) in enumerate(builder_refusals(st, a)):
        result = call()
        assert (result.is_success, result.message, result.data) == (False, message, None), i
    assert session.sent() == []
    out = read_logged(capfd).out
    assert not [line for line in out.splitlines() if any(label in line for label in LABELS)]


# A cancel reply that does not read as the cancel's record: (the reply's "RESPONSE", or no member at all).
@pytest.mark.parametrize("response, message", [
    (None, "invalid type: null, expected struct CancelResult"),
    ({}, "missing field `reply`"),
    ([], "invalid length 0, expected struct CancelResult with 1 element"),
    ({"reply": {"replyCode": 0, "advisory": ""}}, "invalid type: integer `0`, expected a string"),
    ({"reply": {"replyCode": "0"}}, "missing field `advisory`"),
])
def test_a_cancel_reply_that_cannot_be_read_is_a_failure(session, capfd, response, message):
    reply = {"TAStatus": gs.ok_status()}
    if response is not None:
        reply["RESPONSE"] = response
    session.gateway.on(gc.CONDITION_SET, lambda call: reply)
    result = session.stock.cancel_condition_orders(session.stock_account, "c0001")
    assert (result.is_success, result.message, result.data) == (False, message, None)
    assert "[cancel_condition_order]: " in read_logged(capfd).out
