"""A logged-in session with a futures/options account against the fake gateway, its product lists loaded."""
import datetime

import pytest

import _vorel_qon as m
from fake_gateway import futopt as gf
from fake_gateway import login as gl
from fake_gateway import stock as gs
from stock_session import PID, accounts_rows

# Product lists: futures TXF is sent as FITX, options TXO have strikes divided by 10, TEO by 100.
LISTS = {"1": [gl.symbol_row("TXF", "FITX", 1)],
         "2": [gl.symbol_row("TXO", "TXO", sptp=10, orsy=""), gl.symbol_row("TEO", "TEO", sptp=100, orsy="")]}

YEAR = datetime.datetime.now().year % 10  # the year digit of this year's contracts


class FutoptSession:
    def __init__(self, gateway, user, lists=LISTS):
        self.gateway = gateway
        self.desk = gf.FutoptDesk(user.cert)
        self.lists = gl.SymbolLists(rows=lists)
        gateway.on(gs.ORDER, self.desk)
        gateway.on(gl.FUTOPT_ITEMS, self.lists)
        gateway.on(gl.MFA, gl.MfaLogin(cert=user.cert, first=gl.login_body(PID),
                                       second=gl.login_body(PID, accounts_rows())))
        self.sdk = m.CoreSDK(url=gateway.url)
        self.user = user
        self.login()
        self.futopt = self.sdk.futopt

    def login(self):
        login = self.sdk.login(PID, "pw", self.user.p12_path)
        assert login.is_success, login.message
        self.stock_account, self.account = login.data

    def calls(self, oprn=gs.ORDER):
        return [c for c in self.gateway.calls if c.oprn == oprn]

    def last_body(self, oprn=gs.ORDER):
        """The last request of `oprn` as compact text, without its signature members."""
        return gs.compact(gs.unsigned(self.calls(oprn)[-1].body))


def order(symbol=f"TXFC{YEAR}", market_type=m.FutOptMarketType.Future, price_type=m.FutOptPriceType.Limit, **kw):
    kw.setdefault("lot", 1)
    if price_type == m.FutOptPriceType.Limit:
        kw.setdefault("price", "20000")
    return m.FutOptOrder(market_type, price_type, m.TimeInForce.ROD, m.FutOptOrderType.Auto, m.BSAction.Buy,
                         symbol, **kw)


@pytest.fixture
def fsession(gateway, user):
    s = FutoptSession(gateway, user)
    yield s
    s.sdk.logout()
