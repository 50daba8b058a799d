"""How the methods of CoreSDK, Stock and Accounting meet Python and the session: their tables (names,
signatures, docstrings), `self` of the wrong class, and calls that never hold each other up: a stalled
call leaves every other call, a logout and Ctrl-C free."""
import os
import signal
import threading

import pytest

import _vorel_qon as m
from fake_gateway import login as gl
from fake_gateway import stock as gs
from log_reading import read_logged
from stock_session import PID, session, user  # noqa: F401  (fixtures)

CLOSED = "Unable to make method calls because underlying connection is closed"

# (method, text signature, first docstring line), in registration order.
TABLES = {
    "CoreSDK": [
        ('login', '($self, personal_id, pass, cert_path, cert_pass=None)', 'Login Vorel Qon with Your Account'),
        ('dma_login', '($self, personal_id, pass)', ''),
        ('apikey_login', '($self, personal_id, api_key, cert_path, cert_pass=None)',
         'API Key login (normal mode with certificate)'),
        ('apikey_dma_login', '($self, personal_id, api_key)', 'API Key login (DMA mode without certificate)'),
        ('logout', '($self)', ''),
        ('exchange_realtime_token', '($self)', ''),
        ('recover_event_data', '($self)', ''),
        ('set_on_order', '($self, callback)', ''),
        ('set_on_order_changed', '($self, callback)', ''),
        ('set_on_filled', '($self, callback)', ''),
        ('set_on_futopt_order', '($self, callback)', ''),
        ('set_on_order_futopt_changed', '($self, callback)', ''),
        ('set_on_futopt_filled', '($self, callback)', ''),
        ('set_on_event', '($self, callback)', ''),
    ],
    "Stock": [
        ('place_order', '($self, account, py_order, unblock=None)', 'Send in a new order'),
        ('get_order_results', '($self, account)', 'Get today’s all orders; active, canceled, or filled.'),
        ('get_order_results_detail', '($self, account)',
         'Get today’s all orders; active, canceled, or filled (include order process).'),
        ('cancel_order', '($self, account, order_res, unblock=None)', 'Cancel an active order'),
        ('modify_price', '($self, account, order_res, unblock=None)', 'Modify order price'),
        ('modify_quantity', '($self, account, order_res, unblock=None)', 'Modify order quantity'),
        ('order_history', '($self, account, start_date, end_date=None)', 'Retrieve order in the record'),
        ('filled_history', '($self, account, start_date=None, end_date=None)', 'Retrieve filled data in the record'),
        ('make_modify_price_obj', '($self, order, price=None, price_type=None)', 'Set price change for order'),
        ('make_modify_quantity_obj', '($self, order, quantity)', 'Set quantity change for order'),
        ('batch_place_order', '($self, account, orders)', 'Send in a new batch order'),
        ('batch_modify_quantity', '($self, account, orders)', 'Batch modify order quantity'),
        ('batch_modify_price', '($self, account, orders)', 'Batch Modify order price'),
        ('batch_cancel_order', '($self, account, orders)', 'Batch cancel  active order'),
        ('batch_order_lists', '($self, account)', 'Get batch order record list'),
        ('batch_order_detail', '($self, account, batch)', 'Check execution status of  batch list'),
        ('margin_quota', '($self, account, symbol)', 'Check available margin quota'),
        ('daytrade_and_stock_info', '($self, account, symbol)',
         'Check available day trade quota and pre-collected information'),
        # The condition-order methods carry their signature and no docstring text.
        ('single_condition', '($self, account, start_date, end_date, stop_sign, condition, order, child_info=None)', ''),
        ('multi_condition', '($self, account, start_date, end_date, stop_sign, conditions, order, child_info=None)', ''),
        ('time_slice_order', '($self, account, start_date, end_date, stop_sign, split_description, order)', ''),
        ('get_time_slice_order', '($self, account, batch_no)', ''),
        ('get_condition_history', '($self, account, start_date, end_date, history_type=None)', ''),
        ('get_condition_order', '($self, account, condition_status=None)', ''),
        ('cancel_condition_orders', '($self, account, guid)', ''),
        ('trail_profit', '($self, account, start_date, end_date, stop_sign, trail_order)', ''),
        ('get_trail_order', '($self, account)', ''),
        ('get_trail_history', '($self, account, start_date, end_date)', ''),
        ('get_condition_order_by_id', '($self, account, guid)', ''),
        ('get_condition_daytrade_by_id', '($self, account, guid)', ''),
        ('single_condition_day_trade', '($self, account, stop_sign, end_time, condition, order, day_trade, '
         'child_info=None, fix_session=None)', ''),
        ('multi_condition_day_trade', '($self, account, stop_sign, end_time, conditions, order, day_trade, '
         'child_info=None, fix_session=None)', ''),
        ('single_condition_stop', '($self, account, start_date, end_date, stop_sign, condition, order, '
         'stop_conditions, second_stop_conditions=None, child_info=None)', ''),
        ('multi_condition_stop', '($self, account, start_date, end_date, stop_sign, conditions, order, '
         'stop_conditions, second_stop_conditions=None, child_info=None)', ''),
        ('query_symbol_quote', '($self, account, symbol, market_type=None)', 'Query symbol quote information'),
        ('query_symbol_snapshot', '($self, account, market_type=None, stock_types=None)',
         'Query symbol snapshot information for multiple stocks'),
    ],
    "Accounting": [
        ('unrealized_gains_and_loses', '($self, account)', 'Check your unrealized gain and loss detail'),
        ('realized_gains_and_loses', '($self, account)', 'Check account realized gain and loss detail'),
        ('realized_gains_and_loses_summary', '($self, account)', 'Check account realized gain and loss summary'),
        ('query_settlement', '($self, account, range)', 'Check account’s settlement amount'),
        ('maintenance', '($self, account)', 'Check account’s maintenance data'),
        ('inventories', '($self, account)', 'Check your inventories data and transactions record'),
        ('bank_remain', '($self, account)', 'Query bank remains balance'),
    ],
}


def order(symbol="2330"):
    return m.Order(m.BSAction.Buy, symbol, 1000, m.MarketType.Common, m.PriceType.Limit, m.TimeInForce.ROD,
                   m.OrderType.Stock, "500")


def test_method_tables(session):
    objects = {"CoreSDK": session.sdk, "Stock": session.stock, "Accounting": session.accounting}
    for name, obj in objects.items():
        cls = type(obj)
        methods = [k for k in vars(cls) if not k.startswith("__") and callable(getattr(obj, k))]
        rows = [(k, getattr(obj, k).__text_signature__, (getattr(obj, k).__doc__ or "").split("\n")[0]) for k in methods]
        assert rows == TABLES[name]
        for method, signature, first_line in TABLES[name]:
            # The class attribute reads the same as the bound method.
            assert getattr(cls, method).__text_signature__ == signature
            if name != "CoreSDK" and first_line:
                doc = getattr(obj, method).__doc__
                assert "\n\nArgs:\n" in doc and "\n\nReturn:\n" in doc and "\n\nFor example :\n" in doc, method
    # The accounting docstrings keep their own texts before the example.
    assert session.accounting.bank_remain.__doc__.startswith(
        "Query bank remains balance\n\nArgs:\n    account ( Account ) : Ordering account\n\nReturn:\n"
        "    An object contains bank remains balance  data\n\nFor example :\nResult {\n  is_success: True,")


def test_a_method_called_on_an_object_of_another_class(session):
    Stock, Accounting = type(session.stock), type(session.accounting)
    cases = [(Stock.place_order, session.accounting, (session.stock_account, order()), "Accounting", "Stock"),
             (Stock.make_modify_quantity_obj, "x", (None, 1), "str", "Stock"),
             (Accounting.inventories, session.stock, (session.stock_account,), "Stock", "Accounting")]
    for method, target, args, given, expected in cases:
        with pytest.raises(TypeError, match=f"^'{given}' object cannot be converted to '{expected}'$"):
            method(target, *args)
    with pytest.raises(TypeError, match=r"^unbound method Stock.place_order\(\) needs an argument$"):
        Stock.place_order()
    # Through the class, with the right object, it is the same method.
    assert Accounting.inventories(session.accounting, session.stock_account).is_success


def run(target):
    """Runs `target` on a thread; the box holds its result or its exception."""
    box = {}

    def body():
        try:
            box["result"] = target()
        except Exception as e:  # noqa: BLE001  (the test looks at it)
            box["error"] = e

    thread = threading.Thread(target=body)
    thread.start()
    return thread, box


@pytest.mark.parametrize("stalled,oprn", [
    (lambda s: s.accounting.inventories(s.stock_account), "WktXBFTXAcc"),
    (lambda s: s.stock.place_order(s.stock_account, order("1101")), gs.ORDER),
    (lambda s: s.sdk.exchange_realtime_token(), gl.THIRD),
])
def test_a_stalled_call_holds_up_no_other_call(session, stalled, oprn):
    held = []
    session.gateway.on(oprn, lambda call: held.append(call) if len(held) == 0 else session.desk(call))
    session.gateway.on("GetXBFTXOrd", lambda call: {"TAStatus": gs.ok_status()})
    thread, box = run(lambda: stalled(session))
    session.gateway.wait_for_call(oprn)
    # Another thread's order and query go through while the first call waits.
    other, other_box = run(lambda: (session.stock.place_order(session.stock_account, order("2330")),
                                    session.stock.get_order_results(session.stock_account)))
    other.join(10)
    assert not other.is_alive(), "another call was held up by the stalled one"
    placed, _ = other_box["result"]
    assert placed.is_success and placed.data.stock_no == "2330"
    assert thread.is_alive()
    session.gateway.drop()
    thread.join(10)
    assert not thread.is_alive()


def test_logout_ends_a_waiting_call_at_once(session):
    session.gateway.on("WktXBFTXAcc", lambda call: None)
    thread, box = run(lambda: session.accounting.inventories(session.stock_account))
    session.gateway.wait_for_call("WktXBFTXAcc")
    logout, logout_box = run(session.sdk.logout)
    logout.join(10)
    assert logout_box.get("result") is True, "the logout waited behind the call"
    thread.join(10)
    assert not thread.is_alive(), "the waiting call outlived the logout"
    assert (box["result"].is_success, box["result"].message) == (False, CLOSED)


def test_ctrl_c_reaches_a_call_waiting_on_the_main_thread(session, capfd):
    session.gateway.on("WktXBFTXAcc", lambda call: None)
    interrupted = threading.Event()
    replied = []

    def press_ctrl_c():
        call = session.gateway.wait_for_call("WktXBFTXAcc")
        os.kill(os.getpid(), signal.SIGINT)
        # Only if the interrupt never lands does the call get its answer (so the test ends either way).
        if not interrupted.wait(10):
            replied.append(True)
            session.gateway.reply(call, {"TAStatus": gs.ok_status()})

    helper = threading.Thread(target=press_ctrl_c)
    # A process started in the background inherits SIGINT ignored, and Python then installs no handler.
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    try:
        helper.start()
        with pytest.raises(KeyboardInterrupt):
            session.accounting.inventories(session.stock_account)
    finally:
        signal.signal(signal.SIGINT, previous)
    assert not replied, "the interrupt waited for the reply"
    interrupted.set()
    helper.join(10)
    # The abandoned call's late reply is logged and dropped; the session carries on.
    abandoned = session.calls("WktXBFTXAcc")[0]
    session.gateway.reply(abandoned, {"TAStatus": gs.ok_status()})
    session.gateway.on("WktXBFTXAcc", lambda call: {"TAStatus": gs.ok_status()})
    assert session.accounting.inventories(session.stock_account).is_success
    late = f'WARN] late reply for call "{abandoned.request_id}", its caller stopped waiting; dropped Ok(reply body)\n'
    assert late in read_logged(capfd).out


def test_recovery_reply_that_is_not_a_record(session):
    session.gateway.on(gl.RECOVER, lambda call: "7")
    result = session.sdk.recover_event_data()
    assert (result.is_success, result.data) == (False, None)
    assert "invalid type: integer `7`" in result.message, result.message


def test_a_stalled_login_holds_up_nothing_and_a_logout_ends_it(gateway, user):
    gateway.on(gl.MFA, lambda call: None)
    sdk = m.CoreSDK(url=gateway.url)
    login, login_box = run(lambda: sdk.login(PID, "pw", user.p12_path))
    gateway.wait_for_call(gl.MFA)
    query, query_box = run(sdk.recover_event_data)
    query.join(10)
    assert not query.is_alive(), "a call was held up by the stalled login"
    assert query_box["result"].message == "Not Login Error"
    logout, logout_box = run(sdk.logout)
    logout.join(10)
    assert logout_box.get("result") is True, "the logout waited behind the login"
    login.join(10)
    assert not login.is_alive(), "the login outlived the logout"
    assert login_box["result"].is_success is False
    assert sdk.recover_event_data().message == "Not Login Error"
