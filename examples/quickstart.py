"""Starts the bundled fake gateway, logs in with a freshly made certificate, places a stock order,
prints the result and the fill that the gateway pushes for it."""
import os
import queue
import sys
import tempfile

sys.path.insert(0, os.path.abspath(os.path.join(os.path.dirname(__file__), "..")))

import _vorel_qon as m  # noqa: E402
from fake_gateway import FakeGateway, TestPki, login as gl, stock as gs  # noqa: E402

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
    desk = gs.TradingDesk(user.cert)
    gateway.on(gs.ORDER, desk)

    sdk = m.CoreSDK(url=gateway.url)
    fills = queue.Queue()
    sdk.set_on_filled(lambda message, fill: fills.put((message, fill)))

    login = sdk.login(PERSONAL_ID, "login-password", user.p12_path, "cert-password")
    account = login.data[0]

    order = m.Order(m.BSAction.Buy, "2330", 1000, m.MarketType.Common, m.PriceType.Limit, m.TimeInForce.ROD,
                    m.OrderType.Stock, "580")
    result = sdk.stock.place_order(account, order)
    print("order:", result)
    print("signature verified by the gateway:", desk.signatures[-1])

    # The exchange fills it: the gateway pushes the fill.
    gateway.push("XBFTXFIL", gs.fill_row(result.data.seq_no, qty=1000, price=580.0))
    message, fill = fills.get(timeout=10)
    print("fill:", message, fill)
    sdk.logout()
