"""Single futures/options orders through sdk.futopt against the fake gateway: the exact signed requests,
the results, every refusal before sending, and the symbol maps of the latest login."""
import pytest

import _vorel_qon as m
from fake_gateway import login as gl
from fake_gateway import stock as gs
from futopt_session import LISTS, YEAR, FutoptSession, fsession, order  # noqa: F401  (fixture)
from stock_session import collect_events, user  # noqa: F401  (fixture)
from log_reading import read_logged

EXPIRY = f"202{YEAR}03"


def test_place_order_sends_the_mapped_symbol_signed_and_returns_the_result(fsession, capfd):
    s = fsession
    result = s.futopt.place_order(s.account, order(user_def="ab12"))
    assert type(result).__name__ == "CustomReturnType" and result.is_success, result.message
    assert result.message is None and type(result.data).__name__ == "FutOptOrderResult"
    assert (result.data.symbol, result.data.market_type, result.data.price) == ("FITX", m.FutOptMarketType.Future,
                                                                                20000.0)
    assert s.last_body() == (
        '{"_json":1,"_oxtp":"0","clerk":"32800","clor":"ab12","comp":"6460","domn":"2","exdt":"%s","lino":"1",'
        '"losh":"1","mark":"TAIMEX","sbdm":"0","sett":"7654321","symb":"FITX","txcn":"0","txpr":"20000","txpt":"0",'
        '"txsh":1,"txtr":"6"}' % EXPIRY)
    # Options: the strike divided by the product's divisor, written as a 32-bit float prints.
    s.futopt.place_order(s.account, order(f"TXO20000C{YEAR}", m.FutOptMarketType.Option, price="5"))
    assert f'"capu":"1","clerk"' in s.last_body() and '"stpr":"20000","symb":"TXO"' in s.last_body()
    s.futopt.place_order(s.account, order(f"TEO00155O{YEAR}", m.FutOptMarketType.Option, price="5",
                                          symbol2=f"TEO00160O{YEAR}", buy_sell2=m.BSAction.Sell))
    assert s.last_body() == (
        '{"_json":1,"_oxtp":"0","capu":"2","clerk":"32800","comp":"6460","domn":"2","exdt":"%s","lino":"2",'
        '"losh":"1","mark":"TAIMEX","sbdm":"0","secp":"2","seed":"%s","sels":"2","sesp":"16","sesy":"TEO",'
        '"sett":"7654321","stpr":"15.5","symb":"TEO","txcn":"0","txpr":"5","txpt":"0","txsh":1,"txtr":"6"}'
        % (EXPIRY, EXPIRY))
    # Unknown market types look nothing up: the whole symbol goes out, with no expiry.
    s.futopt.place_order(s.account, order("ANY", m.FutOptMarketType.UnSupported), True)
    assert '"_asyn":2' in s.last_body() and '"exdt":"","lino":"UnSupported"' in s.last_body()
    assert '"symb":"ANY"' in s.last_body()
    assert all(s.desk.signatures) and len(s.desk.signatures) == 4
    lines = read_logged(capfd).out.splitlines()
    assert sum(" INFO] [place_futopt_order]: " in line for line in lines) == 4
    entry = [line for line in lines if " INFO] [place_futopt_order] account=" in line][0]
    assert entry.endswith(', is_async=false') and ',order=FutOptOrder { oxtp: NewOrder, ' in entry


# (order, exact message); none of them reaches the gateway.
REFUSALS = [
    (dict(lot=0), "Quantity must >= 1, input is 0"),
    (dict(price=None), "Must Provide Price"),
    (dict(price="2x"), "Price should be numbers with up to 2 decimal places, input is 2x"),
    (dict(price_type=m.FutOptPriceType.Market, price="1"), "Price should be empty"),
    (dict(symbol="C"), "Symbol length is not long enough"),
    (dict(symbol="TXFCX"), "Year value error, input is X"),
    (dict(symbol=f"MXFC{YEAR}"), "Symbol Name error"),
    (dict(symbol=f"TXO20000C{YEAR}", market_type=m.FutOptMarketType.Option, price="1", symbol2=f"XXO20000C{YEAR}"),
     "Symbol Name error"),
    # An options product without a strike divisor, and a futures spread's second leg that is not listed
    # or cannot be split.
    (dict(symbol=f"XXO20000C{YEAR}", market_type=m.FutOptMarketType.Option, price="1"), "Symbol Name error"),
    (dict(symbol2=f"MXFD{YEAR}"), "Symbol Name error"),
    (dict(symbol2=f"TXFZ{YEAR}"), "Symbol month part error"),
    (dict(symbol=f"TXO20000C{YEAR}", market_type=m.FutOptMarketType.Option, price="1", symbol2=f"TXO2000AC{YEAR}"),
     "invalid digit found in string"),
]


@pytest.mark.parametrize("changes, message", REFUSALS)
def test_refused_orders_are_not_sent(fsession, changes, message):
    s = fsession
    result = s.futopt.place_order(s.account, order(**changes))
    assert (result.is_success, result.message, result.data) == (False, message, None)
    assert s.calls() == []


# Beyond the usual lists: a second futures product, an options product listed without a divisor (10 is
# taken) and one listed for quotes only (its "orsy" names another product, so it has no divisor).
MORE = {"1": LISTS["1"] + [gl.symbol_row("MXF", "FIMTX", 1)],
        "2": LISTS["2"] + [gl.symbol_row("TFO", "TFO", orsy=""), gl.symbol_row("TGO", "TGO", sptp=10, orsy="TXO")]}
EXPIRY_2 = f"202{YEAR}04"
FUTURES = '{"_json":1,"_oxtp":"0","clerk":"32800","comp":"6460","domn":"2","exdt":"%s","lino":"1","losh":"1",' \
          '"mark":"TAIMEX","sbdm":"0",%s"sett":"7654321","symb":"FITX","txcn":"0","txpr":"20000","txpt":"0",' \
          '"txsh":1,"txtr":"6"}'

# (order, the request sent, or the refusal's message when nothing is sent)
LEGS = [
    # Futures spreads: the second leg is split and mapped like the first, and has no strike or call/put.
    (dict(symbol2=f"TXFD{YEAR}", buy_sell2=m.BSAction.Sell),
     FUTURES % (EXPIRY, f'"seed":"{EXPIRY_2}","sels":"2","sesy":"FITX",')),
    (dict(symbol2=f"MXFC{YEAR}"), FUTURES % (EXPIRY, f'"seed":"{EXPIRY}","sesy":"FIMTX",')),
    (dict(symbol=f"TFO20000C{YEAR}", market_type=m.FutOptMarketType.Option, price="5"),
     '{"_json":1,"_oxtp":"0","capu":"1","clerk":"32800","comp":"6460","domn":"2","exdt":"%s","lino":"2",'
     '"losh":"1","mark":"TAIMEX","sbdm":"0","sett":"7654321","stpr":"20000","symb":"TFO","txcn":"0","txpr":"5",'
     '"txpt":"0","txsh":1,"txtr":"6"}' % EXPIRY),
    (dict(symbol=f"TGO20000C{YEAR}", market_type=m.FutOptMarketType.Option, price="5"), "Symbol Name error"),
    (dict(symbol=f"TXO20000C{YEAR}", market_type=m.FutOptMarketType.Option, price="5", symbol2=f"TGO20000C{YEAR}"),
     "Symbol Name error"),
]


@pytest.mark.parametrize("changes, want", LEGS)
def test_second_legs_and_strike_divisors(gateway, user, changes, want):
    s = FutoptSession(gateway, user, MORE)
    try:
        result = s.futopt.place_order(s.account, order(**changes))
        if want.startswith("{"):
            assert result.is_success, result.message
            assert s.last_body() == want and s.desk.signatures == [True]
        else:
            assert (result.is_success, result.message, result.data) == (False, want, None)
            assert s.calls() == []
    finally:
        s.sdk.logout()


INVALID = "[委託單資訊] 自訂欄位包含無效字元[%s]，已清空該欄位；請使用英數字 (a-z, A-Z, 0-9)。"
TOO_LONG = "[委託單資訊] 自訂欄位長度超過10位元，您的文字[%s]，系統將進行自動截取；請檢視自訂欄位的長度。"


# (user_def, what the request carries as "clor", the event queued, the characters the warning names)
@pytest.mark.parametrize("user_def, sent, event, warned", [
    ("ab-c", None, ("401", INVALID % "-"), "-"),
    ("a b_c=", None, ("401", INVALID % " _="), " _="),
    ("ABCDEFGHIJKL", "ABCDEFGHIJ", ("400", TOO_LONG % "ABCDEFGHIJKL"), None),
    ("ab12", "ab12", None, None),
])
def test_user_def_rules_of_a_placement(fsession, capfd, user_def, sent, event, warned):
    s = fsession
    events = collect_events(s.sdk)
    result = s.futopt.place_order(s.account, order(user_def=user_def))
    assert result.is_success, result.message
    body = gs.unsigned(s.calls()[-1].body)
    assert body.get("clor") == sent and ("clor" in body) == (sent is not None)
    if event:
        assert events.get(timeout=10) == event
    out = read_logged(capfd).out
    warning = " WARN] [place_futopt_order] user_def contains invalid characters: '%s'\n"
    assert (warned is not None and warning % warned in out) or (warned is None and "contains invalid" not in out)
    # The entry line shows the order as it was received.
    assert f'user_def: "{user_def}" }}, is_async=false\n' in out
    assert events.empty()


def test_account_and_argument_checks_come_first(fsession):
    s = fsession
    result = s.futopt.place_order(s.stock_account, order())
    assert (result.is_success, result.message) == (False, "帳號類別錯誤")
    with pytest.raises(TypeError, match="^argument 'py_order': 'str' object cannot be converted to 'FutOptOrder'$"):
        s.futopt.place_order(s.account, "TXF")
    with pytest.raises(TypeError, match="argument 'unblock'"):
        s.futopt.place_order(s.account, order(), 1)
    assert s.calls() == []
    assert type(s.sdk.futopt) is type(s.futopt) and s.sdk.futopt is not s.sdk.futopt
    assert type(s.sdk).futopt.__doc__ == (
        "Future / Option trading function\nFunction include : place_order() ,  modify_price(), cancel_order() …etc")
    assert type(s.futopt).__doc__ is None
    with pytest.raises(TypeError, match="^No constructor defined$"):
        type(s.futopt)()
    assert s.futopt.place_order.__text_signature__ == "($self, account, py_order, unblock=None)"
    s.sdk.logout()
    assert s.futopt.place_order(s.account, order()).message == "帳號類別錯誤"


def test_changes_made_from_a_result_are_sent_and_checked(fsession):
    s = fsession
    placed = s.futopt.place_order(s.account, order()).data
    change = s.futopt.make_modify_price_obj(placed, "20050")
    assert type(change).__name__ == "FutOptModifyPrice"
    assert (change.new_price, change.new_price_type, change.stock_no) == ("20050", m.FutOptPriceType.Limit, "FITX")
    assert s.futopt.modify_price(s.account, change).is_success
    assert s.last_body() == (
        '{"_json":1,"_oxtp":"15","asty":"1","clerk":"32800","comm":"f0001","comp":"6460","date":"2024/01/05",'
        '"domn":"2","sbdm":"0","sett":"7654321","symb":"FITX","ttpt":"0","ttra":"20050","txse":"00000000001"}')
    lot = s.futopt.make_modify_lot_obj(placed, 0)
    assert s.futopt.modify_lot(s.account, lot).is_success
    assert s.last_body() == (
        '{"_json":1,"_oxtp":"20","asty":"1","clerk":"32800","comm":"f0001","comp":"6460","date":"2024/01/05",'
        '"domn":"2","sbdm":"0","sett":"7654321","symb":"FITX","ttva":0,"txse":"00000000001"}')
    assert s.futopt.cancel_order(s.account, placed, True).is_success
    assert s.last_body() == (
        '{"_asyn":2,"_json":1,"_oxtp":"30","clerk":"32800","comm":"f0001","comp":"6460","date":"2024/01/05",'
        '"domn":"2","sbdm":"0","sett":"7654321","symb":"FITX","txse":"00000000001"}')
    assert all(s.desk.signatures) and len(s.calls()) == 4
    # A new price type other than Limit or Market needs no price.
    range_market = s.futopt.make_modify_price_obj(placed, None, m.FutOptPriceType.RangeMarket)
    assert s.futopt.modify_price(s.account, range_market).is_success
    assert '"symb":"FITX","ttpt":"15","txse"' in s.last_body() and "ttra" not in s.last_body()

    sent = len(s.calls())
    empty = s.futopt.make_modify_price_obj(placed)
    assert (empty.new_price, empty.new_price_type) == (None, None)
    market = s.futopt.make_modify_price_obj(placed, None, m.FutOptPriceType.Market)
    from_market = s.futopt.make_modify_price_obj(placed, "1")
    from_market.price_type = m.FutOptPriceType.Market
    checks = [(empty, "Not enough parameter to modify price"), (market, "MarketPrice cannot change from others"),
              (from_market, "MarketPrice cannot change to others"),
              (s.futopt.make_modify_price_obj(placed, None, m.FutOptPriceType.Limit), "Must Provide Price"),
              (s.futopt.make_modify_price_obj(placed, "1", m.FutOptPriceType.Market), "Price should be empty"),
              (s.futopt.make_modify_price_obj(placed, "1", m.FutOptPriceType.RangeMarket), "Price should be empty"),
              (s.futopt.make_modify_price_obj(placed, "2O"),
               "Price should be numbers with up to 2 decimal places, input is 2O")]
    for change, message in checks:
        assert s.futopt.modify_price(s.account, change).message == message
    assert len(s.calls()) == sent
    placed.symbol = None
    with pytest.raises(ValueError):
        s.futopt.make_modify_lot_obj(placed, 1)
    assert s.futopt.cancel_order(s.account, placed).is_success is False


def test_a_second_login_uses_the_new_maps(gateway, user):
    s = FutoptSession(gateway, user)
    try:
        s.lists.rows = {"1": [gl.symbol_row("TXF", "FITX2", 1)]}
        s.login()
        assert s.futopt.place_order(s.account, order()).data.symbol == "FITX2"
        assert '"symb":"FITX2"' in s.last_body()
    finally:
        s.sdk.logout()
