"""Starts the bundled fake gateway, logs in with a freshly made certificate and places a stock condition
order with a take-profit exit: buy 1000 shares of 2330 at 580 once it trades at 580 or more, and sell
them at 600 once it trades at 600 or more. Then lists the condition orders and cancels the new one."""
import datetime
import os
import sys
import tempfile

sys.path.insert(0, os.path.abspath(os.path.join(os.path.dirname(__file__), "..")))

import _vorel_qon as m  # noqa: E402
from fake_gateway import FakeGateway, TestPki, login as gl  # noqa: E402
from fake_gateway import condition as gc  # noqa: E402

PERSONAL_ID = "A123456789"

pki = TestPki()
user = pki.user_cert(PERSONAL_ID, password="cert-password")
# The SDK verifies the gateway's certificate; trust the test CA for this run.
os.environ["SSL_CERT_FILE"] = pki.ca_path
os.chdir(tempfile.mkdtemp(prefix="vorel-example-"))  # the log folder goes here

with FakeGateway(pki) as gateway:
    gateway.on(gl.MFA, gl.MfaLogin(
        cert=user.cert,
        first=gl.login_body(PERSONAL_ID),
        second=gl.login_body(PERSONAL_ID, [gl.account_row(6460, "1234567")])))
    desk = gc.ConditionDesk(user.cert).install(gateway)

    sdk = m.CoreSDK(url=gateway.url)
    account = sdk.login(PERSONAL_ID, "login-password", user.p12_path, "cert-password").data[0]

    today = datetime.date.today()
    start = today.strftime("%Y/%m/%d")
    end = (today + datetime.timedelta(days=30)).strftime("%Y/%m/%d")
    trigger = m.Condition(m.TradingType.Reference, "2330", m.TriggerContent.MatchedPrice, "580",
                          m.Operator.GreaterThanOrEqual)
    order = m.ConditionOrder(m.BSAction.Buy, "2330", m.ConditionMarketType.Common, m.ConditionPriceType.Limit,
                             m.TimeInForce.ROD, m.ConditionOrderType.Stock, 1000, "580")
    take_profit = m.TPSLOrder("600", m.TimeInForce.ROD, m.ConditionPriceType.Limit, m.ConditionOrderType.Stock, "600")
    exits = m.TPSLWrapper(m.StopSign.Full, tp=take_profit)

    placed = sdk.stock.single_condition(account, start, end, m.StopSign.Full, trigger, order, exits)
    print("condition order:", placed)
    print("signature verified by the gateway:", desk.signatures[-1])

    listed = sdk.stock.get_condition_order(account)
    print("condition orders:", [row.guid for row in listed.data])
    print("cancel:", sdk.stock.cancel_condition_orders(account, placed.data.guid))
    sdk.logout()
