"""Starts the bundled fake gateway, logs in with a freshly made certificate, places a futures order on
this year's March contract, lowers its price, and prints the result and the fill the gateway pushes."""
import datetime
import os
import queue
import sys
import tempfile

sys.path.insert(0, os.path.abspath(os.path.join(os.path.dirname(__file__), "..")))

import _vorel_qon as m  # noqa: E402
from fake_gateway import FakeGateway, TestPki, futopt as gf, login as gl  # noqa: E402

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
        second=gl.login_body(PERSONAL_ID, [gl.account_row(6460, "7654321", domn=2)])))
    # The product list read at login: orders for TXF go out under the gateway's code FITX.
    gateway.on(gl.FUTOPT_ITEMS, gl.SymbolLists(rows={"1": [gl.symbol_row("TXF", "FITX", 1)]}))
    desk = gf.FutoptDesk(user.cert)
    gateway.on(gf.ORDER, desk)

    sdk = m.CoreSDK(url=gateway.url)
    fills = queue.Queue()
    sdk.set_on_futopt_filled(lambda message, fill: fills.put((message, fill)))

    login = sdk.login(PERSONAL_ID, "login-password", user.p12_path, "cert-password")
    account = login.data[0]

    year_digit = datetime.date.today().year % 10
    order = m.FutOptOrder(m.FutOptMarketType.Future, m.FutOptPriceType.Limit, m.TimeInForce.ROD,
                          m.FutOptOrderType.Auto, m.BSAction.Buy, f"TXFC{year_digit}", lot=1, price="20000")
    result = sdk.futopt.place_order(account, order)
    print("order:", result)
    print("signature verified by the gateway:", desk.signatures[-1])

    change = sdk.futopt.make_modify_price_obj(result.data, "19990")
    print("price change:", sdk.futopt.modify_price(account, change).is_success)

    # The exchange fills it: the gateway pushes the fill.
    gateway.push("XBFTXFIL", gf.fill_row(result.data.seq_no, lot=1, price=19990.0))
    message, fill = fills.get(timeout=10)
    print("fill:", message, fill)
    sdk.logout()
