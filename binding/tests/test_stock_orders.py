"""Single stock orders end to end: placement, cancellation, price and quantity changes, their checks,
the unblock mode, signatures and concurrent callers."""
import threading

import pytest

import _vorel_qon as m
from fake_gateway import stock as gs
from stock_session import session, user  # noqa: F401  (fixtures)

ENVELOPE = '"clerk":"32800","comp":"6460","domn":"1","sbdm":"0","sett":"1234567"'


def limit_order(quantity=1000, price="500", market=m.MarketType.Common, user_def=None, price_type=m.PriceType.Limit):
    return m.Order(m.BSAction.Buy, "2330", quantity, market, price_type, m.TimeInForce.ROD, m.OrderType.Stock,
                   price, user_def)


def test_place_order_sends_the_signed_order_and_returns_the_result(session):
    result = session.stock.place_order(session.stock_account, limit_order(user_def="ab12"))
    assert result.is_success, result.message
    assert result.message is None
    assert type(result.data).__name__ == "OrderResult"
    assert (result.data.seq_no, result.data.stock_no, result.data.quantity) == ("00000000001", "2330", 1000)
    body = session.last_body(gs.ORDER)
    assert body == ('{"_json":1,"_oxtp":"0","clerk":"32800","clor":"ab12","comp":"6460","domn":"1","lino":"0",'
                    '"losh":"1","sbdm":"0","sett":"1234567","symb":"2330","txcn":"0","txpr":"500","txpt":"0",'
                    '"txsh":1000,"txtr":"0"}')
    call = session.calls(gs.ORDER)[-1]
    assert call.intf == "ICPXBF"
    assert session.desk.signatures == [True]


@pytest.mark.parametrize("extra", [(), (None,), (False,)], ids=["absent", "None", "False"])
def test_unblock_off_sends_no_asyn(session, extra):
    assert session.stock.place_order(session.stock_account, limit_order(), *extra).is_success
    assert '"_asyn"' not in session.last_body(gs.ORDER)


def test_unblock_adds_asyn_and_still_waits_for_the_result(session):
    result = session.stock.place_order(session.stock_account, limit_order(), True)
    assert result.is_success and result.data.stock_no == "2330"
    assert session.last_body(gs.ORDER).startswith('{"_asyn":2,"_json":1,')


def test_argument_errors_raise_before_anything_is_sent(session):
    with pytest.raises(TypeError, match="^argument 'unblock': 'int' object cannot be converted to 'PyBool'$"):
        session.stock.place_order(session.stock_account, limit_order(), 1)
    with pytest.raises(TypeError, match="^argument 'py_order': 'str' object cannot be converted to 'Order'$"):
        session.stock.place_order(session.stock_account, "order")
    with pytest.raises(TypeError, match=r"^Stock.place_order\(\) missing 1 required positional argument: 'py_order'$"):
        session.stock.place_order(session.stock_account)
    result = session.stock.place_order(session.stock_account, limit_order()).data
    with pytest.raises(TypeError, match="^argument 'order_res': 'OrderResult' object cannot be converted to 'ModifyPrice'$"):
        session.stock.modify_price(session.stock_account, result)
    with pytest.raises(TypeError, match="^No constructor defined$"):
        type(session.stock)()
    assert len(session.calls(gs.ORDER)) == 1


PLACE_CHECKS = [
    (dict(quantity=0), "Quantity must >= 1, input is 0"),
    (dict(quantity=1500), "Quantity must be multiply of 1000, input is 1500"),
    (dict(quantity=500000), "Quantity must small or equal to 499000, input is 500000"),
    (dict(quantity=1000, market=m.MarketType.Odd), "Quantity must < 1000, input is 1000"),
    (dict(price=None), "Must Provide Price"),
    (dict(price="5a"), "Price should be numbers with up to 2 decimal places, input is 5a"),
    (dict(price="500", price_type=m.PriceType.Market), "Price should be empty"),
    (dict(market=m.MarketType.UnSupported), "No UnSupported or UnDefined type"),
]


@pytest.mark.parametrize("kwargs,text", PLACE_CHECKS, ids=[t for _, t in PLACE_CHECKS])
def test_place_order_checks_send_nothing(session, kwargs, text):
    result = session.stock.place_order(session.stock_account, limit_order(**kwargs))
    assert (result.is_success, result.message, result.data) == (False, text, None)
    assert not session.calls(gs.ORDER)


def test_user_def_rules_clear_or_cut_and_report_events(session):
    events = []
    arrived = threading.Condition()

    def on_event(code, message):
        with arrived:
            events.append((code, message))
            arrived.notify_all()

    session.sdk.set_on_event(on_event)
    assert session.stock.place_order(session.stock_account, limit_order(user_def="ab-c d")).is_success
    assert '"clor"' not in session.last_body(gs.ORDER)
    assert session.stock.place_order(session.stock_account, limit_order(user_def="abcdefghijk")).is_success
    assert '"clor":"abcdefghij"' in session.last_body(gs.ORDER)
    with arrived:
        arrived.wait_for(lambda: len([e for e in events if e[0] in ("400", "401")]) >= 2, timeout=5)
    codes = [(c, msg) for c, msg in events if c in ("400", "401")]
    assert codes == [
        ("401", "[委託單資訊] 自訂欄位包含無效字元[- ]，已清空該欄位；請使用英數字 (a-z, A-Z, 0-9)。"),
        ("400", "[委託單資訊] 自訂欄位長度超過10位元，您的文字[abcdefghijk]，系統將進行自動截取；請檢視自訂欄位的長度。"),
    ]


def test_cancel_and_changes_send_their_requests(session):
    placed = session.stock.place_order(session.stock_account, limit_order()).data

    cancel = session.stock.cancel_order(session.stock_account, placed)
    assert cancel.is_success, cancel.message
    assert session.last_body(gs.ORDER) == (
        '{"_json":1,"_oxtp":"30","asty":"1","clerk":"32800","comm":"x0001","comp":"6460","date":"2024/01/05",'
        '"domn":"1","lino":"0","sbdm":"0","sett":"1234567","symb":"2330","txse":"00000000001"}')

    price = session.stock.make_modify_price_obj(placed, "66")
    assert (price.new_price, price.new_price_type) == ("66", m.PriceType.Limit)
    assert session.stock.modify_price(session.stock_account, price, True).is_success
    assert session.last_body(gs.ORDER) == (
        '{"_asyn":2,"_json":1,"_oxtp":"15","asty":"1","clerk":"32800","comm":"x0001","comp":"6460",'
        '"date":"2024/01/05","domn":"1","lino":"0","sbdm":"0","sett":"1234567","symb":"2330","ttpt":"0",'
        '"ttra":"66","txse":"00000000001"}')

    quantity = session.stock.make_modify_quantity_obj(placed, 2000)
    assert session.stock.modify_quantity(session.stock_account, quantity).is_success
    assert session.last_body(gs.ORDER) == (
        '{"_json":1,"_oxtp":"20","asty":"1","clerk":"32800","comm":"x0001","comp":"6460","date":"2024/01/05",'
        '"domn":"1","lino":"0","sbdm":"0","sett":"1234567","symb":"2330","ttva":2000,"txse":"00000000001"}')
    assert session.desk.signatures == [True] * 4


def test_change_checks_and_makers(session):
    placed = session.stock.place_order(session.stock_account, limit_order()).data
    sent = len(session.calls(gs.ORDER))
    bare = session.stock.make_modify_price_obj(placed)
    assert session.stock.modify_price(session.stock_account, bare).message == "Not enough parameter to modify price"
    market = session.stock.make_modify_price_obj(placed, None, m.PriceType.Market)
    assert session.stock.modify_price(session.stock_account, market).message == "MarketPrice cannot change from others"
    odd = session.stock.make_modify_quantity_obj(placed, 1500)
    assert session.stock.modify_quantity(session.stock_account, odd).message == \
        "Quantity must be multiply of 1000, input is 1500"
    assert len(session.calls(gs.ORDER)) == sent
    placed.stock_no = None
    with pytest.raises(ValueError, match="^此單無法進行刪改，請使用委託查詢此單狀態$"):
        session.stock.make_modify_quantity_obj(placed, 1000)
    assert session.stock.cancel_order(session.stock_account, placed).message == \
        "此單無法進行刪改，請使用委託查詢此單狀態"


def test_refused_order_and_reply_without_record(session):
    from fake_gateway import login as gl
    session.gateway.on(gs.ORDER, lambda call: gl.refusal("庫存不足"))
    assert session.stock.place_order(session.stock_account, limit_order()).message == "庫存不足"
    session.gateway.on(gs.ORDER, lambda call: {"TAStatus": gs.ok_status()})
    assert session.stock.place_order(session.stock_account, limit_order()).message == "查無資料"


def test_connection_lost_while_waiting(session):
    session.gateway.on(gs.ORDER, lambda call: None)  # stall
    out = {}
    t = threading.Thread(target=lambda: out.update(r=session.stock.place_order(session.stock_account, limit_order())))
    t.start()
    session.gateway.wait_for_call(gs.ORDER)
    session.gateway.drop()
    t.join(10)
    assert out["r"].message == "Unable to make method calls because underlying connection is closed"


def test_account_and_permission_checks(gateway, user, session):
    futopt = session.stock.place_order(session.futopt_account, limit_order())
    assert futopt.message == "帳號類別錯誤"
    session.sdk.logout()
    assert session.stock.place_order(session.stock_account, limit_order()).message == "帳號類別錯誤"
    assert not session.calls(gs.ORDER)


def test_api_key_without_trading_permission(gateway, user):
    from stock_session import Session
    s = Session(gateway, user, permissions=["StockAccounting"])
    assert s.stock.place_order(s.stock_account, limit_order()).message == "此 API KEY 未授權該功能"
    assert not s.calls(gs.ORDER)


def test_threads_trading_at_once_each_get_their_own_result(session):
    # The gateway answers out of order: each reply waits until all requests are in.
    symbols = [f"{1000 + i}" for i in range(8)]
    barrier = threading.Barrier(len(symbols))
    pending = []
    lock = threading.Lock()

    def answer_later(call):
        with lock:
            pending.append(call)
            if len(pending) == len(symbols):
                calls = list(reversed(pending))
                # Replies leave from another thread: the handler runs on the gateway's own loop.
                threading.Thread(target=lambda: [
                    session.gateway.reply(c, gs.order_reply(gs.order_row(symbol=c.body["symb"]))) for c in calls
                ]).start()
        return None

    session.gateway.on(gs.ORDER, answer_later)
    results = {}

    def trade(symbol):
        barrier.wait()
        order = m.Order(m.BSAction.Buy, symbol, 1000, m.MarketType.Common, m.PriceType.Limit, m.TimeInForce.ROD,
                        m.OrderType.Stock, "10")
        results[symbol] = session.stock.place_order(session.stock_account, order)

    threads = [threading.Thread(target=trade, args=(s,)) for s in symbols]
    for t in threads:
        t.start()
    for t in threads:
        t.join(20)
    assert {s: r.data.stock_no for s, r in results.items()} == {s: s for s in symbols}


def test_two_stock_objects_share_one_session(session):
    other = session.sdk.stock
    assert other is not session.stock
    assert other.place_order(session.stock_account, limit_order()).is_success
